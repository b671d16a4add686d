// The makers of the expansion tables.
#include "imagelib/ops/expansion_table.h"

#include <bit>

namespace mrc {
namespace {

using enum IpwResult;

// Fills the tables that turn one byte of packed pixels into its enlarged bytes, with a block of
// 256 entries for each output word. The public makers fix the factor and the element type, and one
// shared template checks the depth, asks for the size, allocates and fills.
constexpr bool isPowerOfTwoWithin(int32_t value, int32_t least, int32_t most) {
  return value >= least && value <= most && std::has_single_bit(static_cast<uint32_t>(value));
}

template <typename Entry>
IpwResult makeTable(const IPWState& state, int32_t depth, int32_t factor, Buffer<Entry>* table) {
  if (!isPowerOfTwoWithin(depth, 1, 8)) {
    *table = {};
    return kDepthNotSupported;
  }
  size_t bytes = 0;
  MRC_TRY(i_getExpansionTableSize(factor, &bytes));
  // Factor 2 needs 512 bytes, which make 256 elements of 16 bits. Factor 16 needs 4096 bytes,
  // which make 1024 words, or four blocks of 256.
  if (!table->allocate(state.records(), bytes / sizeof(Entry))) return kOutOfMemory;
  // With depth 4 and factor 2, entry 0xAB becomes 0xAABB.
  for (int32_t i = 0; i < static_cast<int32_t>(table->size()); ++i) {
    (*table)[i] = static_cast<Entry>(
        expandedWord(i % kExpansionEntries, depth, factor, i / kExpansionEntries));
  }
  return kOk;
}

}  // namespace

IpwResult i_getExpansionTableSize(int32_t factor, size_t* bytes) {
  if (!isPowerOfTwoWithin(factor, 2, 16)) return kInvalidParameter;
  *bytes = size_t{kExpansionEntries} * factor;
  return kOk;
}

IpwResult i_makeExpansionTable2x(const IPWState& state, int32_t depth, Buffer<uint16_t>* table) {
  return makeTable(state, depth, 2, table);
}
IpwResult i_makeExpansionTable4x(const IPWState& state, int32_t depth, Buffer<uint32_t>* table) {
  return makeTable(state, depth, 4, table);
}
IpwResult i_makeExpansionTable8x(const IPWState& state, int32_t depth, Buffer<uint32_t>* table) {
  return makeTable(state, depth, 8, table);
}
IpwResult i_makeExpansionTable16x(const IPWState& state, int32_t depth, Buffer<uint32_t>* table) {
  return makeTable(state, depth, 16, table);
}

}  // namespace mrc
