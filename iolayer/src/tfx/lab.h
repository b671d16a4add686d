// Single colours between sRGB and the three encodings of CIE L*a*b* in TIFF, for a D65 white.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace mrc {

using Rgb = std::array<uint8_t, 3>;
using LabCodes = std::array<uint16_t, 3>;  // CIELAB's a and b are signed.

// The values of a Decode tag, if any: numerator and denominator of the lowest and the highest L*,
// then a*, then b*.
using LabDecode = std::span<const int32_t>;

struct LabRange {
  float span() const { return max - min; }

  float min;
  float max;

  friend bool operator==(LabRange, LabRange) = default;
};

using LabRanges = std::array<LabRange, 3>;

inline constexpr LabRanges kT42Ranges = {
    {{0, 100}, {-85.333336F, 84.666664F}, {-75.29412F, 124.70588F}}};

inline constexpr float kLPerCode = 0.39215687F;  // 100 / 255.

// Nothing for a pair that is missing or has a zero denominator.
std::optional<LabRange> labRangeOf(LabDecode decode, size_t component);

float labCubeRoot(float x, float tolerance);
// CIE's f(t), and its inverse.
float labCompand(float t);
float labExpand(float u);
// The sRGB curve (IEC 61966-2-1), on values from 0 to 1.
float srgbDecode(float encoded);
float srgbEncode(float linear);
// Limited to 0..255, and truncated.
uint8_t truncatedByte(float value);

Rgb labCieLabToRgb(LabCodes lab);
Rgb labIccLabToRgb(LabCodes lab);
Rgb labItuLabToRgb(LabCodes lab, LabDecode decode = {});
Rgb labCieLabToLinearRgb(LabCodes lab);
Rgb labIccLabToLinearRgb(LabCodes lab);
Rgb labItuLabToLinearRgb(LabCodes lab, LabDecode decode = {});

LabCodes labRgbToCieLab(Rgb rgb);
LabCodes labRgbToIccLab(Rgb rgb);
LabCodes labRgbToItuLab(Rgb rgb, LabDecode decode = {});
LabCodes labLinearRgbToCieLab(Rgb rgb);
LabCodes labLinearRgbToIccLab(Rgb rgb);
LabCodes labLinearRgbToItuLab(Rgb rgb, LabDecode decode = {});

}  // namespace mrc
