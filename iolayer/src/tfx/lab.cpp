// The L*a*b* colour model, in single precision.
#include "iolayer/src/tfx/lab.h"

#include <algorithm>
#include <cmath>

namespace mrc {
namespace {

using Lab = std::array<float, 3>;  // L*, a*, b*.
using Curve = float (*)(float);

// Converts single colours by way of a float L*a*b* triple that the three encodings share. toRgb
// and toLab do the colour arithmetic, and a pair of functions for each encoding translates between
// its codes and that triple. The exported functions at the end chain one of each with a transfer
// curve: the sRGB one, or `unchanged` for linear samples. Results that do not fit a code are
// limited to its range, not refused.
constexpr int kCubeRootSteps = 25;
constexpr float kCubeRootTolerance = 0.00001F;

// CIE's f(t) is a cube root above kLinearLimit, and a straight line below it.
constexpr float kLinearLimit = 0.008856F;
constexpr float kLinearSlope = 7.787F;
constexpr float kToeOffset = 0.13793103F;    // 16 / 116.
constexpr float kExpandLimit = 0.20689303F;  // f(kLinearLimit).
constexpr float kExpandSlope = 0.12841916F;  // 1 / kLinearSlope.

// The D65 white's X and Z for a Y of 1, and their reciprocals.
constexpr float kWhiteX = 0.9505F;
constexpr float kWhiteZ = 1.089F;
constexpr float kPerWhiteX = 1.0520779F;
constexpr float kPerWhiteZ = 0.9182736F;

constexpr float kIccOffset = 128;

float unchanged(float value) { return value; }

Rgb toRgb(Lab lab, Curve encode) {
  // L* is 116 f(Y) - 16, a* 500 (f(X) - f(Y)), and b* 200 (f(Y) - f(Z)).
  const float fy = (lab[0] + 16) * 0.00862069F;
  const float x = labExpand(fy + lab[1] * 0.002F) * kWhiteX;
  const float y = labExpand(fy);
  const float z = labExpand(fy - lab[2] * 0.005F) * kWhiteZ;
  // Scaling by 256 and truncating gives the codes equal shares of 0 to 1; 1.0 becomes 256, which
  // is limited to 255. Negative light, from colours outside sRGB, becomes 0.
  const auto byteOf = [&](float value) { return truncatedByte(encode(value) * 256); };
  // From XYZ to the primaries of sRGB (IEC 61966-2-1).
  return {byteOf(3.241F * x - 1.5374F * y - 0.4986F * z),
          byteOf(-0.9692F * x + 1.876F * y + 0.0416F * z),
          byteOf(0.0556F * x - 0.204F * y + 1.057F * z)};
}

Lab toLab(Rgb rgb, Curve decode) {
  const auto valueOf = [&](uint8_t byte) { return decode(byte * 0.003921569F); };
  const float r = valueOf(rgb[0]);
  const float g = valueOf(rgb[1]);
  const float b = valueOf(rgb[2]);
  // From the primaries of sRGB to XYZ, relative to the white.
  const float fx = labCompand((0.4124F * r + 0.3576F * g + 0.1805F * b) * kPerWhiteX);
  // The white's Y is 1, so this sum needs no scaling.
  const float fy = labCompand(0.2126F * r + 0.7152F * g + 0.0722F * b);
  const float fz = labCompand((0.0193F * r + 0.1192F * g + 0.9505F * b) * kPerWhiteZ);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

Lab fromCie(LabCodes codes) {
  // The code must be sign-extended to 16 bits: -5 is 0xFFFB, while a bare byte 0xFB would read as
  // 251.
  const auto chroma = [](uint16_t code) -> float { return static_cast<int16_t>(code); };
  return {codes[0] * kLPerCode, chroma(codes[1]), chroma(codes[2])};
}

LabCodes toCie(Lab lab) {
  const auto chroma = [](float value) -> uint16_t {
    return static_cast<int16_t>(std::clamp<float>(value, INT8_MIN, INT8_MAX));
  };
  // 2.56 is 256 / 100, which undoes kLPerCode despite the truncation: code 128 is 50.196, then
  // 128.5, then 128.
  return {truncatedByte(lab[0] * 2.56F), chroma(lab[1]), chroma(lab[2])};
}

Lab fromIcc(LabCodes codes) {
  return {codes[0] * kLPerCode, codes[1] - kIccOffset, codes[2] - kIccOffset};
}

LabCodes toIcc(Lab lab) {
  // The factor is 256 / 255: an a* of 0 gives 128.5 and so 128, and 127 gives 256, limited to 255.
  const auto chroma = [](float value) { return truncatedByte((value + kIccOffset) * 1.0039216F); };
  return {toCie(lab)[0], chroma(lab[1]), chroma(lab[2])};
}

// The first pair that is unusable ends the Decode values.
LabRanges ituRanges(LabDecode decode) {
  LabRanges ranges = kT42Ranges;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const std::optional<LabRange> range = labRangeOf(decode, i);
    // Later pairs then keep their default range even if they are usable: a zero denominator for a*
    // also discards the pair for b*.
    if (!range) break;
    ranges[i] = *range;
  }
  return ranges;
}

Lab fromItu(LabCodes codes, LabDecode decode) {
  const LabRanges ranges = ituRanges(decode);
  const auto valueOf = [&](size_t i) { return ranges[i].min + codes[i] * ranges[i].span() / 255; };
  return {valueOf(0), valueOf(1), valueOf(2)};
}

LabCodes toItu(Lab lab, LabDecode decode) {
  const LabRanges ranges = ituRanges(decode);
  const auto codeOf = [&](size_t i) {
    // An empty range divides by 0; an infinity is then limited to 0 or 255.
    return truncatedByte((lab[i] - ranges[i].min) * 256 / ranges[i].span());
  };
  return {codeOf(0), codeOf(1), codeOf(2)};
}

}  // namespace

std::optional<LabRange> labRangeOf(LabDecode decode, size_t component) {
  constexpr size_t kPairValues = 4;
  if (decode.size() < (component + 1) * kPairValues) return std::nullopt;
  const LabDecode pair = decode.subspan(component * kPairValues);
  if (pair[1] == 0 || pair[3] == 0) return std::nullopt;
  return LabRange{static_cast<float>(pair[0]) / static_cast<float>(pair[1]),
                  static_cast<float>(pair[2]) / static_cast<float>(pair[3])};
}

float labCubeRoot(float x, float tolerance) {
  // Without this the loop would halve the root until its cube is within the tolerance, and return
  // 0.01875 for the tolerance that labCompand passes.
  if (x == 0) return 0;
  const float cube = std::abs(x);
  float root = (2.7777777F * cube + 0.6F) * 0.5F;
  for (int i = 0; i < kCubeRootSteps && std::abs(root * root * root - cube) >= tolerance; ++i) {
    // Averages the root with cube / root^2. Near the solution the error changes sign and about
    // halves at each step: for 0.125 the roots are 0.474, 0.515, 0.493. The tolerance applies to
    // the cube, not to the root.
    root = (cube / (root * root) + root) * 0.5F;
  }
  return std::copysign(root, x);
}

float labCompand(float t) {
  return t > kLinearLimit ? labCubeRoot(t, kCubeRootTolerance) : kLinearSlope * t + kToeOffset;
}

float labExpand(float u) { return u >= kExpandLimit ? u * u * u : (u - kToeOffset) * kExpandSlope; }

float srgbDecode(float encoded) {
  return encoded > 0.04045F ? std::pow((encoded + 0.055F) * 0.9478673F, 2.4F)
                            : encoded * 0.07739938F;
}

float srgbEncode(float linear) {
  // The straight part also takes negative values, for which pow would give NaN.
  return linear > 0.00313F ? 1.055F * std::pow(linear, 1 / 2.4F) - 0.055F : 12.92F * linear;
}

// Written so that the NaN of an empty range gives 0.
uint8_t truncatedByte(float value) {
  // Limited before the cast, as converting a float that does not fit the integer is undefined.
  return value > 0 ? static_cast<uint8_t>(std::min<float>(value, UINT8_MAX)) : 0;
}

Rgb labCieLabToRgb(LabCodes lab) { return toRgb(fromCie(lab), srgbEncode); }
Rgb labIccLabToRgb(LabCodes lab) { return toRgb(fromIcc(lab), srgbEncode); }
Rgb labItuLabToRgb(LabCodes lab, LabDecode decode) {
  return toRgb(fromItu(lab, decode), srgbEncode);
}
// Codes proportional to light: 0.5 gives 128, where srgbEncode gives 188.
Rgb labCieLabToLinearRgb(LabCodes lab) { return toRgb(fromCie(lab), unchanged); }
Rgb labIccLabToLinearRgb(LabCodes lab) { return toRgb(fromIcc(lab), unchanged); }
Rgb labItuLabToLinearRgb(LabCodes lab, LabDecode decode) {
  return toRgb(fromItu(lab, decode), unchanged);
}

LabCodes labRgbToCieLab(Rgb rgb) { return toCie(toLab(rgb, srgbDecode)); }
LabCodes labRgbToIccLab(Rgb rgb) { return toIcc(toLab(rgb, srgbDecode)); }
LabCodes labRgbToItuLab(Rgb rgb, LabDecode decode) { return toItu(toLab(rgb, srgbDecode), decode); }
LabCodes labLinearRgbToCieLab(Rgb rgb) { return toCie(toLab(rgb, unchanged)); }
LabCodes labLinearRgbToIccLab(Rgb rgb) { return toIcc(toLab(rgb, unchanged)); }
LabCodes labLinearRgbToItuLab(Rgb rgb, LabDecode decode) {
  return toItu(toLab(rgb, unchanged), decode);
}

}  // namespace mrc
