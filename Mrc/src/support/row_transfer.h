// Moving single rows between a caller's bytes and a raster's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "imagelib/core/ops_services.h"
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

// How a caller's row differs from a raster's line, in either direction.
struct RowTransfer {
  bool invert = false;
  bool swapWords = false;  // For a row that is not in pixel order, but in raster order already.
  // From an exported colour row to the next row that the caller's buffer receives, or 0.
  ptrdiff_t nextRow = 0;
};

// Stores `row` as line `y` of one plane, or its 24-bit pixels as that line of three planes, their
// first byte going to the last plane. A plane takes the whole words that `row` holds and three
// need a full row. Whatever lies beyond the width is dropped.
void importRow(Bytes row, std::span<const PlaneView> planes, int32_t y, RowTransfer how);

// The other way: `width` pixels of a line of `depth` bits, or of three lines of 8 bits as 24-bit
// pixels whose first byte comes from the last line, into `row`, padded to whole words. The padding
// is 0 before any inversion, whatever follows the pixels in the line. A width of 0 writes nothing.
void exportPlaneRow(const uint8_t* line, int32_t width, int32_t depth, uint8_t* row,
                    RowTransfer how);
void exportColorRow(const ChannelRows& lines, int32_t width, uint8_t* row, RowTransfer how);
// Only the pixels of a colour row, into a row that may lack room for their padding; the rest of
// `row` is zeroed. Fetches ahead as exportColorRow does.
void exportColorPixels(const ChannelRows& lines, int32_t width, MutableBytes row,
                       ptrdiff_t nextRow);

}  // namespace mrc
