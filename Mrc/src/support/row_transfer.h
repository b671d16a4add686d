// Moving single rows between a caller's bytes and a raster's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "imagelib/core/plane.h"

namespace mrc {

// Reverses the bytes of each 32-bit word, and those of a shorter tail.
void SwapBytesInWords(MutableBytes bytes);

// The swapping ones round `count` up to whole words.
void SwapRowWordBytes(uint8_t* row, size_t count);
void InvertRowBytes(uint8_t* row, size_t count);
void SwapAndInvertRowBytes(uint8_t* row, size_t count);
// Runs whichever of the three applies, if any.
void postProcessRow(uint8_t* row, size_t count, bool swapWords, bool invert);

struct RowImport {
  bool invert = false;
  bool swapWords = false;  // For a row that is not in pixel order, but in raster order already.
};

// Stores `row` as line `y` of one plane, or its 24-bit pixels as that line of three planes, their
// first byte going to the last plane. A plane takes the whole words that `row` holds and three
// need a full row. Whatever lies beyond the width is dropped.
void importRow(Bytes row, std::span<const PlaneView> planes, int32_t y, RowImport how);

}  // namespace mrc
