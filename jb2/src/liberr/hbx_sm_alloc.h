// Pools of small blocks, so that a thousand list records cost one call to the allocator.
#pragma once

#include <array>
#include <cstdint>

#include "jb2/src/liberr/hbx_state.h"

namespace mrc {

struct HbxSmPool {
  static constexpr int32_t kClasses = 8;

  // What a free block and a chunk begin with.
  struct Link {
    Link* next;
  };

  const HbxState* owner = nullptr;
  std::array<int32_t, kClasses> servedBy = {};  // The class whose blocks each class is given.
  std::array<Link*, kClasses> freeBlocks = {};
  Link* chunks = nullptr;  // Kept until the set is destroyed.
  uint32_t usedMask = 0;   // The classes that own a chunk.
};

HbxResult hbxSmCreate(const HbxState* state, HbxSmPool** out);
void hbxSmDestroy(HbxSmPool** slot);

// The procedures of an HbxPoolFuncs whose context is an HbxSmPool.
HbxResult hbxSmAlloc(void* set, int32_t sizeClass, void** block);
void hbxSmFree(void* set, int32_t sizeClass, void* block);

// A class keeps blocks of its own when it is in `mask`, has some already or is the largest. Any
// other is served by the next larger class that does.
void hbxSmSetClasses(HbxSmPool& set, uint32_t mask);

// In bytes; -1 when there is no such class. Blocks hold pointers, so they are measured in those.
constexpr int32_t hbxSmClassSize(int32_t sizeClass) {
  constexpr std::array<int32_t, HbxSmPool::kClasses> kPointers = {2, 4, 5, 6, 7, 8, 10, 31};
  if (sizeClass < 0 || sizeClass >= HbxSmPool::kClasses) return -1;
  return kPointers[sizeClass] * int32_t{sizeof(void*)};
}

}  // namespace mrc
