// Changing the depth of gray rasters, mapping their values, and counting them.
#pragma once

#include <cstdint>

#include "imagelib/core/pixr.h"
#include "imagelib/core/rect.h"

namespace mrc {

// Normally a set bit becomes the largest value and a clear bit 0. Inverted keeps black black. To 4
// bits every value but kNormal inverts; to 8 and 16 bits only kInverted does.
enum class Polarity : int32_t { kNormal = 0, kInverted = 1 };

// Depth 4 or 8, one or three channels. `table` has an entry for each value of the depth. A slot
// that holds the source maps it in place.
IpwResult w_mapPixelsThroughLut(IPWState* state, const PIXR* source, const uint8_t* table,
                                PIXR** slot);
// Keeps the high four bits, of one or three channels, and the colour map.
IpwResult w_convert8To4(IPWState* state, const PIXR* source, PIXR** slot);

// One channel in, one plain gray channel out. 4-bit v becomes 17 v.
IpwResult w_convert4To8(IPWState* state, const PIXR* source, PIXR** slot);
IpwResult w_convert1To4(IPWState* state, const PIXR* source, Polarity polarity, PIXR** slot);
IpwResult w_convert1To8(IPWState* state, const PIXR* source, Polarity polarity, PIXR** slot);
IpwResult w_convert1To16(IPWState* state, const PIXR* source, Polarity polarity, PIXR** slot);
IpwResult w_convert1To8WithValues(IPWState* state, const PIXR* source, uint8_t clearValue,
                                  uint8_t setValue, PIXR** slot);

// The counting itself is left out, so valid arguments answer kNotImplemented. A null rectangle is
// the whole image, or the whole mask.
IpwResult w_histoRect(IPWState* state, const PIXR* source, const RectRec* rect,
                      uint32_t** histogram);
IpwResult w_histoSubSampled(IPWState* state, const PIXR* source, const RectRec* rect,
                            uint32_t** emptyHistogram);
IpwResult w_histoMaskRect(IPWState* state, const PIXR* source, const PIXR* mask,
                          const RectRec* rect, uint32_t** emptyHistogram);

// The inner functions write an image of the source's size to the destination's top left corner, in
// whole words that are zero beyond the width; i_convert4To8 keeps what the destination holds there.
// They allocate nothing and need no frames, so a source may be any part of a plane that starts on a
// word.
void i_convert8To4(const PlaneView& source, const PlaneView& destination);
void i_convert4To8(const PlaneView& source, const PlaneView& destination);
void i_convert1To4(const PlaneView& source, const PlaneView& destination, Polarity polarity);
void i_convert1To8(const PlaneView& source, const PlaneView& destination, Polarity polarity);
void i_convert1To16(const PlaneView& source, const PlaneView& destination, Polarity polarity);
void i_convert1To8WithValues(const PlaneView& source, const PlaneView& destination,
                             uint8_t clearValue, uint8_t setValue);
void i_mapPixelsThroughLut4bpp(const PlaneView& source, const PlaneView& destination,
                               const uint8_t* table);
// Calls the yield procedure every 1024 lines, counted from the bottom.
IpwResult i_mapPixelsThroughLut8bpp(const IPWState& state, const PlaneView& source,
                                    const PlaneView& destination, const uint8_t* table);

// Single lines, written the same way.
void ip_8To4bppLine(const uint32_t* source, uint32_t* line, int32_t width);
void ip_4To8bppLine(const uint32_t* source, uint32_t* line, int32_t width);
// Maps every byte of `words` words. Both may be the same line.
void ip_mapBytesLine(const uint32_t* source, uint32_t* line, int32_t words, const uint8_t* table);

}  // namespace mrc
