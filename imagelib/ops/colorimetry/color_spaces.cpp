// The arithmetic between RGB, CIE XYZ, CIELUV and CIELAB.
#include <algorithm>
#include <cmath>

#include "imagelib/ops/colorimetry/colorimetry.h"

namespace mrc {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// The two directions, and CIELUV's variant, round their constants differently. Pixels depend on it.
constexpr Matrix kRgbToXyz = {{{0.468682, 0.356608, 0.13862},
                               {0.252939, 0.684458, 0.062603},
                               {0.022318, 0.109283, 0.693103}}};
constexpr Matrix kRgbToXyzForLuv = {{kRgbToXyz[0], kRgbToXyz[1], {0.022318, 0.109283, 0.693101}}};
// Takes XYZ with white at Y = 1 straight to 8-bit samples. For kImageWhite the rows sum to about
// 255.1, 255.0 and 254.7.
constexpr Matrix kXyzToRgb = {{{750.65829, -372.500685, -116.48655},
                               {-279.21939, 516.566505, 9.186375},
                               {19.85379, -69.45384, 370.214355}}};
// LabTables divides by this white and componentOf multiplies by it, so both directions must go on
// using the same one.
constexpr std::array<double, 3> kImageWhite = {0.964, 1.0, 0.824};

// L* is 116 f(Y) - 16, and a* and b* are 500 and 200 times differences of f.
constexpr double kLightnessScale = 116;
constexpr double kLightnessOffset = 16;
constexpr double kAScale = 500;
constexpr double kBScale = 200;
// Below the linear limit, L* is this multiple of Y.
constexpr double kLinearLightness = 903.3;

// The function f of CIELAB is a cube root that turns into a straight line near black.
constexpr double kCubeRoot = 0.333333333;
constexpr double kRoughCubeRoot = 0.3333;
constexpr double kLinearSlope = 7.787;
constexpr double kInverseLinearSlope = 0.1284191601386927;
// 16 / 116, the value of f at 0.
constexpr double kLinearOffset = 0.137931034;
// Here the two branches of f meet: the cube root and the line both give about 0.2069.
constexpr double kLinearLimit = 0.008856;
// With this limit the branches do not quite meet: at 0.01 the line gives 0.2158 and the cube root
// 0.2154.
constexpr double kRoughLinearLimit = 0.01;
constexpr double kLinearFLimit = 0.206892706;  // f at the linear limit.

// An 8-bit sample holds 2.55 L*, and a* or b* plus kChromaOffset.
constexpr double kSampleLightnessScale = 295.8;   // 2.55 times kLightnessScale.
constexpr double kSampleLightnessOffset = 40.8;   // 2.55 times kLightnessOffset.
constexpr double kRoundedLightnessOffset = 40.3;  // Less a half, so that truncation rounds.
constexpr int32_t kChromaOffset = 128;
constexpr double kRoundedChromaOffset = kChromaOffset + 0.5;
// Below a half, so that a share rounds up only from 0.6.
constexpr double kShareRounding = 0.4;

// A scale of 255 brings Y for RGB white to 1. A scale of 1 leaves XYZ on the scale of the samples.
Xyz xyzOf(ColorSamples rgb, const Matrix& matrix, double scale) {
  const auto row = [&](size_t i) {
    return (matrix[i][0] * rgb[0] + matrix[i][1] * rgb[1] + matrix[i][2] * rgb[2]) / scale;
  };
  return {row(0), row(1), row(2)};
}

// Takes Y relative to the white, so y = 1 gives an L* of about 100. The limit is a parameter
// because CIELUV uses the rough one.
double lightnessOf(double y, double linearLimit) {
  return y > linearLimit ? kLightnessScale * std::pow(y, kCubeRoot) - kLightnessOffset
                         : kLinearLightness * y;
}

double fOf(double t, double linearLimit) {
  return t > linearLimit ? std::pow(t, kCubeRoot)
                         : kLinearSlope * t + kLightnessOffset / kLightnessScale;
}

// X, Y or Z from its f.
double componentOf(double f, size_t component) {
  // The inverse of f. Strong a* or b* can push f below black or beyond white, so the result is
  // clamped before it is scaled by the white.
  const double t = f >= kLinearFLimit ? f * f * f : (f - kLinearOffset) * kInverseLinearSlope;
  return std::clamp(t, 0.0, 1.0) * kImageWhite[component];
}

// Undoes the scaling of an 8-bit lightness: sample 255 gives f = 1, and sample 0 gives 40.8 /
// 295.8 = 0.1379, which is f at black.
double fOfLightness(int32_t sample) {
  return (sample + kSampleLightnessOffset) / kSampleLightnessScale;
}

// Rounds the magnitude and then restores the sign, so that negative factors round like positive
// ones. For Y at white, red's factor of -372.5 gives 372.9, truncated to 372, and so -372.
RgbTables::Contribution contributionOf(double f, size_t component) {
  RgbTables::Contribution shares;
  for (size_t channel = 0; channel < shares.size(); ++channel) {
    const double factor = kXyzToRgb[channel][component];
    const auto share =
        static_cast<int32_t>(componentOf(f, component) * std::abs(factor) + kShareRounding);
    shares[channel] = factor < 0 ? -share : share;
  }
  return shares;
}

// Truncates before it saturates, so callers that want rounding add a half first.
uint8_t toSample(double value) { return saturate<uint8_t>(static_cast<int32_t>(value)); }

}  // namespace

