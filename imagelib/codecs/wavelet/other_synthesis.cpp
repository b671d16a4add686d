// The transforms that no stream uses, each stated as the formula for one output sample.
#include "imagelib/codecs/wavelet/synthesis.h"

namespace mrc::wavelet {
namespace {

// Rebuilds a region of wavelet coefficients in place, first along the rows and then along the
// columns. Each line is copied to the work buffer in interleaved order, extended at both ends, and
// a formula computes every output sample from that copy. The entry points at the end differ in the
// formula they pass, and the table filter also needs its product tables filled beforehand. An
// extension of six is what integer137 needs, whose odd outputs reach from x[p - 6] to x[p + 6].
constexpr int32_t kExtension = 6;
constexpr int32_t kOne = 1 << 15;
constexpr int32_t kHalf = kOne / 2;

// An interleaved line that reaches kExtension samples beyond both ends.
using Line = const int16_t*;

template <typename Formula>
void transformLine(int16_t* samples, ptrdiff_t step, int32_t length, std::span<int16_t> work,
                   Formula formula) {
  // The work buffer needs length + 12 places. Copying the whole line first lets the second loop
  // overwrite samples that later positions still depend on.
  for (int32_t p = -kExtension; p < length + kExtension; ++p) {
    const int32_t index = storedIndex(p, length);
    work[kExtension + p] = index < length ? samples[index * step] : int16_t{0};
  }
  for (int32_t p = 0; p < length; ++p) {
    samples[p * step] = static_cast<int16_t>(formula(&work[kExtension], p));
  }
}

template <typename Formula>
void transform(const CoefficientPlane& region, std::span<int16_t> work, Formula formula) {
  if (boxOf(region.size).empty()) return;
  for (int32_t y = 0; y < region.size.height; ++y) {
    transformLine(region.row(y), 1, region.size.width, work, formula);
  }
  // The columns take row results already narrowed to 16 bits, so swapping the two loops could
  // change the rounding.
  for (int32_t x = 0; x < region.size.width; ++x) {
    transformLine(region.origin + x, region.stride, region.size.height, work, formula);
  }
}

void fillProducts(std::span<const int32_t> taps, std::span<FilterTables::Products> tables) {
  for (size_t tap = 0; tap < taps.size(); ++tap) {
    int32_t factor = -FilterTables::kCenter;
    // Entry kCenter + v holds v times the tap, for negative v too.
    for (int32_t& product : tables[tap]) product = factor++ * taps[tap];
  }
}

int16_t filterByTables(std::span<const FilterTables::Products> tables, Line x) {
  int64_t sum = 0;
  for (int32_t i = 0; i < std::ssize(tables); ++i) {
    // The first table serves the centre sample, the others a symmetric pair. The pair's sum wraps
    // at 16 bits: 20000 + 20000 becomes -25536.
    const auto value = static_cast<int16_t>(i == 0 ? x[0] : x[-i] + x[i]);
    const int32_t* products = &tables[i][FilterTables::kCenter];
    // The high part keeps the sign: -300 splits into -2 and 212, and -2 * 256 + 212 = -300. A
    // table therefore has to cover factors from -128 to 255.
    sum += products[value >> 8] * 256 + products[value & 0xFF];
  }
  return fromQ15(sum);
}

// The factors of the lifting form of the 9/7 pair, in Q15 and in the order of synthesis: the
// scale, then an update, a prediction, an update and a prediction.
constexpr int64_t kScale = 37670;
constexpr int64_t kFirstUpdate = 14532;
constexpr int64_t kFirstPrediction = 28932;
constexpr int64_t kSecondUpdate = 1735;
constexpr int64_t kSecondPrediction = 51976;

// The steps hold Q15 values that wrap at 32 bits.
int32_t lifting97(Line x, int32_t position) {
  const auto wrap = [](int64_t value) -> int64_t { return static_cast<int32_t>(value); };
  // Called for even positions, which hold low-pass values, and `high` for odd ones. This division
  // truncates towards zero.
  const auto low = [&](int32_t p) -> int64_t { return x[p] * kOne / kScale; };
  const auto high = [&](int32_t p) -> int64_t { return fromQ15(x[p] * kScale); };
  const auto s1 = [&](int32_t p) {
    return kOne * low(p) - kFirstUpdate * (high(p - 1) + high(p + 1));
  };
  const auto d1 = [&](int32_t p) {
    return kOne * high(p) - kFirstPrediction * fromQ15(s1(p - 1) + s1(p + 1));
  };
  const auto s2 = [&](int32_t p) {
    const int64_t sum = d1(p - 1) + d1(p + 1);
    // Position 0 rounds by its own rule, wrapping at 32 bits and truncating towards zero. The odd
    // output at 1 goes through the same s2(0).
    return s1(p) + kSecondUpdate * (p == 0 ? wrap(sum + kHalf) / kOne : fromQ15(sum));
  };
  const auto d2 = [&](int32_t p) {
    return d1(p) + kSecondPrediction * (wrap(s2(p - 1) + s2(p + 1) + kHalf) / kOne);
  };
  // An even output depends on samples up to three places away, an odd one on samples up to four
  // away.
  return fromQ15(position % 2 == 0 ? s2(position) : d2(position));
}

int32_t integer137(Line x, int32_t position) {
  const auto cubic = [](auto at, int32_t p) {
    return 9 * (at(p - 1) + at(p + 1)) - at(p - 3) - at(p + 3);
  };
  const auto stored = [&](int32_t p) { return x[p]; };
  // The division truncates towards zero, so a shift would differ for negative values: -33 / 32 is
  // -1, but -33 >> 5 is -2.
  const auto smooth = [&](int32_t p) { return x[p] - cubic(stored, p) / 32; };
  // With 100 at even positions and 0 at odd ones, smooth gives 100, and an odd output is (9 * 200
  // - 200) / 16 = 100.
  return position % 2 == 0 ? smooth(position) : x[position] + cubic(smooth, position) / 16;
}

// The constants and the two stored terms are single precision, the arithmetic is wider.
int32_t daubechies4(Line x, int32_t position) {
  constexpr double kLowScale = 0.5176380F;
  constexpr double kHighScale = 1.9318519F;
  constexpr double kUpdateHere = 0.4330130F;
  constexpr double kUpdateNext = -0.0669870F;
  constexpr double kRootOf3 = 1.7320510F;
  const auto single = [](double value) -> double { return static_cast<float>(value); };
  const auto detail = [&](int32_t p) {
    return single(kHighScale * x[p + 1] - kLowScale * x[p - 2]);
  };
  // Both outputs of a pair are computed from its even position: 4 and 5 both give k = 4.
  const int32_t k = position & ~1;
  const double even =
      single(kLowScale * x[k]) - kUpdateHere * detail(k) - kUpdateNext * detail(k + 2);
  // The odd output uses `even` before its fraction is dropped, so it cannot be derived from the
  // stored even sample.
  return static_cast<int32_t>(position == k ? even : kRootOf3 * even + detail(k));
}

int32_t integer210(Line x, int32_t position) {
  const int32_t k = position & ~1;
  // For even samples 80, 90, 100, 110, 120 around k this is (22 * 20 - 3 * 40 + 32) / 64 = 5. If
  // x[k + 1] is 0, the offset is -5 / 2 = -2 and the pair becomes 98 and 102.
  const int32_t predicted = (22 * (x[k + 2] - x[k - 2]) + 3 * (x[k - 4] - x[k + 4]) + 32) / 64;
  const int32_t offset = (x[k + 1] - predicted) / 2;
  return position == k ? x[k] + offset : x[k] - offset;
}

}  // namespace

// Has to run before ip_wdTableSynthesisFilter. The contents do not depend on a region, so one set
// serves many calls.
void ip_wdMakeFilterTables(FilterTables& tables) {
  fillProducts(kEvenTaps, tables.even);
  fillProducts(kOddTaps, tables.odd);
}

void ip_wdTableSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work,
                               const FilterTables& tables) {
  // Passing x + p puts the output position at the centre of the symmetric filter.
  transform(region, work, [&](Line x, int32_t p) {
    return p % 2 == 0 ? filterByTables(tables.even, x + p) : filterByTables(tables.odd, x + p);
  });
}

void ip_wdLiftingSynthesis97(const CoefficientPlane& region, std::span<int16_t> work) {
  transform(region, work, lifting97);
}
void ip_wdIntegerSynthesis(const CoefficientPlane& region, std::span<int16_t> work) {
  transform(region, work, integer137);
}
void ip_wdSynthesisD4(const CoefficientPlane& region, std::span<int16_t> work) {
  transform(region, work, daubechies4);
}
void ip_wdSynthesis210(const CoefficientPlane& region, std::span<int16_t> work) {
  transform(region, work, integer210);
}

}  // namespace mrc::wavelet
