// Watches the C heap of the whole program, shared libraries included, and can make it fail.
#pragma once

#include <cstdint>

namespace mrc::test {

// Only one lives at a time. The test itself should not allocate meanwhile.
class HeapWatch {
 public:
  HeapWatch();
  ~HeapWatch();
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;

  // Lets `successes` further requests through and refuses the next one, once.
  void failAfter(int successes);
  // Whether that refusal is still to come. Cancels it.
  bool cancelFailure();

  // Blocks taken less blocks freed, since the watch began.
  int64_t liveBlocks() const;
};

}  // namespace mrc::test
