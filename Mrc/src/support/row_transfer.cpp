// Rows between a caller's bytes and a raster's words, and the byte-order steps of both directions.
#include "Mrc/src/support/row_transfer.h"

#include <algorithm>
#include <array>

#include "Mrc/src/support/api_context.h"
#include "imagelib/core/pcconv.h"

namespace mrc {
namespace {

constexpr int32_t kColorPixelBytes = kColorChannels;
constexpr int32_t kColorPixelBits = 24;

// Copies whole words only, and no more than the line has: a row of 10 bytes supplies 2 words, and
// its last 2 bytes are ignored. Words of the line that the row does not reach are not filled from
// it.
void importPlaneRow(Bytes row, const PlaneView& plane, int32_t y, RowTransfer how) {
  // Saturating keeps a very long row from becoming a negative count before the minimum is taken.
  const int32_t words = std::min(saturate<int32_t>(row.size() / kWordBytes), plane.wordsPerRow());
  const size_t bytes = static_cast<size_t>(words) * kWordBytes;
  if (how.swapWords) {  // Undoes the converter's own swap, so neither is made.
    std::copy_n(row.data(), bytes, plane.row(y));
    if (how.invert) InvertRowBytes(plane.row(y), bytes);
  } else {
    ip_selectSwapLineFunc(how.invert)(row.data(), plane.row(y), words);
  }
  // Has to come last, because inverting turns zero padding into ones.
  clearBeyondWidth(plane.row(y), plane.width, plane.depth);
}

// Reads three bytes for each pixel of the first plane's width without looking at the row's size,
// so the caller must have checked that, as PutImageRows does with the stride.
void importColorRow(Bytes row, std::span<const PlaneView> planes, int32_t y, RowTransfer how) {
  ip_pixels24ToPlanes(row.data(), {planes[0].row(y), planes[1].row(y), planes[2].row(y)},
                      planes[0].width);
  for (const PlaneView& plane : planes) {
    // Swapping moves bytes across a whole word, so a width of 5 is processed as 8 bytes. What that
    // brings in beyond the width is cleared next.
    postProcessRow(plane.row(y), roundUp(plane.width, kWordBytes), how.swapWords, how.invert);
    clearBeyondWidth(plane.row(y), plane.width, plane.depth);
  }
}

}  // namespace

// For 10 bytes, the first 8 are swapped as two words and the last 2 are reversed on their own.
// Passing only whole words on matters, since SwapRowWordBytes would otherwise round up past the
// end of the span.
void SwapBytesInWords(MutableBytes bytes) {
  const size_t whole = bytes.size() / kWordBytes * kWordBytes;
  SwapRowWordBytes(bytes.data(), whole);
  std::reverse(bytes.data() + whole, bytes.data() + bytes.size());
}

// Works in place. A count of 5 becomes 2 words, so the buffer must have all 8 bytes.
void SwapRowWordBytes(uint8_t* row, size_t count) {
  const auto words = static_cast<int32_t>((count + kWordBytes - 1) / kWordBytes);
  ip_selectSwapLineFunc(false)(row, row, words);
}

void InvertRowBytes(uint8_t* row, size_t count) {
  for (uint8_t& byte : MutableBytes(row, count)) byte = ~byte;
}

// Only the swap rounds up: with a count of 5 it covers 8 bytes and the inversion covers the first
// 5. The callers in this file pass whole words, where both cover the same bytes.
void SwapAndInvertRowBytes(uint8_t* row, size_t count) {
  SwapRowWordBytes(row, count);
  InvertRowBytes(row, count);
}

void postProcessRow(uint8_t* row, size_t count, bool swapWords, bool invert) {
  if (swapWords) return (invert ? SwapAndInvertRowBytes : SwapRowWordBytes)(row, count);
  if (invert) InvertRowBytes(row, count);
}

// Anything but a single plane is taken as three, so a span of another size must not be passed.
void importRow(Bytes row, std::span<const PlaneView> planes, int32_t y, RowTransfer how) {
  if (planes.size() == 1) return importPlaneRow(row, planes[0], y, how);
  importColorRow(row, planes, y, how);
}

void exportPlaneRow(const uint8_t* line, int32_t width, int32_t depth, uint8_t* row,
                    RowTransfer how) {
  // Without a last word, the offset computed below would wrap around.
  if (width <= 0) return;
  const size_t bytes = wordsFor(width, depth) * kWordBytes;
  const size_t lastWord = bytes - kWordBytes;
  // The last word is masked in a copy because the line is read-only and may hold anything beyond
  // its width. With 10 pixels of 8 bits, the row takes 12 bytes and the mask keeps the first 2
  // pixels of the third word.
  const uint32_t tail = load<uint32_t>(line + lastWord) & lastWordMask(width, depth);
  const LineConverter convert = ip_selectSwapLineFunc(how.invert);
  convert(line, row, static_cast<int32_t>(lastWord / kWordBytes));
  convert(reinterpret_cast<const uint8_t*>(&tail), row + lastWord, 1);
  // The converter has already swapped, so a second swap brings back raster order. It has also
  // inverted, hence the false.
  postProcessRow(row, bytes, how.swapWords, false);
}

void exportColorRow(const ChannelRows& lines, int32_t width, uint8_t* row, RowTransfer how) {
  if (width <= 0) return;
  const size_t bytes = wordsFor(width, kColorPixelBits) * kWordBytes;
  // Must precede the pixels, which then overwrite their part of this word. Five pixels fill 15 of
  // 16 bytes, and the last one stays 0.
  store<uint32_t>(row + bytes - kWordBytes, 0);
  ip_planesToPixels24Ahead(row, lines, width, how.nextRow);
  postProcessRow(row, bytes, how.swapWords, how.invert);
}

// The row must hold at least three bytes per pixel, or the fill would start beyond its end.
void exportColorPixels(const ChannelRows& lines, int32_t width, MutableBytes row,
                       ptrdiff_t nextRow) {
  ip_planesToPixels24Ahead(row.data(), lines, width, nextRow);
  std::fill(row.begin() + ptrdiff_t{width} * kColorPixelBytes, row.end(), 0);
}

QK_RESULT ApiContext::PutImageRows(const SourceRows& rows, int32_t firstRow, PIXR* raster,
                                   uint32_t flags) {
  if (!rows.data || !raster || rows.count <= 0 || firstRow < 0) return QK_RESULT::kBadParam;
  const PixrShape shape = shapeOf(*raster);
  const bool color = shape.channels == kColorChannels;
  // Subtracting avoids the overflow that firstRow + count could cause. With a height of 100 and a
  // first row of 90, 10 rows pass and 11 are refused.
  if (rows.count > shape.height - firstRow) return QK_RESULT::kBadParam;
  // Dividing the stride avoids an overflowing product: a width of 5 needs a stride of 15, and 14
  // gives only 4 pixels. A single plane needs no such test, since importPlaneRow stops at the
  // row's end.
  if (color && rows.stride / kColorPixelBytes < static_cast<size_t>(shape.width)) {
    return QK_RESULT::kBadParam;
  }

  std::array<PlaneView, kColorChannels> views;
  const std::span planes(views.data(), color ? kColorChannels : 1);
  for (int32_t c = 0; c < std::ssize(planes); ++c) planes[c] = viewOf(*raster, c);
  // importRow sends a pixel's first byte to the last plane, so exchanging the outer planes sends
  // it to the first. With one plane, front and back are the same element and nothing changes.
  if (!(flags & kPutBgr)) std::swap(planes.front(), planes.back());

  const RowTransfer how = {.invert = (flags & kPutInverted) && !color,
                           .swapWords = !(flags & kPutByteStream)};
  for (int32_t i = 0; i < rows.count; ++i) {
    const int32_t y = flags & kPutBottomUp ? shape.height - 1 - firstRow - i : firstRow + i;
    importRow({rows.data + i * rows.stride, rows.stride}, planes, y, how);
  }
  return QK_RESULT::kOk;
}

}  // namespace mrc
