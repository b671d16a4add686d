// One level of the inverse wavelet transform, in place: all rows first, and then all columns.
//
// Before it each line of the region holds its low-pass and then its high-pass samples. The filters
// see them interleaved, the low-pass ones at even positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imagelib/codecs/wavelet/band.h"

namespace mrc::wavelet {

// The CDF 9/7 pair in Q15, by the parity of the output, from the centre tap outwards.
inline constexpr std::array<int32_t, 4> kEvenTaps = {25837, -12366, -1333, 781};
inline constexpr std::array<int32_t, 5> kOddTaps = {27941, 13700, -3624, -2114, 1239};

// A Q15 value rounded, and wrapped to 16 bits.
constexpr int16_t fromQ15(int64_t value) { return static_cast<int16_t>((value + (1 << 14)) >> 15); }

// Where a line of `length` stores the sample for any position, mirrored at its first and last
// sample. A line of one sample has none for odd positions: the answer is `length`, standing for 0.
constexpr int32_t storedIndex(int32_t position, int32_t length) {
  if (length == 1) return position & 1;
  while (position < 0 || position >= length) {
    position = position < 0 ? -position : 2 * (length - 1) - position;
  }
  return position / 2 + (position % 2 == 1 ? lowHalf(length) : 0);
}

// The entries of work memory that each transform below needs, at most, for a region.
size_t synthesisWorkSize(Size size);

// The transform of the wavelet code. The sum of two samples under equal taps wraps at 16 bits.
void ip_wdSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work);

// The same result from tables that hold each tap's products with -256 to 256.
struct FilterTables {
  static constexpr int32_t kCenter = 256;
  using Products = std::array<int32_t, 2 * kCenter + 1>;

  std::array<Products, kEvenTaps.size()> even;
  std::array<Products, kOddTaps.size()> odd;
};

void ip_wdMakeFilterTables(FilterTables& tables);
void ip_wdTableSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work,
                               const FilterTables& tables);

// Other wavelets, which no stream selects: CDF 9/7 by lifting, the integer 13/7, Daubechies' with
// four taps, and the integer 2/10.
void ip_wdLiftingSynthesis97(const CoefficientPlane& region, std::span<int16_t> work);
void ip_wdIntegerSynthesis(const CoefficientPlane& region, std::span<int16_t> work);
void ip_wdSynthesisD4(const CoefficientPlane& region, std::span<int16_t> work);
void ip_wdSynthesis210(const CoefficientPlane& region, std::span<int16_t> work);

}  // namespace mrc::wavelet
