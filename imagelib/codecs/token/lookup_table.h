// The table that decodes a prefix code of up to 31 bits: 8 bits at first, then 4 at a time.
#pragma once

#include <array>
#include <cstdint>

#include "base/buffer.h"
#include "imagelib/codecs/prefix_code.h"
#include "imagelib/core/ipw_result.h"

namespace mrc {

inline constexpr int kLongestPageCode = 31;

// One number for each code length.
using PerCodeLength = std::array<uint32_t, kLongestPageCode + 1>;

struct LookupTable {
  static constexpr int kRootBits = 8;
  static constexpr int kSubtableBits = 4;
  static constexpr uint32_t kRootSlots = 1 << kRootBits;
  static constexpr uint32_t kSubtableSlots = 1 << kSubtableBits;

  // Empty at length 0. With a length beyond its level's end, the target is a subtable's first slot.
  struct Slot {
    uint32_t target = 0;
    int32_t length = 0;
  };

  // The slot of the code that `window` begins with; an empty one when there is no such code.
  Slot find(uint64_t window) const {
    if (slots.size() < kRootSlots) return {};
    Slot slot = slots[window >> (64 - kRootBits)];
    for (int seen = kRootBits; slot.length > seen; seen += kSubtableBits) {
      slot = slots[slot.target + (window << seen >> (64 - kSubtableBits))];
    }
    return slot;
  }

  Buffer<Slot> slots;  // Zeroed by whoever allocates them.
  uint32_t used = kRootSlots;
};

// The slots for a complete code with `counts` codes of each length; a token 4 for no codes at all.
uint64_t ip_getLookupTableSize(const PerCodeLength& counts);

// A code of length 0 is ignored. One that collides with another target's answers kInternalError,
// and kBufferOverflow means that the slots ran out.
IpwResult ip_insertLookupCode(LookupTable& table, PrefixCode code, uint32_t target);

}  // namespace mrc
