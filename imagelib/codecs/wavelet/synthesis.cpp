// The CDF 9/7 synthesis, as loops over whole rows that the compiler vectorises.
#include "imagelib/codecs/wavelet/synthesis.h"

#include <algorithm>

namespace mrc::wavelet {
namespace {

constexpr int32_t kReach = kOddTaps.size() - 1;  // Of the filters, to either side.
constexpr int32_t kMargin = kReach / 2;          // The same, in samples of one parity.
constexpr size_t kLineSlack = 16;                // Covers the margins of every transform.

// `sample` gives the line's value at a distance from the output's position. The taps are too
// small for the sum to leave 32 bits.
template <const auto& taps, typename Sample>
int16_t filter(Sample sample) {
  int32_t sum = (1 << 14) + taps[0] * sample(0);
  for (int32_t i = 1; i < std::ssize(taps); ++i) {
    sum += taps[i] * static_cast<int16_t>(sample(-i) + sample(i));
  }
  return static_cast<int16_t>(sum >> 15);
}

// Copies the samples of one parity to `out`, which has a margin on both sides.
void extend(std::span<const int16_t> row, int32_t parity, int16_t* out) {
  const auto length = static_cast<int32_t>(row.size());
  const int32_t count = parity == 0 ? lowHalf(length) : length / 2;
  const auto mirror = [&](int32_t k) {
    const int32_t index = storedIndex(2 * k + parity, length);
    out[k] = index < length ? row[index] : int16_t{0};
  };
  std::copy_n(row.data() + parity * lowHalf(length), count, out);
  for (int32_t k = -kMargin; k < 0; ++k) mirror(k);
  for (int32_t k = count; k < lowHalf(length) + kMargin; ++k) mirror(k);
}

// Writes whole pairs, so one sample too many for a row of odd length.
void filterRow(std::span<const int16_t> row, int16_t* line, int16_t* __restrict out) {
  const ptrdiff_t pairs = lowHalf(static_cast<int32_t>(row.size()));
  int16_t* low = line + kMargin;
  int16_t* high = low + pairs + 2 * kMargin;
  extend(row, 0, low);
  extend(row, 1, high);
  for (ptrdiff_t k = 0; k < pairs; ++k) {
    // The half is named before it is subscripted: GCC 12's checks of shifts, overflow or
    // division miscompile a subscript of the conditional itself.
    const auto sample = [&](int32_t i) {
      const int16_t* half = i & 1 ? high : low;
      return half[k + (i >> 1)];
    };
    out[2 * k] = filter<kEvenTaps>(sample);
    out[2 * k + 1] = filter<kOddTaps>([&](int32_t i) { return sample(i + 1); });
  }
}

// Row `y` of all columns at once. Below the rows of `source` lies a row of zeros.
template <const auto& taps>
void filterColumns(const CoefficientPlane& source, int32_t y, int16_t* __restrict out) {
  std::array<const int16_t*, 2 * kReach + 1> rows;
  for (int32_t i = -kReach; i <= kReach; ++i) {
    rows[kReach + i] = source.row(storedIndex(y + i, source.size.height));
  }
  for (ptrdiff_t x = 0; x < source.size.width; ++x) {
    out[x] = filter<taps>([&](int32_t i) { return rows[kReach + i][x]; });
  }
}

ptrdiff_t wholePairs(int32_t length) { return 2 * lowHalf(length); }

}  // namespace

size_t synthesisWorkSize(Size size) {
  // The filtered rows, the row of zeros and one extended line.
  return wholePairs(size.width) * (size.height + 2) + kLineSlack;
}

void ip_wdSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work) {
  if (boxOf(region.size).empty()) return;
  const Size size = region.size;
  const CoefficientPlane filtered = {work.data(), wholePairs(size.width), size};
  std::fill_n(filtered.row(size.height), size.width, 0);
  for (int32_t y = 0; y < size.height; ++y) {
    filterRow({region.row(y), region.row(y) + size.width}, filtered.row(size.height + 1),
              filtered.row(y));
  }
  for (int32_t y = 0; y < size.height; ++y) {
    (y % 2 == 0 ? filterColumns<kEvenTaps> : filterColumns<kOddTaps>)(filtered, y, region.row(y));
  }
}

}  // namespace mrc::wavelet