LuvContext chromaticityOf(Xyz color) {
  const double sum = color.x + 15 * color.y + 3 * color.z;
  // Avoids 0 / 0 for black. The luminance is kept, while u and v stay 0.
  if (sum == 0) return {.y = color.y};
  return {color.y, 4 * color.x / sum, 9 * color.y / sum};
}

Luv ip_colorToLuv(ColorSamples rgb, const LuvContext& context) {
  const LuvContext color = chromaticityOf(xyzOf(rgb, kRgbToXyzForLuv, 255));
  const double l = lightnessOf(color.y / context.y, kRoughLinearLimit);
  // Black has l = 0, which makes u and v 0 too, although its chromaticity of zeros differs from
  // the white's.
  return {l, 13 * l * (color.u - context.u), 13 * l * (color.v - context.v)};
}

Lab ip_colorToLab(ColorSamples rgb, const LabContext& context) {
  const Xyz color = xyzOf(rgb, kRgbToXyz, 1);
  const double y = color.y / context.white.y;
  // X and Z use the rough limit, but Y the finer one, as the lightness below does.
  const double fx = fOf(color.x / context.white.x, kRoughLinearLimit);
  const double fy = fOf(y, kLinearLimit);
  const double fz = fOf(color.z / context.white.z, kRoughLinearLimit);
  return {lightnessOf(y, kLinearLimit), kAScale * (fx - fy), kBScale * (fy - fz)};
}

LabTables::LabTables() {
  for (size_t component = 0; component < steps.size(); ++component) {
    for (size_t channel = 0; channel < kColorChannels; ++channel) {
      for (int32_t value = 0; value < 256; ++value) {
        // The shares are truncated one by one. RGB white thus adds up to 2046 steps in X, 2047 in
        // Y and 2048 in Z, all within kEntries.
        steps[component][channel][value] = static_cast<int32_t>(
            value / 255.0 * kLabSteps * kRgbToXyz[component][channel] / kImageWhite[component]);
      }
    }
  }
  constexpr size_t kLinearSteps = 18;
  for (size_t step = 0; step < kEntries; ++step) {
    const double t = static_cast<double>(step) / kLabSteps;
    // The linear limit lies at 0.008856 x 2048 = 18.1 steps. Step 18 already takes the power.
    f[step] = step < kLinearSteps ? kLinearSlope * t + kLinearOffset : std::pow(t, kRoughCubeRoot);
    lightness[step] =
        static_cast<int32_t>(kSampleLightnessScale * f[step] - kRoundedLightnessOffset);
  }
}

