// Uncompressed Y, Cb, Cr rows to R, G, B, as TIFF 6.0 section 21 defines them.
#include <algorithm>
#include <array>
#include <cmath>

#include "iolayer/src/tfx/conversion.h"
#include "iolayer/src/tiff/description.h"

namespace mrc {
namespace {

using enum IoResult;

// TIFF 6.0's defaults: the luma weights of CCIR 601-1, and the footroom and headroom of none.
constexpr std::array kDefaultLuma = {0.299F, 0.587F, 0.114F};
constexpr std::array kDefaultReference = {0.0F, 255.0F, 128.0F, 255.0F, 128.0F, 255.0F};
// Where each component's scale begins, and what a code at its reference white comes to.
constexpr std::array kOrigins = {0.0F, 128.0F, 128.0F};
constexpr std::array kCodingRanges = {255.0F, 127.0F, 127.0F};

// The chroma terms are fractions of 16 bits, rounded as their sum is shifted out.
constexpr int kFractionBits = 16;
constexpr int64_t kHalf = int64_t{1} << (kFractionBits - 1);
// Far beyond any sensible value, and small enough that no sum of products of two overflows.
constexpr double kValueLimit = 1 << 20;
constexpr double kFactorLimit = double{int64_t{1} << 40};

using Table = std::array<int64_t, 256>;

// The tag's values, or else the defaults. A rational with a zero denominator counts as 0.
template <size_t N>
IoResult realsOf(const Buffer<uint32_t>& rationals, const std::array<float, N>& defaults,
                 std::array<float, N>* values) {
  *values = defaults;
  if (rationals.empty()) return kOk;
  if (rationals.size() != 2 * N) return kCorrupt;
  for (size_t i = 0; i < N; ++i) {
    (*values)[i] = static_cast<float>(tiff::realValue({rationals[2 * i], rationals[2 * i + 1]}));
  }
  return kOk;
}

int64_t fixedPoint(float factor) {
  const double scaled = double{factor} * (1 << kFractionBits) + 0.5;
  return static_cast<int64_t>(std::clamp(scaled, -kFactorLimit, kFactorLimit));
}

// What each code of a component means, truncated. As libtiff reads them, codes count from the
// component's origin, and so does its reference black, which is cut to its whole part there.
Table valuesOf(size_t component, float black, float white) {
  const float origin = kOrigins[component];
  const float start = std::trunc(black - origin);
  Table values = {};
  for (size_t code = 0; code < values.size(); ++code) {
    const float from = static_cast<float>(code) - origin - start;
    const float value = from * kCodingRanges[component] / (white - black);
    values[code] = static_cast<int64_t>(std::clamp<double>(value, -kValueLimit, kValueLimit));
  }
  return values;
}

Table scaled(const Table& values, int64_t factor, int64_t offset) {
  Table products = {};
  for (size_t i = 0; i < products.size(); ++i) products[i] = values[i] * factor + offset;
  return products;
}

uint8_t clampedByte(int64_t value) {
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

}  // namespace

IoResult tfxYCbCrToRgbChannels(const ColorPlanes& planes, const TfxTagSet& tags) {
  std::array<float, 3> luma = {};
  std::array<float, 6> reference = {};
  MRC_TRY(realsOf(tags.yCbCrCoefficients, kDefaultLuma, &luma));
  MRC_TRY(realsOf(tags.referenceBlackWhite, kDefaultReference, &reference));
  const auto [red, green, blue] = luma;
  if (green == 0) return kCorrupt;
  std::array<Table, 3> values = {};
  for (size_t c = 0; c < values.size(); ++c) {
    if (reference[2 * c] == reference[2 * c + 1]) return kCorrupt;
    values[c] = valuesOf(c, reference[2 * c], reference[2 * c + 1]);
  }

  // R = Y + Cr (2 - 2 red), B = Y + Cb (2 - 2 blue), and G gives the luma what they leave.
  const float crToRed = 2 - 2 * red;
  const float cbToBlue = 2 - 2 * blue;
  const Table redOfCr = scaled(values[2], fixedPoint(crToRed), kHalf);
  const Table blueOfCb = scaled(values[1], fixedPoint(cbToBlue), kHalf);
  const Table greenOfCb = scaled(values[1], -fixedPoint(blue * cbToBlue / green), kHalf);
  const Table greenOfCr = scaled(values[2], -fixedPoint(red * crToRed / green), 0);
  convertPixels(planes, [&](uint8_t y, uint8_t cb, uint8_t cr) -> Rgb {
    const int64_t lightness = values[0][y];
    return {clampedByte(lightness + (redOfCr[cr] >> kFractionBits)),
            clampedByte(lightness + ((greenOfCb[cb] + greenOfCr[cr]) >> kFractionBits)),
            clampedByte(lightness + (blueOfCb[cb] >> kFractionBits))};
  });
  return kOk;
}

}  // namespace mrc
