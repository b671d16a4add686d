// Converting one row of libjpeg's output into the layout that a JpegMode names.
#pragma once

#include <cstdint>
#include <span>

#include "imagelib/codecs/jpeg/iw_djpeg.h"

namespace mrc {

constexpr bool isColor(JpegMode mode) {
  return mode == JpegMode::kColorBytes || mode == JpegMode::kColor;
}
constexpr bool isGray(JpegMode mode) {
  return mode >= JpegMode::kGrayBytes && mode <= JpegMode::kGray4;
}

// Writes `width` pixels, of `components` samples each, to row y of the planes. In the raster's
// layout the rest of the row's words becomes zero.
void convertJpegRow(JpegMode mode, const uint8_t* samples, int32_t width, int32_t components,
                    std::span<const PlaneView> planes, int32_t y);

}  // namespace mrc
