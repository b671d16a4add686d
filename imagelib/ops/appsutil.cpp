// Pasting a rectangle through a mask.
#include <algorithm>

#include "imagelib/core/properties.h"
#include "imagelib/core/rasterop.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/combine.h"
#include "imagelib/ops/combine_lines.h"
#include "imagelib/ops/left_out.h"

namespace mrc {
namespace {

using enum IpwResult;

// A plane, and where the pasted area starts in it.
struct Placed {
  PlaneView plane;
  Point at;
};

// Cuts an area of `size` down to what lies in all the planes, and moves their corners to match.
Size clip(Size size, std::initializer_list<Placed*> operands) {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = size.width;
  int64_t bottom = size.height;
  for (const Placed* operand : operands) {
    left = std::max(left, -int64_t{operand->at.x});
    top = std::max(top, -int64_t{operand->at.y});
    right = std::min(right, int64_t{operand->plane.width} - operand->at.x);
    bottom = std::min(bottom, int64_t{operand->plane.height} - operand->at.y);
  }
  if (left >= right || top >= bottom) return {};
  for (Placed* operand : operands) {
    operand->at.x += static_cast<int32_t>(left);
    operand->at.y += static_cast<int32_t>(top);
  }
  return {static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

// Each line of the source and of the mask is first shifted to lie as the destination's words do.
IpwResult pastePlane(const IPWState& state, Placed source, Placed mask, Placed out, Size size) {
  size = clip(size, {&source, &mask, &out});
  if (size.width == 0) return kOk;
  const int32_t depth = out.plane.depth;
  const Box within = {out.at.x % kWordBits, 0, size.width, 1};
  const int32_t left = out.at.x - within.x;
  // Whole words, lest the kernel clear the pixels that follow the area.
  const auto width = static_cast<int32_t>(
      std::min<int64_t>(roundUp(within.right(), kWordBits), out.plane.width - left));

  const int64_t maskBytes = wordsFor(width, 1) * kWordBytes;
  Buffer<uint8_t> lines;
  if (!lines.allocateZeroed(state.records(), maskBytes * (1 + depth))) return kOutOfMemory;
  const PlaneView maskLine = {lines.data(), maskBytes, width, 1, 1};
  const PlaneView sourceLine = {lines.data() + maskBytes, maskBytes * depth, width, 1, depth};

  const auto select = depth == 8 ? ip_grayBinarySelLine : ip_selectLine4bpp;
  const bool upwards = out.at.y > source.at.y;  // In case both are one raster.
  for (int32_t i = 0; i < size.height; ++i) {
    const int32_t y = upwards ? size.height - 1 - i : i;
    MRC_TRY(i_rasterop(maskLine, within, kRopCopy, mask.plane, {mask.at.x, mask.at.y + y}));
    MRC_TRY(i_rasterop(sourceLine, within, kRopCopy, source.plane, {source.at.x, source.at.y + y}));
    uint8_t* line = out.plane.row(out.at.y + y) + ptrdiff_t{left} * depth / 8;
    select(line, sourceLine.origin, maskLine.origin, line, width);
  }
  return kOk;
}

}  // namespace

IpwResult w_pasteThroughMask(IPWState* state, const PIXR* source, Point from, const PIXR* mask,
                             Point maskFrom, Box area, PIXR* destination) {
  IPW_STEP(state, checkFramedPixr(state, destination, kGrayDepths, kAnyChannels));
  IPW_STEP(state, checkFramedPixr(state, source, kGrayDepths, kAnyChannels));
  IPW_STEP(state, checkFramedPixr(state, mask, kDepth1, kOneChannel));
  IPW_REQUIRE(state, source->channelCount == destination->channelCount, kChannelsDiffer);
  if (shapeOf(*source).depth != shapeOf(*destination).depth) {
    IPW_STEP(state, w_depthConvertGray(state));
  }
  IPW_REQUIRE(state, area.width >= 0 && area.height >= 0, kInvalidParameter);

  for (int32_t channel = 0; channel < source->channelCount; ++channel) {
    IPW_STEP(state, pastePlane(*state, {viewOf(*source, channel), from}, {viewOf(*mask), maskFrom},
                               {viewOf(*destination, channel), area.corner()}, area.size()));
  }
  return kOk;
}

}  // namespace mrc
