// Mapping rows by a ColumnMap: sixteen pixels at a time by shuffles, or else one by one.
#include "imagelib/ops/column_map.h"

#include <span>

#include "base/cpu.h"
#include "imagelib/ops/line_pixels.h"

namespace mrc {
namespace {

using enum IpwResult;

constexpr int32_t kLanes = BytePick::kLanes;
// Beyond this, a block's pixels lie so far apart that fetching them singly is as quick.
constexpr int64_t kMostPicks = 8;

// Numbers pixels as they lie in memory, lowest bits first, and back again.
constexpr int64_t flipWithinWord(int64_t pixel, int32_t depth) {
  // Reverses the order of the pixels within a word and is its own inverse. With four pixels to a
  // word, 0, 1, 2, 3 become 3, 2, 1, 0.
  return pixel ^ (kWordBits / depth - 1);
}

// Where the source pixels of one block lie.
class BlockSource {
 public:
  // Lanes follow the memory order of the output, so a lane's pixel number is flipped before its
  // column is looked up. The column is flipped in turn to give the bit address in the source row.
  // Lanes beyond the width are padding and do not widen the byte range.
  BlockSource(std::span<const int32_t> columns, int32_t depth, int64_t block) : depth_(depth) {
    for (int32_t lane = 0; lane < kLanes; ++lane) {
      const size_t x = flipWithinWord(block * kLanes + lane, depth);
      bits_[lane] = x < columns.size() ? flipWithinWord(columns[x], depth) * depth : kPadding;
      if (bits_[lane] == kPadding) continue;
      firstByte_ = std::min(firstByte_, bits_[lane] / 8);
      lastByte_ = std::max(lastByte_, bits_[lane] / 8);
    }
  }

  // Counts windows of sixteen bytes from the first byte used to the last: bytes 10 to 40 are 31
  // bytes and need two.
  int64_t picksNeeded() const { return ceilDiv(lastByte_ + 1 - firstByte_, kLanes); }

  BytePick pick(int32_t index, int64_t rowBytes) const {
    BytePick pick(firstByte_ + int64_t{index} * kLanes, rowBytes);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
      const int64_t bit = bits_[lane];
      // The mask selects the pixel's bits within its byte. At depth 4, bit 12 is byte 1 with mask
      // 0xF0.
      if (bit != kPadding) pick.set(lane, bit / 8, lowBits(depth_) << bit % 8);
    }
    return pick;
  }

 private:
  static constexpr int64_t kPadding = -1;

  int32_t depth_;
  std::array<int64_t, kLanes> bits_;
  // A block made wholly of padding keeps these starting values. Its picksNeeded() is then below 1,
  // so it does not raise the maximum in planPicks.
  int64_t firstByte_ = INT32_MAX;
  int64_t lastByte_ = 0;
};

// Each lane holds one pixel, still at its place within its source byte.
template <int32_t depth>
[[gnu::target("ssse3")]] void storeBlock(uint8_t* out, __m128i lanes) {
  if constexpr (depth == 1) {
    // Any bit set in a lane means a set pixel, wherever it lies in the byte. The comparison marks
    // the clear lanes, so the mask is inverted on storing.
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(lanes, _mm_setzero_si128()));
    store(out, static_cast<uint16_t>(~clear));
  } else if constexpr (depth == 4) {
    // The pixel may sit in either half of its byte. Combining the byte with its shifted copy
    // brings it to the low half: 0x70 becomes 0x77, then 0x07. The mask also removes bits shifted
    // in from the neighbouring byte.
    const __m128i values = (lanes | _mm_srli_epi16(lanes, 4)) & _mm_set1_epi8(0x0F);
    // Multiplies even lanes by 1 and odd lanes by 16 and adds the pairs: 3 and 10 make 0xA3. No
    // sum exceeds 255, so the packing below does not saturate.
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi16(0x1001));
    store(out, _mm_cvtsi128_si64(_mm_packus_epi16(pairs, pairs)));
  } else {
    store(out, lanes);
  }
}

// Merges the picks of a block by OR, which relies on a lane being zero in the picks that do not
// fetch it. Being inlined, it lets a constant picksPerBlock shape the inner loop.
template <int32_t depth>
[[gnu::target("ssse3"), gnu::always_inline]] inline void mapBlocks(std::span<const BytePick> picks,
                                                                   int32_t picksPerBlock,
                                                                   const uint8_t* source,
                                                                   uint8_t* out) {
  for (size_t first = 0; first < picks.size(); first += picksPerBlock) {
    __m128i lanes = _mm_setzero_si128();
    for (const BytePick& pick : picks.subspan(first, picksPerBlock)) {
      // At depth 8 a pixel fills its byte, so no bits need masking.
      lanes |= depth == 8 ? pick.wholeBytes(source) : pick.bits(source);
    }
    storeBlock<depth>(out, lanes);
    out += kLanes * depth / 8;
  }
}

// Widening bytes, two blocks at a time.
[[gnu::target("avx2")]] void widenBytes(std::span<const BytePick> picks, const uint8_t* source,
                                        uint8_t* out) {
  size_t block = 0;
  for (; block + 2 <= picks.size(); block += 2, out += 2 * kLanes) {
    const __m256i lanes = BytePick::wholeBytes(picks[block], picks[block + 1], source);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), lanes);
  }
  // At most one block is left over from the pairs, and `out` already points to its place.
  mapBlocks<8>(picks.subspan(block), 1, source, out);
}

