// Bringing decoded rows from a file's conventions to the library's: polarity, layout and colour.
#pragma once

#include <array>
#include <cstdint>

#include "iolayer/src/tfx/lab.h"
#include "iolayer/src/tfx/model.h"
#include "iolayer/src/tiff/decoders.h"

namespace mrc {

// The steps of tfxPostProcessPixr, in the order in which it takes them. Interleaved samples are
// one stream of pixels that fills the rows of one channel after another.
using PostProcessing = uint32_t;

inline constexpr PostProcessing kInvert = 0x0001;
inline constexpr PostProcessing kDeinterleave = 0x0020;
inline constexpr PostProcessing kToCieLab = 0x1000;  // At most one of these seven.
inline constexpr PostProcessing kToIccLab = 0x2000;
inline constexpr PostProcessing kToItuLab = 0x3000;
inline constexpr PostProcessing kFromCieLab = 0x4000;
inline constexpr PostProcessing kFromIccLab = 0x5000;
inline constexpr PostProcessing kFromItuLab = 0x6000;
inline constexpr PostProcessing kFromYCbCr = 0x7000;
inline constexpr PostProcessing kInterleave = 0x0010;
inline constexpr PostProcessing kSwapWords = 0x0200;
// Swaps the words right after the first step that changes the layout, or else at the end.
inline constexpr PostProcessing kStreamOrder = 0x0100;

IoResult tfxPostProcessPixr(const TfxImage& image, const tiff::Band& band, PostProcessing steps);

// Covers the whole words that hold `bytes` bytes.
void tfxSwapWords32(uint8_t* row, int32_t bytes);
void tfxReverseBitOrder(MutableBytes data);
// From rows of bytes in pixel order, `stride` apart and padded to whole words.
void tfxPackRowBytes(const uint8_t* source, int32_t stride, const PlaneView& destination);

// Calls convert(first, second, third) with the 8-bit samples of each pixel, which it replaces.
template <typename Convert>
void convertPixels(const ColorPlanes& planes, Convert convert) {
  const auto [width, height] = planes[0].size();
  for (int32_t y = 0; y < height; ++y) {
    const std::array rows = {planes[0].row(y), planes[1].row(y), planes[2].row(y)};
    for (int32_t x = 0; x < width; ++x) {
      const ptrdiff_t at = rasterByte(x);
      const Rgb result = convert(rows[0][at], rows[1][at], rows[2][at]);
      for (size_t c = 0; c < rows.size(); ++c) rows[c][at] = result[c];
    }
  }
}

// 8-bit rows in place, in fixed point. A Decode range that runs backwards is kInvalidParameter.
enum class LabVariant { kCie = 1, kIcc = 2, kItu = 3 };

IoResult tfxLabToRgbPixr(const tiff::Band& band, LabVariant variant, LabDecode decode);
IoResult tfxRgbToLabPixr(const tiff::Band& band, LabVariant variant, LabDecode decode);
IoResult tfxLabToRgbChannels(const ColorPlanes& planes, LabVariant variant, LabDecode decode);
IoResult tfxRgbToLabChannels(const ColorPlanes& planes, LabVariant variant, LabDecode decode);
// Between L* over the Decode range and over 0 to 100.
IoResult tfxDecodeLabL(const PlaneView& plane, LabDecode decode);
IoResult tfxEncodeLabL(const PlaneView& plane, LabDecode decode);

// With the image's YCbCrCoefficients and ReferenceBlackWhite; kCorrupt for values that divide by 0.
IoResult tfxYCbCrToRgbChannels(const ColorPlanes& planes, const TfxTagSet& tags);

// Values have 14 fractional bits. Each table is built on first use.
using LabCompandTable = std::array<int32_t, 4097>;

struct LabInverseTables {
  std::array<int32_t, 1025> inverse;
  std::array<uint8_t, 1024> gamma;
};

const LabCompandTable& tfxGetLabCompandTable();
const LabInverseTables& tfxGetLabInverseTables();

}  // namespace mrc
