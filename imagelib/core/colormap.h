// CMAP, the reference-counted palette of a one-channel raster.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "imagelib/core/ipw_state.h"

namespace mrc {

struct CmapEntry {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t unused;
};

// Record and entries come from the state's record set. Each channel that holds the map counts.
struct CMAP {
  uint32_t references = 1;
  Buffer<CmapEntry> entries;
};

inline CMAP* retainColorMap(CMAP* map) {
  if (map) ++map->references;
  return map;
}

inline void releaseColorMap(const IPWState& state, CMAP* map) {
  if (map && --map->references == 0) state.records().destroy(map);
}

}  // namespace mrc
