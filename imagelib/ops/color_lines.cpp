// The line kernels of colour to gray and of palette look-up.
#include <algorithm>

#include "imagelib/ops/color.h"
#include "imagelib/ops/line_pixels.h"

namespace mrc {
namespace {

// floor(value x thousandths / 1000), as the high half of a 16-bit product, which vectorises.
template <uint32_t thousandths>
constexpr uint16_t share(uint16_t value) {
  // The factor is rounded to the nearest 65536th, so 299 thousandths give 19595. A value of 200
  // then makes 200 x 19595 = 3919000, whose high half is 59, the floor of 59.8.
  constexpr uint16_t kFactor = (thousandths * 65536 + 500) / 1000;
  // Two uint16_t operands would be promoted to int, which a large product overflows. The unsigned
  // operand prevents that.
  return value * uint32_t{kFactor} >> 16;
}

template <uint32_t thousandths>
constexpr bool shareIsExact() {
  for (uint16_t value = 0; value < 256; ++value) {
    if (share<thousandths>(value) != value * thousandths / 1000) return false;
  }
  return true;
}
// The factor for 299 is rounded down, so the equality has to be proved for the range in use. It
// does not hold for larger values: share<299>(1000) gives 298.
static_assert(shareIsExact<299>() && shareIsExact<587>() && shareIsExact<114>());

// For 8-bit values the product fits in 32 bits. Rounding the shares one by one keeps white at 64 +
// 175 + 16 = 255 with the luminance weights.
constexpr uint32_t roundedShare(uint32_t value, uint32_t millionths) {
  return (value * millionths + 500'000) / 1'000'000;
}

// All four lines have one layout, so the order of the pixels within a word does not matter.
template <typename Mix>
void mixLine(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* gray,
             int32_t width, Mix mix) {
  // The loop runs on to the end of the last word, so the three sources must be readable that far.
  const ptrdiff_t bytes = roundUp(width, kWordBytes);
  for (ptrdiff_t i = 0; i < bytes; ++i) gray[i] = mix(red[i], green[i], blue[i]);
  clearBeyondWidth(gray, width, 8);
}

template <typename IndexAt>
void lookUpLine(IndexAt indexAt, const IndexColors& colors, ChannelRows out, int32_t width) {
  // Pixels are placed by number here, since 4-bit indices are not laid out like the 8-bit
  // channels.
  const auto put = [out](ptrdiff_t x, CmapEntry color) {
    out[0][rasterByte(x)] = color.red;
    out[1][rasterByte(x)] = color.green;
    out[2][rasterByte(x)] = color.blue;
  };
  for (ptrdiff_t x = 0; x < width; ++x) put(x, colors[indexAt(x)]);
  for (uint8_t* line : out) clearBeyondWidth(line, width, 8);
}

}  // namespace

// The three shares are truncated before they are added, so white comes out as 76 + 149 + 29 = 254.
void ip_colorToGrayLine(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                        uint8_t* gray, int32_t width) {
  mixLine(red, green, blue, gray, width, [](uint8_t r, uint8_t g, uint8_t b) {
    return share<299>(r) + share<587>(g) + share<114>(b);
  });
}

void ip_colorToLuminanceLine(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                             uint8_t* gray, int32_t width) {
  // The Y row of the matrix from RGB to XYZ in colorimetry/color_spaces.cpp, in millionths.
  mixLine(red, green, blue, gray, width, [](uint8_t r, uint8_t g, uint8_t b) {
    return roundedShare(r, 252'939) + roundedShare(g, 684'458) + roundedShare(b, 62'603);
  });
}

void ip_colorToGrayFastLine(const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                            uint8_t* gray, int32_t width) {
  // The weights are 1/4, 5/8 and 1/8, truncated term by term: white becomes 63 + 127 + 31 + 31 =
  // 252.
  mixLine(red, green, blue, gray, width,
          [](uint8_t r, uint8_t g, uint8_t b) { return r / 4 + g / 2 + g / 8 + b / 8; });
}

IndexColors indexColorsOf(std::span<const CmapEntry> entries) {
  IndexColors colors = {};
  // Surplus entries are dropped. After a short palette the rest of the table keeps its initial
  // value, so a higher index still finds a defined colour.
  std::copy_n(entries.begin(), std::min(entries.size(), colors.size()), colors.begin());
  return colors;
}

void ip_paletteToColorLine(const uint8_t* indices, int32_t depth, int32_t x,
                           const IndexColors& colors, const ChannelRows& out, int32_t width) {
  // Any depth other than 8 is read as 4. Choosing here keeps the test out of the pixel loop.
  if (depth == 8) {
    lookUpLine([=](ptrdiff_t i) { return pixelAt<8>(indices, x + i); }, colors, out, width);
  } else {
    lookUpLine([=](ptrdiff_t i) { return pixelAt<4>(indices, x + i); }, colors, out, width);
  }
}

}  // namespace mrc
