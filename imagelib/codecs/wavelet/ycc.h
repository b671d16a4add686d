// From a band's reconstructed samples to 8-bit gray or RGB pixels.
#pragma once

#include <cstdint>
#include <span>

#include "imagelib/codecs/wavelet/band.h"
#include "imagelib/core/plane.h"

namespace mrc::wavelet {

// One component gives gray, and Y, Cb and Cr give three channels. The rows from `firstRow` on go to
// the top of the channels, as far as both reach. A chroma sample serves 2 x 2 pixels, and the last
// chroma row all that lies below it.
void ip_wdYccToRgb(std::span<const CoefficientPlane> components, int32_t firstRow,
                   std::span<const PlaneView> channels);

}  // namespace mrc::wavelet
