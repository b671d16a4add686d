// The few routines of imagelib/ops that the core itself calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// Give a state its structuring-element manager, and take it away again.
IpwResult w_strelMgrAttach(IPWState* state);
IpwResult w_strelMgrDetach(IPWState* state);

// One line of each channel of an 8-bit colour raster.
using ChannelRows = std::array<uint8_t*, kColorChannels>;

// A 24-bit pixel is channel 2, channel 1, channel 0. Exactly `width` pixels are read and written.
void ip_planesToPixels24(uint8_t* pixels, const ChannelRows& channels, int32_t width);
void ip_pixels24ToPlanes(const uint8_t* pixels, const ChannelRows& channels, int32_t width);
// Interleaving, also fetches the memory `ahead` bytes on from each pixel it writes, where the next
// of many rows will go.
void ip_planesToPixels24Ahead(uint8_t* pixels, const ChannelRows& channels, int32_t width,
                              ptrdiff_t ahead);

// Both answer kNotImplemented.
IpwResult i_rasterLine(const PlaneView& plane, Point from, Point to, uint32_t value);
IpwResult w_blackPreservingArbScale(IPWState* state, const PIXR* source, Resolution resolution,
                                    PIXR** slot);

}  // namespace mrc
