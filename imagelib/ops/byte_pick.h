// BytePick, a prepared shuffle that fetches scattered bits of a row into the lanes of one register.
#pragma once

#include <array>
#include <cstdint>

namespace mrc {

inline constexpr int32_t kPickLanes = 16;

// Lane i is row[offset + shuffle[i]] & mask[i]. A lane that was never set is 0.
struct BytePick {
  std::array<uint8_t, kPickLanes> shuffle = {};
  std::array<uint8_t, kPickLanes> mask = {};
  int32_t offset = 0;

  // Aims the pick at the bytes from `first` on, or as near as a row of `rowBytes` (at least
  // kPickLanes) allows.
  static BytePick from(int64_t first, int64_t rowBytes) {
    return {.offset = static_cast<int32_t>(first < rowBytes - kPickLanes ? first
                                                                         : rowBytes - kPickLanes)};
  }

  // False when the byte is out of reach.
  bool set(int32_t lane, int64_t byte, uint32_t bits) {
    if (byte < offset || byte >= offset + kPickLanes) return false;
    shuffle[lane] = static_cast<uint8_t>(byte - offset);
    mask[lane] = static_cast<uint8_t>(bits);
    return true;
  }
};

}  // namespace mrc
