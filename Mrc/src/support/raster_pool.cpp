// Raster memory that a context keeps from one page to the next.
#include "Mrc/src/support/raster_pool.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "platform/resident.h"

namespace mrc {
namespace {

// Each block starts with this, and stays aligned as malloc's are. A raster that one of a reader's
// contexts made and another destroys still goes back to the pool it came from.
struct alignas(std::max_align_t) Header {
  size_t capacity = 0;
  RasterPool* pool = nullptr;
};

constexpr size_t kHeaderBytes = sizeof(Header);
constexpr size_t kLargestRequest = std::numeric_limits<size_t>::max() - kHeaderBytes;

constexpr size_t kSlackDivisor = 8;

RasterPool& poolOf(void* user) { return *static_cast<RasterPool*>(user); }

void* poolAlloc(size_t size, uint32_t, void* user) { return poolOf(user).allocate(size, false); }

void* poolCalloc(size_t count, size_t size, uint32_t, void* user) {
  const bool fits = size == 0 || count <= kLargestRequest / size;
  return fits ? poolOf(user).allocate(count * size, true) : nullptr;
}

void* poolRealloc(void* block, size_t size, uint32_t, void* user) {
  return poolOf(user).reallocate(block, size);
}

void poolFree(void* block, uint32_t, void* user) { poolOf(user).release(block); }

// While a block is out, its header stays poisoned for the address sanitizer, so that writing
// in front of a raster is caught before the pool follows the owner it names.
Header headerOf(uint8_t* base) {
  ASAN_UNPOISON_MEMORY_REGION(base, kHeaderBytes);
  const Header header = *reinterpret_cast<Header*>(base);
  ASAN_POISON_MEMORY_REGION(base, kHeaderBytes);
  return header;
}
void* startBlock(uint8_t* base, size_t capacity, RasterPool* pool) {
  std::construct_at(reinterpret_cast<Header*>(base), Header{capacity, pool});
  ASAN_POISON_MEMORY_REGION(base, kHeaderBytes);
  return base + kHeaderBytes;
}
uint8_t* baseOf(void* block) { return static_cast<uint8_t*>(block) - kHeaderBytes; }
// The source may read or copy any of it.
void exposeAll(uint8_t* base, size_t capacity) {
  ASAN_UNPOISON_MEMORY_REGION(base, kHeaderBytes + capacity);
}

bool isLarge(size_t capacity) { return capacity >= RasterPool::kLargeBlock; }

// A block suits a request that wastes at most this fraction of it.
bool suits(size_t capacity, size_t size) {
  return capacity >= size && capacity - size <= capacity / kSlackDivisor;
}

}  // namespace

RasterPool::RasterPool(const Allocator& source)
    : source_(source), allocator_{poolAlloc, poolCalloc, poolRealloc, poolFree, this} {}

RasterPool::~RasterPool() {
  while (keptCount_ > 0) dropSmallest();
}

void* RasterPool::allocate(size_t size, bool zeroed) {
  if (size > kLargestRequest) return nullptr;
  if (uint8_t* base = isLarge(size) ? takeKept(size) : nullptr) {
    if (zeroed) std::memset(base + kHeaderBytes, 0, size);
    return base + kHeaderBytes;
  }
  makeRoom(zeroed && suits(unwritten_, size) ? 0 : size);
  const size_t bytes = size + kHeaderBytes;
  auto* base =
      static_cast<uint8_t*>(zeroed ? source_.allocateZeroed(bytes) : source_.allocate(bytes));
  if (!base) return nullptr;
  charge(size);
  return startBlock(base, size, this);
}

void* RasterPool::reallocate(void* block, size_t size) {
  if (!block) return allocate(size, false);
  const auto [old, owner] = headerOf(baseOf(block));
  if (owner != this) return owner->reallocate(block, size);
  if (size > kLargestRequest) return nullptr;
  makeRoom(size > old ? size - old : 0);
  exposeAll(baseOf(block), old);
  auto* base = static_cast<uint8_t*>(source_.reallocate(baseOf(block), size + kHeaderBytes));
  if (!base) {
    ASAN_POISON_MEMORY_REGION(baseOf(block), kHeaderBytes);
    return nullptr;
  }
  inUse_ -= old;
  charge(size);
  return startBlock(base, size, this);
}

void RasterPool::release(void* block) {
  if (!block) return;
  uint8_t* base = baseOf(block);
  const auto [capacity, owner] = headerOf(base);
  if (owner != this) return owner->release(block);
  inUse_ -= capacity;
  if (!isLarge(capacity)) return giveBack(base, capacity);
  // Clearing a block for its next raster writes every page of it. The pages of one that was hardly
  // written, such as an image that a file claims and never fills, are better left to the system.
  if (platform::isMostlyResident(block, capacity)) return keep(base, capacity);
  forget(capacity);
  giveBack(base, capacity);
}

void RasterPool::giveBack(uint8_t* base, size_t capacity) {
  exposeAll(base, capacity);
  source_.release(base);
}

void RasterPool::forget(size_t capacity) {
  peak_ = std::max(inUse_, peak_ - std::min(peak_, capacity));
  unwritten_ = capacity;
}

void RasterPool::charge(size_t capacity) {
  inUse_ += capacity;
  peak_ = std::max(peak_, inUse_);
}

uint8_t* RasterPool::takeKept(size_t size) {
  Kept* best = nullptr;
  for (Kept& kept : std::span(kept_).first(keptCount_)) {
    const bool fits = suits(kept.capacity, size);
    if (fits && (!best || kept.capacity < best->capacity)) best = &kept;
  }
  if (!best) return nullptr;
  const Kept taken = std::exchange(*best, kept_[--keptCount_]);
  keptBytes_ -= taken.capacity;
  charge(taken.capacity);
  ASAN_UNPOISON_MEMORY_REGION(taken.base + kHeaderBytes, size);
  return taken.base;
}

void RasterPool::keep(uint8_t* base, size_t capacity) {
  // A cleared block that took the place of a blank one made no room when it came; now that it
  // was written, it counts as any other.
  makeRoom(capacity);
  if (keptCount_ == kKeptBlocks) dropSmallest();
  ASAN_POISON_MEMORY_REGION(base + kHeaderBytes, capacity);
  kept_[keptCount_++] = {base, capacity};
  keptBytes_ += capacity;
}

void RasterPool::dropSmallest() {
  const auto smallest =
      std::ranges::min_element(std::span(kept_).first(keptCount_), {}, &Kept::capacity);
  giveBack(smallest->base, smallest->capacity);
  keptBytes_ -= smallest->capacity;
  *smallest = kept_[--keptCount_];
}

void RasterPool::makeRoom(size_t growth) {
  const size_t bound = std::max(peak_, inUse_ + growth);
  while (keptCount_ > 0 && keptBytes_ + inUse_ + growth > bound) dropSmallest();
}

}  // namespace mrc
