// A set of memory procedures, and the owner of one object taken from such a set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace mrc {

// Every layer allocates through one of these. Owners keep its address, so it must stay in place
// for as long as they live. Blocks are aligned as malloc's are.
struct Allocator {
  void* (*alloc)(size_t size, uint32_t flags, void* user) = nullptr;
  void* (*calloc)(size_t count, size_t size, uint32_t flags, void* user) = nullptr;
  void* (*realloc)(void* block, size_t size, uint32_t flags, void* user) = nullptr;
  void (*free)(void* block, uint32_t flags, void* user) = nullptr;
  void* user = nullptr;

  [[nodiscard]] void* allocate(size_t size) const { return alloc(size, 0, user); }
  [[nodiscard]] void* allocateZeroed(size_t size) const { return calloc(1, size, 0, user); }
  [[nodiscard]] void* reallocate(void* block, size_t size) const {
    return realloc(block, size, 0, user);
  }
  void release(void* block) const {
    if (block) free(block, 0, user);
  }

  // Ends an object made by makeOwned that has since left its owner.
  template <typename T>
  void destroy(T* object) const {
    if (object) object->~T();
    release(object);
  }
};

// The C runtime's heap.
inline constexpr Allocator kHeap = {
    [](size_t size, uint32_t, void*) { return std::malloc(size); },
    [](size_t count, size_t size, uint32_t, void*) { return std::calloc(count, size); },
    [](void* block, size_t size, uint32_t, void*) { return std::realloc(block, size); },
    [](void* block, uint32_t, void*) { std::free(block); },
};

struct Deleter {
  const Allocator* allocator = nullptr;

  template <typename T>
  void operator()(T* object) const {
    allocator->destroy(object);
  }
};

template <typename T>
using Owned = std::unique_ptr<T, Deleter>;

// Null when memory runs out.
template <typename T, typename... Args>
[[nodiscard]] Owned<T> makeOwned(const Allocator& allocator, Args&&... args) {
  void* block = allocator.allocateZeroed(sizeof(T));
  return Owned<T>(block ? new (block) T(std::forward<Args>(args)...) : nullptr, {&allocator});
}

}  // namespace mrc