// Widening takes one pick for a block and a slight reduction two, so these get loops of their own.
template <int32_t depth>
[[gnu::target("ssse3")]] void mapByPicks(std::span<const BytePick> picks, int32_t picksPerBlock,
                                         const uint8_t* source, uint8_t* row) {
  if (depth == 8 && picksPerBlock == 1 && hasAvx2()) return widenBytes(picks, source, row);
  if (picksPerBlock == 1) return mapBlocks<depth>(picks, 1, source, row);
  if (picksPerBlock == 2) return mapBlocks<depth>(picks, 2, source, row);
  mapBlocks<depth>(picks, picksPerBlock, source, row);
}

template <int32_t depth>
void mapSingly(std::span<const int32_t> columns, const uint8_t* source, uint8_t* row) {
  packLine<depth>(row, columns.size(),
                  [=](size_t x) { return pixelAt<depth>(source, columns[x]); });
}

template <int32_t depth>
void mapAtDepth(std::span<const int32_t> columns, std::span<const BytePick> picks,
                int32_t picksPerBlock, const uint8_t* source, uint8_t* row) {
  // Empty picks mean that the plan chose no shuffling. Returning here also keeps the division
  // below from meeting a picksPerBlock of 0.
  if (picks.empty()) return mapSingly<depth>(columns, source, row);
  mapByPicks<depth>(picks, picksPerBlock, source, row);
  // The picks cover whole blocks of the row. After one block of a 21-pixel row at depth 8, the
  // other five pixels are mapped singly from byte 16 on. Where the blocks reach into the padding,
  // nothing is left.
  const size_t done = picks.size() / picksPerBlock * kLanes;
  if (done < columns.size())
    mapSingly<depth>(columns.subspan(done), source, row + done * depth / 8);
}

// The byte at which `columns` start, if they follow one another from the start of a word.
std::optional<size_t> copyStart(std::span<const int32_t> columns, int32_t depth) {
  // Pixels are reordered within words, so a plain copy of bytes is right only from a word
  // boundary. Empty rows are turned away before columns[0] is read.
  if (columns.empty() || int64_t{columns[0]} * depth % kWordBits != 0) return std::nullopt;
  for (size_t x = 1; x < columns.size(); ++x) {
    // A column clamped at the edge of the source repeats its predecessor and so rules out copying.
    if (columns[x] != columns[0] + static_cast<int64_t>(x)) return std::nullopt;
  }
  return static_cast<size_t>(columns[0]) * depth / 8;
}

}  // namespace

IpwResult ColumnMap::planPicks(const Allocator& allocator, const PlaneView& source) {
  // Must be set before rowBytes() is called, which depends on it.
  depth_ = source.depth;
  copiedFrom_ = copyStart(columns_.span(), depth_);
  const int64_t sourceBytes = int64_t{source.wordsPerRow()} * kWordBytes;
  const int64_t blocks = static_cast<int64_t>(rowBytes()) * 8 / depth_ / kLanes;
  int64_t needed = 1;
  for (int64_t block = 0; block < blocks; ++block) {
    // The most demanding block sets the number of picks for all of them, so that the picks lie at
    // a regular stride.
    needed = std::max(needed, BlockSource(columns_.span(), depth_, block).picksNeeded());
  }

  // Copying takes precedence, and a source row must hold at least sixteen bytes. Keeping one pixel
  // in ten at depth 8 spreads a block over about 150 bytes, beyond the 128 that eight picks cover,
  // so such a row is mapped singly.
  const bool shuffles = !copiedFrom_ && hasSsse3() && sourceBytes >= kLanes && needed <= kMostPicks;
  picksPerBlock_ = shuffles ? static_cast<int32_t>(needed) : 0;
  // Without shuffling this asks for 0 picks, and mapAtDepth recognises the case by the empty span.
  if (!picks_.allocate(allocator, blocks * picksPerBlock_)) return kOutOfMemory;
  for (int64_t block = 0; shuffles && block < blocks; ++block) {
    const BlockSource pixels(columns_.span(), depth_, block);
    for (int32_t i = 0; i < picksPerBlock_; ++i) {
      picks_[block * picksPerBlock_ + i] = pixels.pick(i, sourceBytes);
    }
  }
  return kOk;
}

// Follows the plan made by build(), so the source row must have the depth and width planned for.
void ColumnMap::mapRow(const uint8_t* sourceRow, uint8_t* row) const {
  if (copiedFrom_) {
    std::memcpy(row, sourceRow + *copiedFrom_, rowBytes());
    // The copy takes whole words, so the last one may bring source pixels from beyond the width.
    return clearBeyondWidth(row, width(), depth_);
  }
  const auto map = depth_ == 8 ? mapAtDepth<8> : depth_ == 4 ? mapAtDepth<4> : mapAtDepth<1>;
  map(columns_.span(), picks_.span(), picksPerBlock_, sourceRow, row);
}

}  // namespace mrc
