// Expansion tables, which give for each byte of a line the bytes it becomes when every pixel is
// repeated 2, 4, 8 or 16 times. Read at that many times the depth, they deepen pixels instead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "imagelib/core/ipw_state.h"
#include "imagelib/core/plane.h"

namespace mrc {

inline constexpr int32_t kExpansionEntries = 256;

// Word `index`, counted from the right, of what `byte` becomes. Factor 2 fills only 16 bits.
constexpr uint32_t expandedWord(uint32_t byte, int32_t depth, int32_t factor, int32_t index) {
  uint32_t word = 0;
  for (int32_t bit = 0; bit < std::min(kWordBits, 8 * factor); bit += depth) {
    const int32_t pixel = (index * kWordBits + bit) / depth / factor;
    word |= (byte >> (pixel * depth) & lowBits(depth)) << bit;
  }
  return word;
}

IpwResult i_getExpansionTableSize(int32_t factor, size_t* bytes);

// Element index * kExpansionEntries + byte is expandedWord(byte, depth, factor, index). The table
// comes from the record set. A depth other than 1, 2, 4 and 8 leaves it empty.
IpwResult i_makeExpansionTable2x(const IPWState& state, int32_t depth, Buffer<uint16_t>* table);
IpwResult i_makeExpansionTable4x(const IPWState& state, int32_t depth, Buffer<uint32_t>* table);
IpwResult i_makeExpansionTable8x(const IPWState& state, int32_t depth, Buffer<uint32_t>* table);
IpwResult i_makeExpansionTable16x(const IPWState& state, int32_t depth, Buffer<uint32_t>* table);

}  // namespace mrc
