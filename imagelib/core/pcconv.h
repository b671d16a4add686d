// Conversion between raster lines and the plain bytes, in pixel order, of the world outside.
#pragma once

#include <cstdint>

#include "imagelib/core/ops_services.h"
#include "imagelib/core/pixr.h"

namespace mrc {

// Copies 32-bit words with their bytes reversed, which converts in either direction. Neither side
// need be aligned, and both may be the same line.
using LineConverter = void (*)(const uint8_t* from, uint8_t* to, int32_t words);

// Converts between blue-green-red pixels and the lines of channels 0 (red) to 2 (blue).
using ChannelConverter = void (*)(uint8_t* pixels, const ChannelRows& channels, int32_t width);

enum class LineDirection : uint32_t { kIntoRaster = 0, kOutOfRaster = 1, kOther = 2 };

// An inverting converter complements every bit as well.
LineConverter ip_selectSwapLineFunc(bool invert);

// Stores exactly `count` bytes, given in pixel order, at the start of a raster line, inverted if
// `invert` is set.
void copyBytesToLine(const uint8_t* bytes, int32_t count, uint8_t* line, bool invert = false);

// Fills `channels` when `color` is set, else `line`; the other may be null.
IpwResult ip_getLineConverter(bool invert, LineDirection direction, bool color, LineConverter* line,
                              ChannelConverter* channels);
IpwResult w_getPCLineConverter(IPWState* state, bool invert, LineDirection direction, bool color,
                               LineConverter* line, ChannelConverter* channels);

// A PC bitmap runs bottom-up, its rows padded to whole words. These convert `rows` rows of a framed
// raster from `startRow` on, or all of it when `rows` is 0.
IpwResult w_pixrToPC(IPWState* state, const PIXR* source, bool invert, int32_t startRow,
                     int32_t rows, uint8_t* pc);
IpwResult w_pcToPixr(IPWState* state, const uint8_t* pc, bool invert, int32_t startRow,
                     int32_t rows, PIXR* destination);
IpwResult w_colorPixrToPC(IPWState* state, const PIXR* source, int32_t startRow, int32_t rows,
                          uint8_t* pc);
IpwResult w_pcToColorPixr(IPWState* state, const uint8_t* pc, int32_t startRow, int32_t rows,
                          PIXR* destination);

void ip_convertPCLines(uint8_t* pc, const PlaneView& band, bool invert, LineDirection direction);
void ip_convertPCColorLines(uint8_t* pc, const ColorPlanes& bands, LineDirection direction);

}  // namespace mrc
