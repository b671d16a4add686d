// Reading and writing a raster line pixel by pixel, at a depth known when compiling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/core/plane.h"

namespace mrc {

template <int32_t depth>
uint32_t pixelAt(const uint8_t* line, size_t x) {
  constexpr size_t kPerByte = 8 / depth;
  return line[rasterByte(x / kPerByte)] >> (kPerByte - 1 - x % kPerByte) * depth & lowBits(depth);
}

// Writes the words that hold `width` pixels valueAt(x), with zeros beyond the width.
template <int32_t depth, typename ValueAt>
void packLine(uint8_t* line, size_t width, ValueAt valueAt) {
  constexpr size_t kPerWord = kWordBits / depth;
  const auto packWord = [&](size_t word, size_t pixels) {
    uint32_t bits = 0;
    for (size_t i = 0; i < pixels; ++i) {
      bits |= valueAt(word * kPerWord + i) << (kPerWord - 1 - i) * depth;
    }
    store(line + word * kWordBytes, bits);
  };
  for (size_t word = 0; word < width / kPerWord; ++word) packWord(word, kPerWord);
  if (width % kPerWord != 0) packWord(width / kPerWord, width % kPerWord);
}

}  // namespace mrc
