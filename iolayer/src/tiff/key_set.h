// A set of numbers, for noticing one that comes a second time.
#pragma once

#include <cstdint>
#include <utility>

#include "base/buffer.h"
#include "iolayer/src/tiff/file.h"

namespace mrc::tiff {

class KeySet {
 public:
  explicit KeySet(const Allocator& allocator) : allocator_(allocator) {}

  // No key is 0.
  bool contains(uint64_t key) const { return !slots_.empty() && slots_[slotOf(key)] == key; }

  // Answers kCorrupt for a key that is there already: for the offsets of a chain, a loop.
  IoResult add(uint64_t key) {
    if (contains(key)) return IoResult::kCorrupt;
    if (2 * count_ >= slots_.size()) MRC_TRY(grow());
    slots_[slotOf(key)] = key;
    ++count_;
    return IoResult::kOk;
  }

 private:
  static constexpr size_t kFirstSize = 16;
  static constexpr uint64_t kGoldenRatio = 0x9E37'79B9'7F4A'7C15;

  // Open addressing. The table's size is a power of two, and half of it stays empty.
  size_t slotOf(uint64_t key) const {
    size_t slot = key * kGoldenRatio >> (64 - std::countr_zero(slots_.size()));
    while (slots_[slot] != 0 && slots_[slot] != key) slot = (slot + 1) & (slots_.size() - 1);
    return slot;
  }

  IoResult grow() {
    Buffer<uint64_t> larger;
    MRC_TRY(allocated(larger.allocateZeroed(allocator_, std::max(2 * slots_.size(), kFirstSize))));
    for (const uint64_t key : std::exchange(slots_, std::move(larger))) {
      if (key != 0) slots_[slotOf(key)] = key;
    }
    return IoResult::kOk;
  }

  const Allocator& allocator_;
  Buffer<uint64_t> slots_;
  size_t count_ = 0;
};

}  // namespace mrc::tiff
