// A growable array of objects that it owns.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "base/buffer.h"

namespace mrc {

// A call that runs out of memory leaves the array as it was.
template <typename T>
class OwnedPtrArray {
 public:
  explicit OwnedPtrArray(const Allocator& allocator) : elements_(allocator) {}

  // Gives the element's index.
  [[nodiscard]] std::optional<size_t> Add(Owned<T> element) {
    if (!elements_.push(std::move(element))) return std::nullopt;
    return size() - 1;
  }

  // New places are empty, and elements that are cut off are destroyed.
  [[nodiscard]] bool SetSize(size_t count) { return elements_.resize(count); }

  // Leaves every place empty.
  void DeleteElements() {
    for (Owned<T>& element : elements_) element.reset();
  }

  size_t size() const { return elements_.size(); }
  Owned<T>& operator[](size_t index) { return elements_[index]; }
  // Null for an empty place, and beyond the last one.
  T* find(size_t index) const { return index < size() ? elements_[index].get() : nullptr; }

 private:
  Vector<Owned<T>> elements_;
};

}  // namespace mrc
