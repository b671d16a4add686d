// The C heap as the benchmarks control and watch it, for the library and its peers alike.
#pragma once

#include <cstdint>
#include <functional>

namespace mrc::bench {

// From now on freed memory stays in the process, whatever the size of the block...
void keepFreedMemory();
// ...until this gives it back, so that its next user takes a page fault for every page.
void releaseFreedMemory();

// The most bytes that `work` has allocated at one time.
int64_t peakHeapOf(const std::function<void()>& work);

}  // namespace mrc::bench
