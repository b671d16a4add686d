// The guarded allocator, which frames each block and counts the bytes that are out, and the
// stream lock pair that goes with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/allocator.h"
#include "iolayer/src/io_types.h"

namespace mrc {

// Sizes count as rounded up to whole 32-bit words.
struct GuardCounter {
  uint64_t current = 0;
  uint64_t peak = 0;
  bool quiet = false;  // Otherwise a damaged block is reported on the standard error stream.
};

// `counter` is a GuardCounter. All refuse a size of 0, and one that the size word cannot hold.
// GuardCalloc and GuardRealloc also refuse any flags.
void* GuardAlloc(size_t size, uint32_t flags, void* counter);
void* GuardCalloc(size_t count, size_t size, uint32_t flags, void* counter);
void* GuardRealloc(void* block, size_t size, uint32_t flags, void* counter);
// A damaged block stays allocated, and counted.
void GuardFree(void* block, uint32_t flags, void* counter);

size_t GuardBlockSize(const void* block, const GuardCounter* counter);
inline uint64_t GuardBytesInUse(const GuardCounter& counter) { return counter.current; }

inline Allocator guardedAllocator(GuardCounter* counter) {
  return {GuardAlloc, GuardCalloc, GuardRealloc, GuardFree, counter};
}

// The stream lock pair, between which a file's signature and directories are read. One thread at a
// time reads a document, so the pair excludes nothing and leaves the word as it is; it answers
// kInternalError when there is no word to lock.
IoResult GuardLockStream(const uint32_t* lockWord);
IoResult GuardUnlockStream(const uint32_t* lockWord);

}  // namespace mrc
