// Drawing the black runs of a row.
#include "imagelib/codecs/ccitt/changes.h"

#include <algorithm>

#include "imagelib/core/plane.h"

namespace mrc {
namespace {

constexpr uint32_t kBlackWord = ~uint32_t{0};

// Whether a short run crosses into the next word cannot be predicted, so that is left to masks.
template <bool combine>
void drawRuns(uint32_t* row, Changes changes, int32_t shift) {
  const auto put = [row](uint32_t index, uint32_t bits) {
    row[index] = combine ? row[index] | bits : bits;
  };
  uint32_t openIndex = 0;  // The word in which the previous run ended, and its pixels so far.
  uint32_t openBits = 0;
  for (size_t i = 0; i + 1 < changes.size(); i += 2) {
    if (changes[i] == changes[i + 1]) continue;
    const uint32_t first = changes[i] + shift;
    const uint32_t last = changes[i + 1] + shift - 1;
    const uint32_t firstIndex = first / kWordBits;
    const uint32_t lastIndex = last / kWordBits;

    const uint32_t earlier = openBits & -uint32_t{firstIndex == openIndex};
    const uint32_t head = earlier | kBlackWord >> first % kWordBits;
    const uint32_t tail = kBlackWord << (kWordBits - 1 - last % kWordBits);
    const uint32_t crosses = -uint32_t{firstIndex != lastIndex};
    openIndex = lastIndex;
    openBits = tail & (head | crosses);
    put(firstIndex, head & (tail | crosses));
    put(lastIndex, openBits);
    if (lastIndex - firstIndex > 1) std::fill(row + firstIndex + 1, row + lastIndex, kBlackWord);
  }
}

}  // namespace

IpwResult ip_changesToRow(uint32_t* row, int32_t width, Changes changes, bool combine,
                          int32_t shift) {
  if (changes.empty()) return IpwResult::kOk;
  if (int64_t{changes.back()} + shift > width) return IpwResult::kDecodeError;
  (combine ? drawRuns<true> : drawRuns<false>)(row, changes, shift);
  return IpwResult::kOk;
}

}  // namespace mrc
