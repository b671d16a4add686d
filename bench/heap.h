// The C heap as the benchmarks control and watch it, for the library and its peers alike.
#pragma once

#include <cstdint>
#include <functional>

namespace mrc::bench {

// Page faults can cost more than decoding, and left to itself malloc spares one workload those that
// it charges to another. A cold heap takes all its pages from the system; a warm one keeps them.
enum class Heap { kCold, kWarm };

// A heap that has been warm does not turn cold again.
void useHeap(Heap heap);
// Gives back the pages of small blocks too, which makes a cold heap cold again.
void releaseFreedMemory();

// The most bytes that `work` has allocated at one time.
int64_t peakHeapOf(const std::function<void()>& work);

}  // namespace mrc::bench
