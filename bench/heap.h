// The C heap as the benchmarks control and watch it, for the library and its peers alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace mrc::bench {

// Page faults can cost more than decoding, and left to itself malloc spares one workload those that
// it charges to another. A cold heap takes all its pages from the system; a warm one keeps them.
// In glibc's default, as in a host, a block has pages of its own when it is larger than any such
// block freed so far, and the top of the heap goes back to the system once more than twice that
// size is free there.
enum class Heap { kDefault, kCold, kWarm };

// The default holds until another heap is used. A heap that has been warm does not turn cold again.
void useHeap(Heap heap);
// Gives back the pages of small blocks too, which makes a cold heap cold again.
void releaseFreedMemory();

// Runs `write` in a child process, and `read` in this one on what the child wrote. glibc's default
// thresholds follow the largest block freed so far, and the child's blocks leave them as they were.
void apart(const std::function<void(std::FILE*)>& write,
           const std::function<void(std::FILE*)>& read);

// The most bytes that `work` has allocated at one time.
int64_t peakHeapOf(const std::function<void()>& work);

}  // namespace mrc::bench
