// Sizing and filling the table that decodes a prefix code.
#include "imagelib/codecs/token/lookup_table.h"

#include <algorithm>

namespace mrc {
namespace {

using enum IpwResult;

// Sizes and fills a table with a root for the first 8 bits of a code and subtables for 4 more bits
// each. The size comes from the counts per length alone; insertion then hands out the subtables in
// the order in which codes first need them.
constexpr uint64_t kSlotsWithoutCodes = 4;

// Makes `slot` lead to a subtable, unless it does already.
IpwResult branch(LookupTable& table, LookupTable::Slot& slot, int levelEnd, int length) {
  // A length within this level is a whole code that the new one begins with, which is a collision.
  if (slot.length != 0) return slot.length > levelEnd ? kOk : kInternalError;
  if (table.slots.size() - table.used < LookupTable::kSubtableSlots) return kBufferOverflow;
  slot = {table.used, length};
  table.used += LookupTable::kSubtableSlots;
  return kOk;
}

}  // namespace

uint64_t ip_getLookupTableSize(const PerCodeLength& counts) {
  uint64_t open = 1;  // The prefixes of the current length that no code has taken.
  uint64_t subtables = 0;
  bool levelHasCodes = false;
  for (int length = 1; length <= kLongestPageCode; ++length) {
    open = 2 * open - std::min<uint64_t>(counts[length], 2 * open);
    levelHasCodes |= counts[length] != 0;
    if (length < LookupTable::kRootBits || length % LookupTable::kSubtableBits != 0) continue;
    if (open == 0) break;
    // Each prefix still open at a level's end needs a subtable. One code of each length from 1 to
    // 8 and two of length 9 leave one open at 8 and none at 12, so 256 + 16 = 272 slots.
    subtables += open;
    levelHasCodes = false;
  }
  if (!levelHasCodes) return kSlotsWithoutCodes;
  return LookupTable::kRootSlots + subtables * LookupTable::kSubtableSlots;
}

IpwResult ip_insertLookupCode(LookupTable& table, PrefixCode code, uint32_t target) {
  if (code.length < 1) return kOk;
  if (table.slots.size() < LookupTable::kRootSlots) return kBufferOverflow;
  // Left-aligned, so each level finds its index in the top bits. Length 0 has returned above, as a
  // shift by 32 is undefined.
  const uint32_t aligned = code.bits << (32 - code.length);
  int levelEnd = LookupTable::kRootBits;
  uint32_t index = aligned >> (32 - levelEnd);
  while (code.length > levelEnd) {
    MRC_TRY(branch(table, table.slots[index], levelEnd, code.length));
    index = table.slots[index].target + (aligned << levelEnd >> (32 - LookupTable::kSubtableBits));
    levelEnd += LookupTable::kSubtableBits;
  }
  // A short code fills the slots of all the bits that may follow it: 00011 at the root takes the 8
  // slots from 24 to 31.
  for (LookupTable::Slot& slot : table.slots.span().subspan(index, 1 << (levelEnd - code.length))) {
    if (slot.length > levelEnd || (slot.length != 0 && slot.target != target))
      return kInternalError;
    slot = {target, code.length};
  }
  return kOk;
}

}  // namespace mrc
