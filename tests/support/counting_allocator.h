// An allocator that keeps account of its blocks and can be told to fail.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "base/allocator.h"

namespace mrc::test {

// Uninitialised blocks are filled with a pattern. Freeing a block it does not hold aborts.
class CountingAllocator {
 public:
  CountingAllocator();
  CountingAllocator(const CountingAllocator&) = delete;
  CountingAllocator& operator=(const CountingAllocator&) = delete;

  const Allocator& allocator() const { return allocator_; }
  size_t liveBlocks() const { return live_.size(); }
  size_t largestRequest() const { return largestRequest_; }

  // Lets `successes` further requests through and refuses the next one, once.
  void failAfter(int successes) { untilFailure_ = successes; }
  // Whether that refusal is still to come. Cancels it.
  bool cancelFailure() { return std::exchange(untilFailure_, -1) >= 0; }

 private:
  bool refuses(size_t size);
  void* adopt(void* block);
  void forget(void* block);

  Allocator allocator_;
  std::unordered_set<void*> live_;
  size_t largestRequest_ = 0;
  int untilFailure_ = -1;
};

}  // namespace mrc::test
