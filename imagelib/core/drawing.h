// Operations that write whole rasters or parts of them: combine, fill, copy, invert and extract.
// Unless noted they need framed rasters, and treat every channel.
#pragma once

#include <array>
#include <cstdint>

#include "imagelib/core/pixr.h"
#include "imagelib/core/rasterop.h"
#include "imagelib/core/rect.h"

namespace mrc {

// i_rasterop on rasters, framed or not.
IpwResult w_rasterop(IPWState* state, PIXR* destination, Box area, RopCode code,
                     const PIXR* source = nullptr, Point from = {});

enum class LogicOp : uint32_t {
  kOr = 1,
  kAnd = 2,
  kXor = 3,
  kSubtract = 4,  // Destination AND NOT source.
  kCopy = 5,      // Also clears what the source does not cover.
  kNotSource = 6,
};

IpwResult w_logicalOp(IPWState* state, const PIXR* source, LogicOp op, PIXR* destination);
IpwResult w_logicalOpRescaled(IPWState* state, const PIXR* source, LogicOp op, PIXR* destination);

IpwResult w_getPixrPixel(IPWState* state, const PIXR* pixr, Point at, uint32_t* value);
// A point outside the image is ignored.
IpwResult w_setPixrPixel(IPWState* state, PIXR* pixr, Point at, uint32_t value);
IpwResult w_drawPixrLine(IPWState* state, PIXR* pixr, Point from, Point to, uint32_t value);

// One value per channel, masked to the depth. At depth 1 the first one, unless 0, sets them all.
using FillValues = std::array<uint8_t, kColorChannels>;

// A null rectangle is the whole image; any other is clipped to it.
IpwResult w_fillPixrRect(IPWState* state, PIXR* pixr, const RectRec* rect,
                         const FillValues& values);
IpwResult w_drawPixrRectOutline(IPWState* state, PIXR* pixr, const RectRec* rect, int32_t thickness,
                                uint32_t value);
// Leaves the frame as it is.
IpwResult w_clearPixr(IPWState* state, PIXR* pixr);
IpwResult w_setFrameBits(IPWState* state, PIXR* pixr, bool set);
// Fills the frame of an 8-bit plane, and the padding of its lines.
IpwResult w_fillPixrFrameBytes(IPWState* state, const PlaneView& plane, uint8_t value);

// A slot that holds the source inverts it in place.
IpwResult w_createInvertedPixr(IPWState* state, const PIXR* source, PIXR** slot);
IpwResult wp_invertPixrInPlace(IPWState* state, PIXR* channel);

// Framed or not. What overflows a smaller destination stays in its frame.
IpwResult w_copyPixr(IPWState* state, const PIXR* source, PIXR** slot);
// A null rectangle is the whole image; any other is clipped to it.
IpwResult w_extractPixrRect(IPWState* state, const PIXR* source, const RectRec* rect,
                            PIXR** emptySlot);
IpwResult w_copyPixrCentered(IPWState* state, const PIXR* source, PIXR* destination);

// Copies the source's image to the destination's top left corner.
void ip_copyFramedImageLines(const PlaneView& source, const PlaneView& destination);
// Copies the words that hold `bytes` bytes to a line, from its byte `offset` (in pixel order) on.
void ip_copyLineToOffset(uint32_t* line, int32_t offset, const uint32_t* source, int32_t bytes);

}  // namespace mrc
