// Colour maps, colour to gray, and palette indices to colour.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "imagelib/core/ops_services.h"
#include "imagelib/core/pixr.h"
#include "imagelib/core/rect.h"

namespace mrc {

// Up to 65535 entries, all black.
IpwResult w_createColorMap(IPWState* state, int32_t count, CMAP** emptySlot);
// Drops the slot's reference and empties it.
IpwResult w_destroyColorMap(IPWState* state, CMAP** slot);

struct ColorCube {
  int32_t redLevels = 0;
  int32_t greenLevels = 0;
  int32_t blueLevels = 0;
};

// Evenly spaced levels with blue varying fastest, each through `correction` (256 values) if given.
IpwResult w_fillColorCube(IPWState* state, ColorCube cube, int32_t firstEntry, CMAP* map,
                          const uint8_t* correction);

// What every conversion from colour asks of its source: three framed 8-bit channels.
IpwResult wp_checkColorSource(IPWState* state, const PIXR* source);

// Each channel's share is rounded down, so white becomes 254.
IpwResult w_colorToGray(IPWState* state, const PIXR* source, PIXR** slot);
// The raster becomes a one-channel one, over the buffer that was green.
IpwResult w_colorToGrayInPlace(IPWState* state, PIXR* pixr);
// The Y of CIE XYZ. White stays 255.
IpwResult w_colorToLuminance(IPWState* state, const PIXR* source, PIXR** slot);
// A quarter of red, five eighths of green and an eighth of blue. White becomes 252.
IpwResult w_colorToGrayFast(IPWState* state, const PIXR* source, PIXR** slot);

// Indices of 4 or 8 bits, from the source's first channel; those beyond the map are black. A null
// rectangle is the whole image, and any other must lie inside it.
IpwResult w_paletteToColor(IPWState* state, const PIXR* source, const RectRec* rect,
                           const CMAP* map, PIXR** slot);

// The line kernels allocate nothing and need no frame. Lines start on a word and are in raster
// order. A kernel writes the words that hold `width` pixels, with zeros beyond the width.

// The output may be one of the inputs.
void ip_colorToGrayLine(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                        uint8_t* gray, int32_t width);
void ip_colorToLuminanceLine(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                             uint8_t* gray, int32_t width);
void ip_colorToGrayFastLine(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                            uint8_t* gray, int32_t width);

// A colour for every index that a pixel can hold.
using IndexColors = std::array<CmapEntry, 256>;

IndexColors indexColorsOf(std::span<const CmapEntry> entries);
// Converts the pixels from column `x` on, of a line of 4-bit or 8-bit indices.
void ip_paletteToColorLine(const uint8_t* indices, int32_t depth, int32_t x,
                           const IndexColors& colors, const ChannelRows& out, int32_t width);

}  // namespace mrc
