// Colour conversion in Q15, a piece of a row at a time.
#include "imagelib/codecs/wavelet/ycc.h"

#include <algorithm>
#include <array>

#include "imagelib/core/pcconv.h"

namespace mrc::wavelet {
namespace {

constexpr int32_t kPiece = 1024;  // Pixels; a multiple of a word.

// The chroma factors of ITU-R BT.601 (1.402, 0.34414, 0.71414 and 1.772) in Q15, truncated.
constexpr int32_t kRedFromCr = 45940;
constexpr int32_t kGreenFromCb = -11276;
constexpr int32_t kGreenFromCr = -23400;
constexpr int32_t kBlueFromCb = 58064;

// What the chroma adds to the luminance of each pixel of a piece, for one channel.
using Offsets = std::array<int16_t, kPiece>;

constexpr int16_t clampTo(int16_t value, int16_t low, int16_t high) {
  return std::min(std::max(value, low), high);
}

void computeOffsets(const int16_t* cb, const int16_t* cr, int32_t samples,
                    std::array<Offsets, kColorChannels>& offsets) {
  const auto centered = [](int16_t value) {
    return static_cast<int16_t>(clampTo(value, 0, 255) - 128);
  };
  for (ptrdiff_t i = 0; i < samples; ++i) {
    const int16_t blue = centered(cb[i]);
    const int16_t red = centered(cr[i]);
    const auto set = [&](Offsets& channel, int32_t q15) {
      channel[2 * i] = channel[2 * i + 1] = static_cast<int16_t>((q15 + (1 << 14)) >> 15);
    };
    set(offsets[0], kRedFromCr * red);
    set(offsets[1], kGreenFromCb * blue + kGreenFromCr * red);
    set(offsets[2], kBlueFromCb * blue);
  }
}

// Writes exactly `count` pixels.
void storePixels(const int16_t* luma, const Offsets& offsets, int32_t count, uint8_t* row) {
  constexpr int16_t kBeyondAnyOffset = 512;  // Keeps the sum within 16 bits.
  std::array<uint8_t, kPiece> pixels;
  for (ptrdiff_t x = 0; x < count; ++x) {
    const int16_t y = clampTo(luma[x], -kBeyondAnyOffset, kBeyondAnyOffset);
    pixels[x] = static_cast<uint8_t>(clampTo(static_cast<int16_t>(y + offsets[x]), 0, 255));
  }
  copyBytesToLine(pixels.data(), count, row);
}

}  // namespace

void ip_wdYccToRgb(std::span<const CoefficientPlane> components, int32_t firstRow,
                   std::span<const PlaneView> channels) {
  const CoefficientPlane& luma = components[0];
  const int32_t width = std::min(luma.size.width, channels[0].width);
  const int32_t endRow = firstRow + std::min(luma.size.height - firstRow, channels[0].height);
  std::array<Offsets, kColorChannels> offsets = {};
  for (int32_t x = 0; x < width; x += kPiece) {
    const int32_t count = std::min(kPiece, width - x);
    for (int32_t y = firstRow; y < endRow; ++y) {
      if (components.size() > 1 && (y == firstRow || y % 2 == 0)) {
        const auto chroma = [&](const CoefficientPlane& plane) {
          return plane.row(std::min(y / 2, plane.size.height - 1)) + x / 2;
        };
        computeOffsets(chroma(components[1]), chroma(components[2]), lowHalf(count), offsets);
      }
      for (size_t c = 0; c < channels.size(); ++c) {
        storePixels(luma.row(y) + x, offsets[c], count, channels[c].row(y - firstRow) + x);
      }
    }
  }
}

}  // namespace mrc::wavelet
