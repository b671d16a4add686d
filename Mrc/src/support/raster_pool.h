// Raster memory that a context keeps from one page to the next.
//
// A page's planes are large and freed together. In glibc's default settings that often leaves
// more than twice the mmap threshold free at the top of the heap, which is then given back to the
// system, and every page of the next image faults in afresh: that can cost more than decoding it.
// A block kept here is used again for a raster of about its size instead, unless most of its pages
// were never written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/allocator.h"

namespace mrc {

class RasterPool {
 public:
  // Smaller blocks come and go as the heap likes, but count towards the most in use at once: the
  // next page's may be what the kept blocks would crowd.
  static constexpr size_t kLargeBlock = 64 << 10;
  // A colour page of three layers has ten large blocks out at once: seven planes and a band.
  static constexpr int32_t kKeptBlocks = 16;

  // Takes its memory from `source`, which must outlive it.
  explicit RasterPool(const Allocator& source);
  RasterPool(const RasterPool&) = delete;
  RasterPool& operator=(const RasterPool&) = delete;
  // Every raster must be gone. Gives the kept blocks back.
  ~RasterPool();

  // Procedures over this pool, for a state's pixel set.
  const Allocator& allocator() const { return allocator_; }

  [[nodiscard]] void* allocate(size_t size, bool zeroed);
  [[nodiscard]] void* reallocate(void* block, size_t size);
  void release(void* block);

  // Large blocks kept, and blocks of any size handed out, in bytes.
  size_t keptBytes() const { return keptBytes_; }
  size_t bytesInUse() const { return inUse_; }

 private:
  struct Kept {
    uint8_t* base = nullptr;
    size_t capacity = 0;
  };

  uint8_t* takeKept(size_t size);
  void keep(uint8_t* base, size_t capacity);
  void dropSmallest();
  // So that the large blocks kept and in use never exceed the most that were in use at once.
  void makeRoom(size_t growth);
  void charge(size_t capacity);
  void giveBack(uint8_t* base, size_t capacity);
  // A large block that goes back to the source unwritten held hardly any memory, and no later
  // page may keep as much as it claimed: the most in use at once no longer counts it. A cleared
  // request of about its size is most likely the same blank plane claimed again, as by a flat
  // layer stored without data on every page, and makes no room for itself until it goes back
  // written.
  void forget(size_t capacity);

  const Allocator& source_;
  Allocator allocator_;
  std::array<Kept, kKeptBlocks> kept_ = {};
  int32_t keptCount_ = 0;
  size_t keptBytes_ = 0;
  size_t inUse_ = 0;
  size_t peak_ = 0;
  size_t unwritten_ = 0;  // The capacity of the last large block that went back unwritten.
};

}  // namespace mrc
