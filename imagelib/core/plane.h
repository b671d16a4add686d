// PlaneView, which is how kernels see the pixels of one channel, and the pixel layout.
//
// A line is a run of little-endian 32-bit words, each with its leftmost pixel in the most
// significant bits. So 1-bit pixel x is bit 31 - x % 32 of word x / 32, and 8-bit pixel x is byte
// x ^ 3. A set bit is black, and so is gray 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/checked.h"
#include "base/geometry.h"

namespace mrc {

inline constexpr int32_t kWordBits = 32;
inline constexpr int32_t kWordBytes = 4;

// Pixels on each side of a framed raster. A frame is zero unless an operation says otherwise, so
// kernels may read past the image's edge, and a result may overflow into it.
inline constexpr int32_t kFrame = 32;

// Where byte `index` of a line, counted in pixel order, lies in memory.
constexpr ptrdiff_t rasterByte(ptrdiff_t index) { return index ^ 3; }

// The words that `width` pixels occupy.
constexpr int64_t wordsFor(int64_t width, int32_t depth) {
  return ceilDiv(width * depth, kWordBits);
}

// The bits of a line's last word that hold pixels.
constexpr uint32_t lastWordMask(int64_t width, int32_t depth) {
  return highBits(static_cast<int>((width * depth - 1) & (kWordBits - 1)) + 1);
}

// The word that holds pixel `width` - 1 of a line, which has at least one pixel.
inline uint8_t* lastWordOf(void* line, int64_t width, int32_t depth) {
  return static_cast<uint8_t*>(line) + (wordsFor(width, depth) - 1) * kWordBytes;
}

// Zeroes what the last word of a line holds beyond `width` pixels.
inline void clearBeyondWidth(void* line, int64_t width, int32_t depth) {
  if (width <= 0) return;
  uint8_t* last = lastWordOf(line, width, depth);
  store(last, load<uint32_t>(last) & lastWordMask(width, depth));
}

// What the last word of a line holds beyond `width` pixels, to be put back once a kernel that
// writes whole words has filled the line: in a wider destination those are pixels of its own.
class BeyondWidth {
 public:
  BeyondWidth(void* line, int64_t width, int32_t depth)
      : last_(width > 0 ? lastWordOf(line, width, depth) : nullptr),
        inside_(lastWordMask(width, depth)),
        kept_(last_ ? load<uint32_t>(last_) & ~inside_ : 0) {}

  void restore() const {
    if (last_) store(last_, (load<uint32_t>(last_) & inside_) | kept_);
  }

 private:
  uint8_t* last_;
  uint32_t inside_;
  uint32_t kept_;
};

struct PlaneView {
  uint8_t* origin = nullptr;  // Pixel (0, 0). Like the stride, a multiple of kWordBytes.
  ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t frame = 0;  // Pixels around the image that may be addressed too.

  Size size() const { return {width, height}; }
  int32_t wordsPerRow() const { return static_cast<int32_t>(wordsFor(width, depth)); }

  uint8_t* row(ptrdiff_t y) const { return origin + y * stride; }
  uint32_t* words(ptrdiff_t y) const { return reinterpret_cast<uint32_t*>(row(y)); }

  bool hasRows(int32_t first, int32_t count) const {
    return first >= 0 && count >= 0 && count <= height - first;
  }
  // `count` rows from row `first` on.
  PlaneView band(int32_t first, int32_t count) const {
    return {row(first), stride, width, count, depth, frame};
  }

  // Single pixels, unchecked and for code that is not hot. Negative x and y reach the frame.
  uint32_t pixel(ptrdiff_t x, ptrdiff_t y) const {
    return wordOf(x, y) >> shiftOf(x) & lowBits(depth);
  }
  void setPixel(ptrdiff_t x, ptrdiff_t y, uint32_t value) const {
    const uint32_t mask = lowBits(depth) << shiftOf(x);
    wordOf(x, y) = (wordOf(x, y) & ~mask) | (value << shiftOf(x) & mask);
  }

 private:
  uint32_t& wordOf(ptrdiff_t x, ptrdiff_t y) const {
    return words(y)[floorDiv(x * depth, kWordBits)];
  }
  int shiftOf(ptrdiff_t x) const {
    return kWordBits - depth - static_cast<int>((x * depth) & (kWordBits - 1));
  }
};

}  // namespace mrc
