// The row converters of the JPEG modes.
#include "imagelib/codecs/jpeg/strip_rows.h"

#include <algorithm>

#include "imagelib/core/pcconv.h"

namespace mrc {
namespace {

// Sample c of pixel x lies at 3x + c, so the middle channel of pixel 2 comes from byte 7.
void splitColorBytes(const uint8_t* pixels, int32_t width, std::span<const PlaneView> planes,
                     int32_t y) {
  for (int c = 0; c < kColorChannels; ++c) {
    uint8_t* row = planes[c].row(y);
    for (int32_t x = 0; x < width; ++x) row[x] = pixels[kColorChannels * x + c];
  }
}

// Keeps the top four bits of each sample, the left pixel in the high half: 0xAB and 0xCD become
// 0xAC.
void storeGray4(const uint8_t* gray, int32_t width, uint8_t* row, bool inWords) {
  const auto byteAt = [=](int32_t x) -> uint8_t& {
    return row[inWords ? rasterByte(x / 2) : x / 2];
  };
  int32_t x = 0;
  for (; x + 1 < width; x += 2) byteAt(x) = (gray[x] & 0xF0) | gray[x + 1] >> 4;
  // An odd last pixel shares its byte with a neighbour beyond the width, whose half is kept.
  if (x < width) byteAt(x) = (gray[x] & 0xF0) | (byteAt(x) & 0x0F);
}

// From the word that holds pixel `width` on.
void clearRest(const PlaneView& plane, int32_t y, int32_t width) {
  // At 8 bits a width of 5 starts at word 1, which also holds pixel 4.
  std::fill(plane.words(y) + width * plane.depth / kWordBits, plane.words(y) + plane.wordsPerRow(),
            0);
}

}  // namespace

void convertJpegRow(JpegMode mode, const uint8_t* samples, int32_t width, int32_t components,
                    std::span<const PlaneView> planes, int32_t y) {
  if (mode == JpegMode::kColor || mode == JpegMode::kGray || mode == JpegMode::kGray4) {
    // Clearing must come before the conversion, because the first word cleared may hold pixels of
    // the row itself.
    for (const PlaneView& plane : planes) clearRest(plane, y, width);
  }
  uint8_t* row = planes[0].row(y);
  switch (mode) {
    case JpegMode::kColorBytes: return splitColorBytes(samples, width, planes, y);
    case JpegMode::kColor:  // The kernel takes a pixel's first byte for its last channel.
      return ip_pixels24ToPlanes(samples, {planes[2].row(y), planes[1].row(y), row}, width);
    case JpegMode::kGray: return copyBytesToLine(samples, width, row);
    case JpegMode::kGray4Bytes:
    case JpegMode::kGray4: return storeGray4(samples, width, row, mode == JpegMode::kGray4);
    case JpegMode::kGrayBytes: std::copy_n(samples, width, row); return;
    default: std::copy_n(samples, width * components, row);
  }
}

}  // namespace mrc
