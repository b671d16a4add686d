// The program's own malloc, calloc, realloc and free, in front of those it would have had.
#include "tests/robustness/heap_watch.h"

#include <cstddef>
#include <utility>

// The heap is in use before a sanitizer is ready to check anything.
#define UNCHECKED __attribute__((no_sanitize("address", "undefined")))

// The address sanitizer's heap, where the program has one, and else the C library's.
extern "C" {
[[gnu::weak]] void* __interceptor_malloc(size_t size);
[[gnu::weak]] void* __interceptor_calloc(size_t count, size_t size);
[[gnu::weak]] void* __interceptor_realloc(void* block, size_t size);
[[gnu::weak]] void __interceptor_free(void* block);
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}
#define NEXT(name) (__interceptor_##name ? __interceptor_##name : __libc_##name)

namespace {

int untilFailure = -1;
int64_t live = 0;

UNCHECKED bool refuses() { return untilFailure >= 0 && untilFailure-- == 0; }

UNCHECKED void* counted(void* block) {
  if (block) ++live;
  return block;
}

}  // namespace

extern "C" {

UNCHECKED void* malloc(size_t size) noexcept {
  return refuses() ? nullptr : counted(NEXT(malloc)(size));
}

UNCHECKED void* calloc(size_t count, size_t size) noexcept {
  return refuses() ? nullptr : counted(NEXT(calloc)(count, size));
}

UNCHECKED void* realloc(void* block, size_t size) noexcept {
  if (!block) return malloc(size);
  return refuses() ? nullptr : NEXT(realloc)(block, size);
}

UNCHECKED void free(void* block) noexcept {
  if (block) --live;
  NEXT(free)(block);
}
}

namespace mrc::test {

HeapWatch::HeapWatch() { live = 0; }
HeapWatch::~HeapWatch() { cancelFailure(); }

void HeapWatch::failAfter(int successes) { untilFailure = successes; }
bool HeapWatch::cancelFailure() { return std::exchange(untilFailure, -1) >= 0; }
int64_t HeapWatch::liveBlocks() const { return live; }

}  // namespace mrc::test