// Adds three table entries to get the step of X, Y or Z, then reads f there. White reaches steps
// 2046, 2047 and 2048 and becomes 255, 128, 128: the small differences of f vanish in the
// rounding.
ColorSamples ip_colorToLabPixel(ColorSamples rgb, const LabTables& tables) {
  const auto stepOf = [&](size_t component) {
    const auto& steps = tables.steps[component];
    return steps[0][rgb[0]] + steps[1][rgb[1]] + steps[2][rgb[2]];
  };
  const double fy = tables.f[stepOf(1)];
  return {saturate<uint8_t>(tables.lightness[stepOf(1)]),
          toSample(kAScale * (tables.f[stepOf(0)] - fy) + kRoundedChromaOffset),
          toSample(kBScale * (fy - tables.f[stepOf(2)]) + kRoundedChromaOffset)};
}

RgbTables::RgbTables() {
  for (int32_t sample = 0; sample < 256; ++sample) {
    lightnessStep[sample] = static_cast<int32_t>(kLabSteps * fOfLightness(sample));
    // A unit of a* is 4.096 steps of f, and one of b* is 10.24. Truncation is towards zero, so
    // samples 138 and 118 give 40 and -40.
    aOffset[sample] = static_cast<int32_t>((sample - kChromaOffset) * (kLabSteps / kAScale));
    bOffset[sample] = static_cast<int32_t>((sample - kChromaOffset) * (kLabSteps / kBScale));
    // Y depends on the lightness alone, so it is indexed by the sample itself and skips the
    // rounding to steps.
    fromY[sample] = contributionOf(fOfLightness(sample), 1);
  }
  // The last step is included, because f = 1 is step 2048.
  for (int32_t step = 0; step <= kLabSteps; ++step) {
    fromX[step] = contributionOf(static_cast<double>(step) / kLabSteps, 0);
    fromZ[step] = contributionOf(static_cast<double>(step) / kLabSteps, 2);
  }
}

ColorSamples ip_labToColorPixel(ColorSamples lab, const RgbTables& tables) {
  const int32_t step = tables.lightnessStep[lab[0]];
  // The offset can carry the step outside the table: lightness 255 with a sample of 255 for a*
  // gives 2048 + 520.
  const auto& x = tables.fromX[std::clamp(step + tables.aOffset[lab[1]], 0, kLabSteps)];
  const auto& y = tables.fromY[lab[0]];
  const auto& z = tables.fromZ[std::clamp(step - tables.bOffset[lab[2]], 0, kLabSteps)];
  // The three shares were rounded separately, so the sum can miss by a little: 255, 128, 128 gives
  // red 724 - 372 - 96 = 256, saturated to 255, but green -269 + 516 + 7 = 254.
  const auto channel = [&](size_t i) { return saturate<uint8_t>(x[i] + y[i] + z[i]); };
  return {channel(0), channel(1), channel(2)};
}

// Follows the same path as the tables but without their steps, so 255, 128, 128 gives 255 in each
// channel.
ColorSamples ip_labToColorPixel(ColorSamples lab) {
  const double fy = fOfLightness(lab[0]);
  const double x = componentOf(fy + (lab[1] - kChromaOffset) * (1 / kAScale), 0);
  const double y = componentOf(fy, 1);
  const double z = componentOf(fy - (lab[2] - kChromaOffset) * (1 / kBScale), 2);
  const auto channel = [&](size_t i) {
    return toSample(kXyzToRgb[i][0] * x + kXyzToRgb[i][1] * y + kXyzToRgb[i][2] * z + 0.5);
  };
  return {channel(0), channel(1), channel(2)};
}

}  // namespace mrc
