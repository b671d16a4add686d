// The word of options that rendering and conversion take.
#pragma once

#include <cstdint>

namespace mrc {

// Any quality but the plain one needs smoothing or error diffusion, which the image library leaves
// out, as it does every way of making bitonal pixels. Those routes answer an error.
inline constexpr uint32_t kQualityBits = 0x03;
inline constexpr uint32_t kQualityPlain = 0x00;
inline constexpr uint32_t kQualitySmooth = 0x01;  // Of the two layers, only the background.
inline constexpr uint32_t kQualityBest = 0x03;

// How gray becomes bitonal. Binarising wins over dithering, and takes green for the gray of colour.
inline constexpr uint32_t kBinarize = 0x04;
inline constexpr uint32_t kDitherToBitonal = 0x08;

inline constexpr uint32_t kUseForeground = 0x10;
inline constexpr uint32_t kUseBackground = 0x20;

constexpr bool smooths(uint32_t flags) { return (flags & kQualityBits) != kQualityPlain; }
constexpr bool wantsBest(uint32_t flags) { return (flags & kQualityBits) == kQualityBest; }
constexpr bool binarizes(uint32_t flags) { return (flags & kBinarize) != 0; }
constexpr bool dithersToBitonal(uint32_t flags) {
  return (flags & kDitherToBitonal) != 0 && !binarizes(flags);
}

}  // namespace mrc
