// Scale-to-gray by any ratio: its tables, and counting the black pixels of each window.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/cpu.h"
#include "imagelib/ops/byte_pick.h"
#include "imagelib/ops/scale_to_gray.h"

namespace mrc {
namespace {

using enum IpwResult;

constexpr int32_t kGrayBits = 4;
constexpr int32_t kWhite = 15;
constexpr int32_t kPixelsPerWord = kWordBits / kGrayBits;
constexpr int32_t kWidestWindow = kWordBits;  // So that a row of it meets at most two words.

// A weight is rounded up. With n fraction bits, every level is exact if the area is below 2^(n/2);
// larger windows divide.
constexpr int kWeightBits = 24;
constexpr int64_t kWeightedAreaLimit = int64_t{1} << kWeightBits / 2;
constexpr int kLaneWeightBits = 12;
constexpr int32_t kLaneAreaLimit = 1 << kLaneWeightBits / 2;
constexpr int32_t kLaneWindowWidth = 8;  // Wherever it starts, it meets at most two bytes.

// The part of a window's columns, or rows, that lies inside the source.
struct Extent {
  int32_t first = 0;
  int32_t count = 0;

  int32_t last() const { return first + count - 1; }
};

// The windows behind one word of output.
struct WordPlan {
  std::array<Extent, kPixelsPerWord> windows;
  BytePick pick;  // Two lanes for each window, the rightmost first.
};

Extent windowAt(int64_t index, int32_t output, int32_t source, int32_t window) {
  const int64_t start = floorDiv(index * source, output) - window / 2;
  const int64_t first = std::clamp<int64_t>(start, 0, source);
  const int64_t end = std::clamp<int64_t>(start + window, 0, source);
  return {static_cast<int32_t>(first), static_cast<int32_t>(end - first)};
}

// The pixels of `window` among the `bits` from `start` on, the leftmost highest.
uint32_t maskOf(Extent window, int32_t start, int32_t bits) {
  const int32_t from = std::clamp(window.first - start, 0, bits);
  const int32_t to = std::clamp(window.last() + 1 - start, 0, bits);
  return lowBits(bits - from) & ~lowBits(bits - to);
}

// False when the windows lie too far apart for one pick.
bool planPick(WordPlan& plan, int64_t rowBytes) {
  plan.pick = BytePick(plan.windows[0].first / kWordBits * kWordBytes, rowBytes);
  for (int32_t lane = 0; lane < BytePick::kLanes; ++lane) {
    const Extent window = plan.windows[kPixelsPerWord - 1 - lane / 2];
    const int32_t byte = window.first / 8 + lane % 2;
    if (window.count == 0 || byte > window.last() / 8) continue;
    if (!plan.pick.set(lane, rasterByte(byte), maskOf(window, byte * 8, 8))) return false;
  }
  return true;
}

uint64_t countBlack(const PlaneView& band, Extent window) {
  if (window.count == 0) return 0;
  const int32_t left = window.first / kWordBits;
  const int32_t right = window.last() / kWordBits;
  const uint32_t leftMask = maskOf(window, left * kWordBits, kWordBits);
  const uint32_t rightMask = right == left ? 0 : maskOf(window, right * kWordBits, kWordBits);
  uint64_t black = 0;
  for (int32_t y = 0; y < band.height; ++y) {
    // The window is at most a word wide, so the two masks have no bit in common.
    const uint32_t bits = (band.words(y)[left] & leftMask) | (band.words(y)[right] & rightMask);
    if (bits) black += std::popcount(bits);
  }
  return black;
}

template <bool divides>
void reduceSingly(const PlaneView& band, const ArbScaleToGrayTab& table,
                  std::span<const WordPlan> plans, uint32_t* line) {
  const uint64_t area = table.windowArea();
  for (const WordPlan& plan : plans) {
    uint32_t word = 0;
    for (const Extent window : plan.windows) {
      const uint64_t white = area - countBlack(band, window);
      const uint64_t level = divides ? white * kWhite / area : white * table.weight >> kWeightBits;
      word = word << kGrayBits | static_cast<uint32_t>(level);
    }
    *line++ = word;
  }
}

[[gnu::target("ssse3")]] __m128i countBitsOfBytes(__m128i bytes) {
  const __m128i counts = _mm_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  return _mm_add_epi8(_mm_shuffle_epi8(counts, bytes & nibble),
                      _mm_shuffle_epi8(counts, _mm_srli_epi16(bytes, 4) & nibble));
}

// From eight 16-bit lanes, the lowest nibble first.
[[gnu::target("ssse3")]] uint32_t packNibbles(__m128i values) {
  const __m128i pairs = _mm_madd_epi16(values, _mm_set1_epi32(0x0010'0001));
  return _mm_cvtsi128_si32(_mm_shuffle_epi8(pairs, _mm_set1_epi32(0x0C08'0400)));
}

[[gnu::target("ssse3")]] void reduceByPicks(PlaneView band, const ArbScaleToGrayTab& table,
                                            std::span<const WordPlan> plans, uint32_t* line) {
  // Counts are scaled so that the high half of their product with the weight is the level.
  constexpr int kScale = 1 << (16 - kLaneWeightBits);
  const __m128i area = _mm_set1_epi16(static_cast<int16_t>(table.windowArea() * kScale));
  const __m128i weight =
      _mm_set1_epi16(ceilDiv(table.weight, 1 << (kWeightBits - kLaneWeightBits)));
  for (const WordPlan& plan : plans) {
    __m128i counts = _mm_setzero_si128();
    for (int32_t y = 0; y < band.height; ++y) {
      counts = _mm_add_epi8(counts, countBitsOfBytes(plan.pick.bits(band.row(y))));
    }
    const __m128i black = _mm_maddubs_epi16(counts, _mm_set1_epi8(kScale));
    *line++ = packNibbles(_mm_mulhi_epu16(_mm_sub_epi16(area, black), weight));
  }
}

}  // namespace

// The two divisions are not one: for a reduction by 49 they give a window of 50.
Size ip_arbScaleToGrayWindow(Size output, Size source) {
  const auto side = [](double to, double from) {
    return saturate<int32_t>(static_cast<int64_t>(std::ceil(1 / (to / from))));
  };
  return {side(output.width, source.width), side(output.height, source.height)};
}

uint32_t ip_arbScaleToGrayBoxWeights(Size window) {
  return static_cast<uint32_t>(
      ceilDiv(kWhite << kWeightBits, int64_t{window.width} * window.height));
}

void ip_fillArbScaleToGrayWeights(ArbScaleToGrayTab* table) {
  table->weight = ip_arbScaleToGrayBoxWeights(table->window);
}

size_t i_getSizeOfArbScaleToGrayTab() { return sizeof(ArbScaleToGrayTab); }

IpwResult i_fillArbScaleToGrayTab(Size output, Size source, int32_t depth, Size windowLimit,
                                  ArbScaleToGrayTab* table) {
  if (boxOf(output).empty() || boxOf(source).empty() || boxOf(windowLimit).empty() ||
      output.width > source.width || (depth != 4 && depth != 8)) {
    return kInvalidParameter;
  }
  const Size whole = ip_arbScaleToGrayWindow(output, source);
  const Size window = {std::min(whole.width, windowLimit.width),
                       std::min(whole.height, windowLimit.height)};
  if (window.width > kWidestWindow) return kInvalidParameter;
  *table = {source, output, window};
  ip_fillArbScaleToGrayWeights(table);
  return kOk;
}

size_t i_getSizeOfArbScaleToGrayColTab(int32_t count) {
  if (count <= 0) return 0;
  return sizeof(ArbScaleToGrayColTab) + wordsFor(count, kGrayBits) * sizeof(WordPlan);
}

IpwResult i_fillArbScaleToGrayColTab(const ArbScaleToGrayTab& table, int32_t first, int32_t count,
                                     int32_t outputWidth, int32_t sourceWidth,
                                     ArbScaleToGrayColTab* columns) {
  if (outputWidth <= 0 || sourceWidth <= 0) return kInvalidParameter;
  const int64_t rowBytes = wordsFor(sourceWidth, 1) * kWordBytes;
  bool shuffles =
      hasSsse3() && rowBytes >= BytePick::kLanes && table.window.width <= kLaneWindowWidth;
  int64_t column = first;
  for (WordPlan& plan :
       std::span(reinterpret_cast<WordPlan*>(columns + 1), wordsFor(count, kGrayBits))) {
    for (Extent& window : plan.windows) {
      window = windowAt(column++, outputWidth, sourceWidth, table.window.width);
    }
    shuffles = shuffles && planPick(plan, rowBytes);
  }
  *columns = {sourceWidth, table.window.width, count, shuffles};
  return kOk;
}

void ip_arbScaleToGray4bppLine(const PlaneView& band, const ArbScaleToGrayTab& table,
                               const ArbScaleToGrayColTab& columns, uint32_t* line, int32_t width) {
  const std::span plans(reinterpret_cast<const WordPlan*>(&columns + 1),
                        wordsFor(width, kGrayBits));
  if (columns.shuffles && table.windowArea() < kLaneAreaLimit) {
    reduceByPicks(band, table, plans, line);
  } else if (table.windowArea() < kWeightedAreaLimit) {
    reduceSingly<false>(band, table, plans, line);
  } else {
    reduceSingly<true>(band, table, plans, line);
  }
  clearBeyondWidth(line, width, kGrayBits);
}

IpwResult i_arbScaleToGray4bpp(const PlaneView& source, int32_t firstRow,
                               const ArbScaleToGrayTab& table, const ArbScaleToGrayColTab& columns,
                               const PlaneView& destination) {
  if (table.source != source.size() || columns.sourceWidth != source.width ||
      columns.windowWidth != table.window.width || destination.width > columns.count) {
    return kInvalidParameter;
  }
  for (int32_t y = 0; y < destination.height; ++y) {
    const Extent rows =
        windowAt(int64_t{firstRow} + y, table.output.height, source.height, table.window.height);
    ip_arbScaleToGray4bppLine(source.band(rows.first, rows.count), table, columns,
                              destination.words(y), destination.width);
  }
  return kOk;
}

}  // namespace mrc
