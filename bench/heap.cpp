// Stands in front of glibc's allocator, for the shared libraries too, and counts its bytes.
#include "bench/heap.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

// Routes malloc, calloc, realloc and free through one counter, which is on only while peakHeapOf
// runs its work. The other functions tune malloc's thresholds, hand back free pages, and run a
// writer in a forked child that is read through a pipe.
bool counting = false;
int64_t inUse = 0;
int64_t peak = 0;

// A null block has a usable size of 0, so free(nullptr) changes nothing.
void* counted(void* block, int sign) {
  if (counting) {
    inUse += sign * static_cast<int64_t>(malloc_usable_size(block));
    peak = std::max(peak, inUse);
  }
  return block;
}

}  // namespace

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) noexcept { return counted(__libc_malloc(size), +1); }
void* calloc(size_t count, size_t size) noexcept { return counted(__libc_calloc(count, size), +1); }
void* realloc(void* block, size_t size) noexcept {
  // The old size comes off first, while the block is still valid: going from 1000 usable bytes to
  // 3000 adds 2000.
  return counted(__libc_realloc(counted(block, -1), size), +1);
}
void free(void* block) noexcept { __libc_free(counted(block, -1)); }

}  // extern "C"

namespace mrc::bench {

void useHeap(Heap heap) {
  if (heap == Heap::kDefault) return;
  constexpr int kLargeBlock = 128 << 10;  // Setting it stops malloc from adapting it.
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  if (heap == Heap::kCold) return;
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

void releaseFreedMemory() { malloc_trim(0); }

void apart(const std::function<void(std::FILE*)>& write,
           const std::function<void(std::FILE*)>& read) {
  std::fflush(stdout);
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("no pipe");
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    std::FILE* to = fdopen(ends[1], "w");
    write(to);
    // Skips the exit handlers inherited from the parent; a failed flush becomes status 1.
    _exit(std::fclose(to) == 0 ? 0 : 1);
  }
  // While this end stayed open, the reader would never see end of file.
  close(ends[1]);
  std::FILE* from = fdopen(ends[0], "r");
  // Reads before waiting, as a child blocked on a full pipe would never exit.
  read(from);
  std::fclose(from);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || status != 0) {
    throw std::runtime_error("the child process failed");
  }
}

int64_t peakHeapOf(const std::function<void()>& work) {
  inUse = peak = 0;
  counting = true;
  work();
  counting = false;
  return peak;
}

}  // namespace mrc::bench
