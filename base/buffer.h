// Owned arrays whose allocation can fail: Buffer has a fixed size, Vector grows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "base/allocator.h"
#include "base/checked.h"

namespace mrc {

// What both arrays are: a movable run of elements in one block.
template <typename T>
class OwnedArray {
 public:
  OwnedArray() = default;
  OwnedArray(OwnedArray&& other) noexcept { swap(other); }
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    OwnedArray(std::move(other)).swap(*this);
    return *this;
  }
  ~OwnedArray() {
    destroyLastFirst(data_, data_ + size_);
    if (data_) allocator_->release(data_);
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }
  T& operator[](size_t index) { return span()[index]; }
  const T& operator[](size_t index) const { return span()[index]; }
  T& back() { return span().back(); }
  const T& back() const { return span().back(); }

 protected:
  // Gives an array without a block room for `count` elements. The block is never null, even for 0.
  bool acquire(const Allocator& allocator, uint64_t count, bool zeroed) {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): T may well be a pointer.
    const auto bytes = checkedProduct<ptrdiff_t>(std::max<uint64_t>(count, 1), sizeof(T));
    if (!bytes) return false;
    data_ = static_cast<T*>(zeroed ? allocator.allocateZeroed(*bytes) : allocator.allocate(*bytes));
    allocator_ = &allocator;
    capacity_ = data_ ? count : 0;
    return data_ != nullptr;
  }

  // As a built-in array's elements are. Elements that own memory mostly got it in their order, and
  // a heap takes back most cheaply what it gave out last: a document of thousands of pages closes
  // several times faster so.
  static void destroyLastFirst(T* first, T* last) {
    std::destroy(std::reverse_iterator(last), std::reverse_iterator(first));
  }

  void swap(OwnedArray& other) noexcept {
    std::swap(allocator_, other.allocator_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  const Allocator* allocator_ = nullptr;
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Plain data. Each allocation drops the previous contents; a failed one leaves the buffer empty.
template <typename T>
class Buffer : public OwnedArray<T> {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  // Leaves the elements uninitialised, and keeps the block it has when that is large enough.
  [[nodiscard]] bool allocate(const Allocator& allocator, uint64_t count) {
    const bool fits = this->data_ && this->allocator_ == &allocator && count <= this->capacity_;
    if (fits) this->size_ = count;
    return fits || replace(allocator, count, false);
  }

  [[nodiscard]] bool allocateZeroed(const Allocator& allocator, uint64_t count) {
    return replace(allocator, count, true);
  }

  // Hands the block to the caller, who frees it through the same allocator.
  [[nodiscard]] T* release() {
    this->size_ = this->capacity_ = 0;
    return std::exchange(this->data_, nullptr);
  }

 private:
  bool replace(const Allocator& allocator, uint64_t count, bool zeroed) {
    *this = {};
    if (!this->acquire(allocator, count, zeroed)) return false;
    this->size_ = count;
    return true;
  }
};

// Any movable type. A failed call leaves the vector as it was.
template <typename T>
class Vector : public OwnedArray<T> {
 public:
  explicit Vector(const Allocator& allocator) { this->allocator_ = &allocator; }
  Vector(Vector&& other) noexcept : Vector(*other.allocator_) { this->swap(other); }
  Vector& operator=(Vector&& other) noexcept {
    Vector(std::move(other)).swap(*this);
    return *this;
  }

  // Grows at least by doubling, so that reserving a little more each time stays linear.
  [[nodiscard]] bool reserve(uint64_t count) {
    if (count <= this->capacity_) return true;
    Vector larger(*this->allocator_);
    const uint64_t capacity = std::max<uint64_t>(count, 2 * this->capacity_);
    if (!larger.acquire(*this->allocator_, capacity, false)) return false;
    std::uninitialized_move_n(this->data_, this->size_, larger.data_);
    larger.size_ = this->size_;
    this->swap(larger);
    return true;
  }

  [[nodiscard]] bool push(T value) {
    if (!reserve(this->size_ + 1)) return false;
    std::construct_at(this->data_ + this->size_++, std::move(value));
    return true;
  }

  // New elements are value-initialised.
  [[nodiscard]] bool resize(uint64_t count) {
    if (!reserve(count)) return false;
    truncate(count);
    std::uninitialized_value_construct(this->end(), this->data_ + count);
    this->size_ = count;
    return true;
  }

  void truncate(size_t count) {
    if (count >= this->size_) return;
    this->destroyLastFirst(this->data_ + count, this->end());
    this->size_ = count;
  }
  void clear() { truncate(0); }
};

}  // namespace mrc
