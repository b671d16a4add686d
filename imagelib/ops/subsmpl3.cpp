// Subsampling by a power of two, and the two-thirds filter.
#include <algorithm>
#include <bit>

#include "imagelib/core/destination.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/column_map.h"
#include "imagelib/ops/left_out.h"
#include "imagelib/ops/line_pixels.h"
#include "imagelib/ops/subsample.h"

namespace mrc {
namespace {

using enum IpwResult;

// Tested twice in w_subsample, on the source and on a raster already in the slot. Depth 1 passes
// here and is refused later for kTwoThirds alone.
constexpr uint32_t kDepths = kDepth1 | kGrayDepths;
constexpr uint32_t kLargestFactor = 32;

template <typename T>
T reduced(T value, int32_t factor) {
  // kTwoThirds is 1, so it needs its own branch or it would divide by one. Doubling in 64 bits
  // cannot overflow an int32_t value. A width of 10 becomes 20 / 3 = 6 at two thirds, and 10 / 4 =
  // 2 at factor 4.
  return static_cast<T>(factor == kTwoThirds ? int64_t{value} * 2 / 3 : value / factor);
}

// The part of the destination that receives pixels.
PlaneView targetOf(const PlaneView& source, int32_t factor, PlaneView out) {
  // The smaller size wins on each axis, so the loops that follow stay inside both rasters. What a
  // larger destination has beyond the reduced size gets no pixels from here.
  out.width = std::min(out.width, reduced(source.width, factor));
  out.height = std::min(out.height, reduced(source.height, factor));
  return out;
}

// One mapping serves columns and rows: output n reads source n * factor. A source 10 wide at
// factor 4 gives outputs 0 and 1 from columns 0 and 4. Columns 8 and 9 make no whole block and are
// dropped.
IpwResult keepCorners(const IPWState& state, const PlaneView& source, int32_t factor,
                      const PlaneView& out) {
  // A source narrower or lower than the factor reduces to nothing, which counts as success.
  if (boxOf(out.size()).empty()) return kOk;
  const auto corner = [factor](int32_t index) { return index * factor; };
  ColumnMap columns;
  // The column positions are worked out once and serve each row. A failure here returns before a
  // pixel is written.
  MRC_TRY(columns.build(state.records(), source, out.width, corner));
  if (out.depth != 8) {
    columns.mapRows(source, corner, out);
    return kOk;
  }
  // 8-bit pixels are placed one by one where a line ends, so a wider destination keeps the rest
  // of that word; at lower depths the word is written whole.
  for (int32_t y = 0; y < out.height; ++y) columns.makeRowWithin(source, corner, out, y);
  return kOk;
}

// Output pixels 2n and 2n + 1 stand for the outer pixels of the source's triple n.
constexpr size_t outerOf(size_t index) { return index / 2 * 3 + index % 2 * 2; }
// Both outputs of a triple share its middle: 4 and 5 give 7, while outerOf gives 6 and 8. The same
// two functions pick columns and rows.
constexpr size_t middleOf(size_t index) { return index / 2 * 3 + 1; }

// Each pixel mixes a block's corner with the corner's two neighbours in the block.
template <int32_t depth>
void reduceTwoThirdsLine(const uint8_t* outer, const uint8_t* middle, uint8_t* out, int32_t width) {
  packLine<depth>(out, width, [=](size_t x) {
    // For x = 3 the corner is column 5 and its neighbour column 4, both on the outer line. The
    // third sample is column 5 of the middle line.
    const uint32_t corner = pixelAt<depth>(outer, outerOf(x));
    const uint32_t beside = pixelAt<depth>(outer, middleOf(x));
    const uint32_t inward = pixelAt<depth>(middle, outerOf(x));
    // The depths round differently, so the two forms can't be merged without changing results. For
    // 7, 3 and 3, depth 8 gives 3 + 0 + 0 = 3, while depth 4 gives 20 / 4 = 5.
    return depth == 8 ? corner / 2 + beside / 4 + inward / 4 : (2 * corner + beside + inward) / 4;
  });
}

IpwResult subsampleGray(const IPWState& state, const PlaneView& source, int32_t factor,
                        const PlaneView& out, decltype(ip_reduceTwoThirds8bppLine)* twoThirds) {
  if (factor != kTwoThirds) return keepCorners(state, source, factor, out);
  for (int32_t y = 0; y < out.height; ++y) {
    twoThirds(source.row(outerOf(y)), source.row(middleOf(y)), out.row(y), out.width);
  }
  return kOk;
}

}  // namespace

IpwResult w_subsample(IPWState* state, const PIXR* source, int32_t factor, PIXR** slot) {
  IPW_STEP(state, checkFramedPixr(state, source, kDepths, kAnyChannels));
  IPW_REQUIRE(state, slot, kNullPointer);
  if (*slot) IPW_STEP(state, checkFramedPixr(state, *slot, kDepths, kAnyChannels));
  // Unsigned, a negative factor becomes too large for the limit, and 0 fails for having no bit
  // set. The value 1 is a power of two, so kTwoThirds passes the same test.
  const auto unsignedFactor = static_cast<uint32_t>(factor);
  IPW_REQUIRE(state, std::has_single_bit(unsignedFactor) && unsignedFactor <= kLargestFactor,
              kInvalidParameter);
  PixrShape shape = shapeOf(*source);
  IPW_REQUIRE(state, factor != kTwoThirds || shape.depth != 1, kInvalidParameter);
  shape.width = reduced(shape.width, factor);
  shape.height = reduced(shape.height, factor);
  // Resolution shrinks with the size, so the image keeps about the same physical extent: 300 at
  // factor 2 becomes 150.
  shape.resolution = {reduced(shape.resolution.x, factor), reduced(shape.resolution.y, factor)};

  Destination out(state, slot);
  // The destination has to be prepared before its planes are viewed below. keep() is reached only
  // once each channel has succeeded.
  IPW_STEP(state, out.prepare(shape));
  const auto inner = shape.depth == 1   ? i_subsample1bpp
                     : shape.depth == 4 ? i_subsample4bpp
                                        : i_subsample8bpp;
  // Nothing overflows: a smaller destination receives only what it holds.
  for (int32_t channel = 0; channel < shape.channels; ++channel) {
    IPW_STEP(state, inner(*state, viewOf(*source, channel), factor, viewOf(*out, channel)));
  }
  return out.keep();
}

IpwResult i_subsample1bpp(const IPWState& state, const PlaneView& source, int32_t factor,
                          const PlaneView& out) {
  // Repeated from w_subsample because this function can also be called directly. Averaging has no
  // use for single bits.
  if (factor == kTwoThirds) return kInvalidParameter;
  // Factors 2 and 4 end with the answer of these calls, before any pixel is written, so
  // keepCorners serves the larger factors.
  if (factor == 2) return ip_makeRedLUT2();
  if (factor == 4) return ip_makeRedLUT4();
  return keepCorners(state, source, factor, targetOf(source, factor, out));
}

IpwResult i_subsample4bpp(const IPWState& state, const PlaneView& source, int32_t factor,
                          const PlaneView& out) {
  // The destination is clipped before the factor is looked at, so the filter and the corner copy
  // both work on a size the source can fill.
  return subsampleGray(state, source, factor, targetOf(source, factor, out),
                       ip_reduceTwoThirds4bppLine);
}

IpwResult i_subsample8bpp(const IPWState& state, const PlaneView& source, int32_t factor,
                          const PlaneView& out) {
  return subsampleGray(state, source, factor, targetOf(source, factor, out),
                       ip_reduceTwoThirds8bppLine);
}

void ip_reduceTwoThirds4bppLine(const uint8_t* outer, const uint8_t* middle, uint8_t* out,
                                int32_t width) {
  reduceTwoThirdsLine<4>(outer, middle, out, width);
}

void ip_reduceTwoThirds8bppLine(const uint8_t* outer, const uint8_t* middle, uint8_t* out,
                                int32_t width) {
  reduceTwoThirdsLine<8>(outer, middle, out, width);
}

}  // namespace mrc
