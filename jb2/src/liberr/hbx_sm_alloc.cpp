// Carves chunks into small blocks and keeps the free ones in a list for each size class.
#include "jb2/src/liberr/hbx_sm_alloc.h"

namespace mrc {
namespace {

using enum HbxResult;
using Link = HbxSmPool::Link;

// Each allocation looks up the class that serves the one asked for and pops a block from that
// class's free list. An empty list is first refilled by cutting up a new chunk. Freeing makes the
// same lookup and pushes the block back, and chunks return to the allocator only when the whole
// set is destroyed.
constexpr int32_t kLargestClass = HbxSmPool::kClasses - 1;
// Classes 0, 1, 3, 6 and 7. Class 2 is thus served by 3, and classes 4 and 5 by 6.
constexpr uint32_t kDefaultClasses = 0b1100'1011;

constexpr size_t blocksPerChunk(int32_t sizeClass) {
  return sizeClass == kLargestClass ? 100 : 1000;
}

void push(Link*& head, void* block) { head = new (block) Link{head}; }
// The list must not be empty, since the head is read to find its successor.
Link* pop(Link*& head) { return std::exchange(head, head->next); }

// The blocks are pushed from last to first, so they are later handed out in address order.
HbxResult addChunk(HbxSmPool& set, int32_t sizeClass, size_t blocks) {
  const size_t size = hbxSmClassSize(sizeClass);
  auto* chunk = static_cast<std::byte*>(set.owner->memory.allocate(sizeof(Link) + blocks * size));
  HBX_REQUIRE(*set.owner, chunk, kOutOfMemory);
  push(set.chunks, chunk);
  set.usedMask |= 1u << sizeClass;
  while (blocks-- > 0) push(set.freeBlocks[sizeClass], chunk + sizeof(Link) + blocks * size);
  return kOk;
}

}  // namespace

HbxResult hbxSmCreate(const HbxState* state, HbxSmPool** out) {
  if (!state) return kInvalidParameter;
  HBX_REQUIRE(*state, out, kNullPointer);
  Owned<HbxSmPool> set = makeOwned<HbxSmPool>(state->memory);
  HBX_REQUIRE(*state, set, kOutOfMemory);
  set->owner = state;
  hbxSmSetClasses(*set, kDefaultClasses);
  *out = set.release();
  return kOk;
}

void hbxSmDestroy(HbxSmPool** slot) {
  if (!slot || !*slot) return;
  HbxSmPool* set = std::exchange(*slot, nullptr);
  // This is the state's allocator, not part of the set, so it can still free the set at the end.
  const Allocator& memory = set->owner->memory;
  while (set->chunks) memory.release(pop(set->chunks));
  memory.destroy(set);
}

HbxResult hbxSmAlloc(void* set, int32_t sizeClass, void** block) {
  auto& pool = *static_cast<HbxSmPool*>(set);
  const int32_t server = pool.servedBy[sizeClass];
  if (!pool.freeBlocks[server]) MRC_TRY(addChunk(pool, server, blocksPerChunk(sizeClass)));
  *block = pop(pool.freeBlocks[server]);
  return kOk;
}

void hbxSmFree(void* set, int32_t sizeClass, void* block) {
  auto& pool = *static_cast<HbxSmPool*>(set);
  push(pool.freeBlocks[pool.servedBy[sizeClass]], block);
}

void hbxSmSetClasses(HbxSmPool& set, uint32_t mask) {
  int32_t server = kLargestClass;
  for (int32_t sizeClass = kLargestClass; sizeClass >= 0; --sizeClass) {
    // A class that owns a chunk stays a server. A new mask can therefore only move a class to a
    // server no larger than the one its blocks came from, and a block freed afterwards is big
    // enough for its new list.
    if ((mask | set.usedMask) >> sizeClass & 1) server = sizeClass;
    set.servedBy[sizeClass] = server;
  }
}

}  // namespace mrc
