// Hands libFuzzer's inputs to the target that MRC_FUZZ_TARGET names.
#include <algorithm>
#include <random>

#include "fuzz/targets.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  mrc::fuzz::MRC_FUZZ_TARGET({data, size});
  return 0;
}

// Many of libFuzzer's own mutations move bytes, which spoils every offset behind them, and few hit
// the settings. So most here change one field in place: anywhere, or near the end.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  std::minstd_rand random(seed);
  const size_t bytes = 1 << random() % 3;
  if (size < bytes || random() % 3 == 0) return LLVMFuzzerMutate(data, size, maxSize);

  const size_t reach = random() % 4 ? size : std::min(size, sizeof(mrc::fuzz::ReaderSettings));
  uint8_t* field = data + size - bytes - random() % (reach - bytes + 1);
  if (random() % 2) {
    LLVMFuzzerMutate(field, bytes, bytes);
    return size;
  }
  // Limits and overflows lie beside the powers of two.
  const auto value = static_cast<uint32_t>((1ULL << random() % (8 * bytes + 1)) + random() % 3 - 1);
  std::memcpy(field, &value, bytes);
  if (random() % 2) std::reverse(field, field + bytes);
  return size;
}

// Huge images would take up all the search's time, so here they run out of memory. ASAN_OPTIONS can
// raise the limit; libFuzzer itself needs most of this one.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=24";
}
