// The guarded allocator, and the stream lock pair.
#include "iolayer/src/guard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/bytes.h"
#include "base/checked.h"

namespace mrc {
namespace {

// A block is: padding, the rounded size, the guard word, the data, and the guard word again.
constexpr uint32_t kGuardWord = 0xA5C3'96E1;
// The unit of the size word, the guard word, the rounding and the alignment test.
constexpr size_t kWord = sizeof(uint32_t);
// Eight bytes of padding, four of size and four of guard, so size and guard sit directly before
// the data.
constexpr size_t kHeaderBytes = 16;  // Keeps the data aligned as the heap's blocks are.
// This is 4294967292, the largest multiple of 4 that 32 bits hold, so a size rounded up still fits
// the size word.
constexpr size_t kLargestSize = UINT32_MAX - kWord + 1;

uint32_t sizeWordOf(const void* data) {
  return load<uint32_t>(static_cast<const uint8_t*>(data) - 2 * kWord);
}

bool isAligned(const void* data) { return reinterpret_cast<uintptr_t>(data) % kWord == 0; }

void complain(const GuardCounter& counter, const char* text) {
  if (!counter.quiet) static_cast<void>(std::fputs(text, stderr));
}

// Null for a sound block.
const char* damageOf(const uint8_t* data) {
  // The order matters. Alignment is tested before the header is read, and the guard after the data
  // comes last because the size word says where it is. No block has a size below 4, since empty
  // requests are refused.
  if (!isAligned(data)) return "Invalid memory free, buffer is not long aligned\n";
  if (sizeWordOf(data) < kWord) return "Memory corruption, memory before buffer invalid\n";
  if (load<uint32_t>(data - kWord) != kGuardWord) {
    return "Memory key corrupted, memory before buffer invalid\n";
  }
  if (load<uint32_t>(data + sizeWordOf(data)) != kGuardWord) {
    return "Memory key corrupted, memory after buffer invalid\n";
  }
  return nullptr;
}

// Zeroing is left to the heap, which need not touch fresh pages for it.
void* allocate(size_t size, bool zeroed, GuardCounter* counter) {
  // A request for 0 bytes gets null, not an empty block.
  if (!counter || size == 0 || size > kLargestSize) return nullptr;
  const auto rounded = static_cast<uint32_t>(roundUp(static_cast<int64_t>(size), kWord));
  // A request for 5 bytes is rounded to 8 and takes 16 + 8 + 4 = 28. The rear guard sits at data +
  // 8, so writes to bytes 5 to 7 leave it intact.
  const size_t total = kHeaderBytes + rounded + kWord;
  auto* block = static_cast<uint8_t*>(zeroed ? std::calloc(1, total) : std::malloc(total));
  if (!block) return nullptr;

  uint8_t* data = block + kHeaderBytes;
  store(data - 2 * kWord, rounded);
  store(data - kWord, kGuardWord);
  store(data + rounded, kGuardWord);
  // Only the rounded size is counted, without header and guard. GuardFree subtracts the same
  // stored number, so the two balance.
  counter->current += rounded;
  counter->peak = std::max(counter->peak, counter->current);
  return data;
}

}  // namespace

void* GuardAlloc(size_t size, uint32_t /*flags*/, void* counter) {
  return allocate(size, false, static_cast<GuardCounter*>(counter));
}

void* GuardCalloc(size_t count, size_t size, uint32_t flags, void* counter) {
  const auto bytes = checkedProduct<size_t>(count, size);
  // Unlike GuardAlloc, this refuses nonzero flags. A product too large for size_t is refused as
  // well, instead of wrapping to a small block.
  if (flags != 0 || !bytes) return nullptr;
  return allocate(*bytes, true, static_cast<GuardCounter*>(counter));
}

void* GuardRealloc(void* block, size_t size, uint32_t flags, void* counter) {
  // A new block is made each time, even to shrink. If that fails, or the size is 0, the answer is
  // null and the old block stays valid and owned by the caller.
  void* moved = flags == 0 ? GuardAlloc(size, 0, counter) : nullptr;
  if (!moved || !block) return moved;
  const size_t oldSize = GuardBlockSize(block, static_cast<const GuardCounter*>(counter));
  // The old size is the rounded one: growing from 5 to 20 bytes copies 8, shrinking from 20 to 6
  // copies 6. Bytes beyond the copy are uninitialised.
  std::memcpy(moved, block, std::min(oldSize, size));
  GuardFree(block, 0, counter);
  return moved;
}

void GuardFree(void* block, uint32_t /*flags*/, void* counter) {
  if (!block || !counter) return;
  auto* data = static_cast<uint8_t*>(block);
  GuardCounter& account = *static_cast<GuardCounter*>(counter);
  // A damaged block is reported, but neither released nor taken off the count.
  if (const char* damage = damageOf(data)) return complain(account, damage);
  account.current -= sizeWordOf(data);
  // The heap knows the block by its start, 16 bytes before the data.
  std::free(data - kHeaderBytes);
}

IoResult GuardLockStream(const uint32_t* lockWord) {
  // Only the pointer is tested; the word is neither read nor changed.
  return lockWord ? IoResult::kOk : IoResult::kInternalError;
}

IoResult GuardUnlockStream(const uint32_t* lockWord) { return GuardLockStream(lockWord); }

size_t GuardBlockSize(const void* block, const GuardCounter* counter) {
  if (!counter) return 0;
  // Gives the rounded size, 8 for a request of 5. The guard words are not checked here, so the
  // block has to be a live one from this allocator.
  if (isAligned(block)) return sizeWordOf(block);
  complain(*counter, "Invalid memory, buffer is not long aligned\n");
  return 0;
}

}  // namespace mrc
