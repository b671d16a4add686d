// Hands libFuzzer's inputs to the target that MRC_FUZZ_TARGET names.
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mrc::fuzz::MRC_FUZZ_TARGET({data, size});
  return 0;
}

// Huge images would take up all the search's time, so here they run out of memory. ASAN_OPTIONS can
// raise the limit; libFuzzer itself needs most of this one.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=24";
}
