// A list of images at their positions, in painting order.
#pragma once

#include <cstdint>
#include <span>

#include "Mrc/src/support/handle.h"
#include "base/geometry.h"

namespace mrc {

struct LayerEntry {
  Point position;
  Handle image = kNoHandle;
};

struct LayerList {
  std::span<LayerEntry> entries;
  uint32_t entrySize = sizeof(LayerEntry);
};

}  // namespace mrc
