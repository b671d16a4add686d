// The procedures of the counting allocator.
#include "tests/support/counting_allocator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mrc::test {
namespace {

constexpr int kUninitialisedPattern = 0xA5;

CountingAllocator& self(void* user) { return *static_cast<CountingAllocator*>(user); }

}  // namespace

CountingAllocator::CountingAllocator() {
  // The callbacks find their way back through this pointer, which is why the object must not be
  // copied.
  allocator_.user = this;
  allocator_.alloc = [](size_t size, uint32_t, void* user) -> void* {
    void* block = self(user).refuses(size) ? nullptr : self(user).adopt(std::malloc(size));
    // Only alloc fills its blocks; calloc's must stay zero.
    return block ? std::memset(block, kUninitialisedPattern, size) : nullptr;
  };
  allocator_.calloc = [](size_t count, size_t size, uint32_t, void* user) -> void* {
    return self(user).refuses(count * size) ? nullptr : self(user).adopt(std::calloc(count, size));
  };
  allocator_.realloc = [](void* block, size_t size, uint32_t, void* user) -> void* {
    // Refusing comes before forgetting, so the caller's block stays on the books, as a failed
    // realloc leaves it valid.
    if (self(user).refuses(size)) return nullptr;
    self(user).forget(block);
    return self(user).adopt(std::realloc(block, size));
  };
  allocator_.free = [](void* block, uint32_t, void* user) {
    self(user).forget(block);
    std::free(block);
  };
}

bool CountingAllocator::refuses(size_t size) {
  largestRequest_ = std::max(largestRequest_, size);
  // After failAfter(2) the counter goes 2, 1, 0 over three requests. The third is refused and
  // leaves -1, which lets later ones through. The size was noted above even for a refused request.
  return untilFailure_ >= 0 && untilFailure_-- == 0;
}

void* CountingAllocator::adopt(void* block) {
  if (block) live_.insert(block);
  return block;
}

void CountingAllocator::forget(void* block) {
  // Null passes, as it does for free, and so realloc of null works as a first allocation.
  if (block && live_.erase(block) == 0) {
    std::fputs("a block was freed twice, or through the wrong allocator\n", stderr);
    std::abort();
  }
}

}  // namespace mrc::test
