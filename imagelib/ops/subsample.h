// Reducing a raster by a power of two, by keeping each block's top left pixel, or to two thirds.
#pragma once

#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// In place of a factor: a small filter turns each 3 x 3 block of gray pixels into 2 x 2.
inline constexpr int32_t kTwoThirds = 1;

// The factor is 2, 4, 8, 16, 32 or kTwoThirds, and divides size and resolution, rounding down. The
// source is framed, and of 1, 4 or 8 bits; at 1 bit, factors 2 and 4 answer kNotImplemented. The
// result shares the source's colour map.
IpwResult w_subsample(IPWState* state, const PIXR* source, int32_t factor, PIXR** slot);

// One channel: as much of the result as the destination holds.
IpwResult i_subsample1bpp(const IPWState& state, const PlaneView& source, int32_t factor,
                          const PlaneView& out);
IpwResult i_subsample4bpp(const IPWState& state, const PlaneView& source, int32_t factor,
                          const PlaneView& out);
IpwResult i_subsample8bpp(const IPWState& state, const PlaneView& source, int32_t factor,
                          const PlaneView& out);

// `width` output pixels from the top or bottom line of a row of blocks, and its middle line.
void ip_reduceTwoThirds4bppLine(const uint8_t* outer, const uint8_t* middle, uint8_t* out,
                                int32_t width);
void ip_reduceTwoThirds8bppLine(const uint8_t* outer, const uint8_t* middle, uint8_t* out,
                                int32_t width);

}  // namespace mrc
