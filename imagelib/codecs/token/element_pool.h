// A pool of records that come in blocks and never move.
#pragma once

#include <cstddef>
#include <utility>

#include "base/buffer.h"
#include "imagelib/core/ipw_result.h"

namespace mrc {

template <typename T>
struct ElementPool {
  static constexpr size_t kBlockElements = 128;

  explicit ElementPool(const Allocator& source)
      : allocator(&source), blocks(source), free(source) {}

  const Allocator* allocator;
  Vector<Buffer<T>> blocks;
  Vector<T*> free;  // Has room for every element of the pool, so a push cannot fail.
};

template <typename T>
void ip_putPoolElement(ElementPool<T>& pool, T* element) {
  static_cast<void>(pool.free.push(element));
}

template <typename T>
IpwResult ip_createElementBlock(ElementPool<T>& pool) {
  Buffer<T> block;
  if (!block.allocate(*pool.allocator, pool.kBlockElements) ||
      !pool.free.reserve((pool.blocks.size() + 1) * pool.kBlockElements) ||
      !pool.blocks.push(std::move(block))) {
    return IpwResult::kOutOfMemory;
  }
  for (T& element : pool.blocks.back()) ip_putPoolElement(pool, &element);
  return IpwResult::kOk;
}

// The element is not initialised.
template <typename T>
IpwResult ip_getPoolElement(ElementPool<T>& pool, T** element) {
  *element = nullptr;
  if (pool.free.empty()) MRC_TRY(ip_createElementBlock(pool));
  *element = pool.free.back();
  pool.free.truncate(pool.free.size() - 1);
  return IpwResult::kOk;
}

template <typename T>
void ip_destroyElementPool(ElementPool<T>& pool) {
  pool = ElementPool<T>(*pool.allocator);
}

}  // namespace mrc
