// The wrappers for colour maps, colour to gray, and palette indices to colour.
#include "imagelib/ops/color.h"

#include <cmath>
#include <utility>

#include "imagelib/core/destination.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;
using GrayKernel = decltype(ip_colorToGrayLine);

// The step between two levels along one axis of a colour cube. It is a float and is added once per
// level, so its rounding adds up and decides the levels that fall halfway.
float cubeStep(int32_t levels) { return levels > 1 ? 255.0f / static_cast<float>(levels - 1) : 0; }

// The value of a level from the sum of the steps below it. The sum stays below 255.25 for every
// number of levels that a map can hold.
uint8_t cubeValue(float sum, const uint8_t* correction) {
  const auto value = static_cast<uint8_t>(std::lround(sum));
  return correction ? correction[value] : value;
}

// The yield procedure is consulted after each line if `yieldEachLine`.
IpwResult convertToGray(const IPWState& state, const PIXR& source, GrayKernel* kernel,
                        bool yieldEachLine, const PlaneView& gray) {
  const auto [red, green, blue] = colorPlanesOf(source);
  for (int32_t y = 0; y < green.height; ++y) {
    kernel(red.row(y), green.row(y), blue.row(y), gray.row(y), green.width);
    if (yieldEachLine && failed(yieldNow(state))) return kAborted;
  }
  return kOk;
}

IpwResult makeGray(IPWState* state, const PIXR* source, GrayKernel* kernel, bool yieldEachLine,
                   PIXR** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  MRC_TRY(wp_checkColorSource(state, source));
  Destination out(state, slot);
  IPW_STEP(state, out.prepareGray(shapeOf(*source)));
  IPW_STEP(state, convertToGray(*state, *source, kernel, yieldEachLine, viewOf(*out)));
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

IpwResult convertIndices(const PlaneView& indices, Box area, const CMAP& map, const PIXR& out) {
  const IndexColors colors = indexColorsOf(map.entries.span());
  const auto [red, green, blue] = colorPlanesOf(out);
  for (int32_t y = 0; y < area.height; ++y) {
    const ChannelRows rows = {red.row(y), green.row(y), blue.row(y)};
    // A wider destination keeps its pixels beyond the result.
    const BeyondWidth beyond[] = {
        {rows[0], area.width, 8}, {rows[1], area.width, 8}, {rows[2], area.width, 8}};
    ip_paletteToColorLine(indices.row(area.y + y), indices.depth, area.x, colors, rows, area.width);
    for (const BeyondWidth& kept : beyond) kept.restore();
  }
  return kOk;
}

}  // namespace

IpwResult w_createColorMap(IPWState* state, int32_t count, CMAP** emptySlot) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_REQUIRE(state, std::in_range<uint16_t>(count), kInvalidParameter);
  IPW_REQUIRE(state, state, kOutOfMemory);
  Owned<CMAP> map = makeOwned<CMAP>(state->records());
  IPW_REQUIRE(state, map && map->entries.allocateZeroed(state->records(), count), kOutOfMemory);
  *emptySlot = map.release();
  return kOk;
}

IpwResult w_destroyColorMap(IPWState* state, CMAP** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  releaseColorMap(*state, std::exchange(*slot, nullptr));
  return kOk;
}

IpwResult w_fillColorCube(IPWState* state, ColorCube cube, int32_t firstEntry, CMAP* map,
                          const uint8_t* correction) {
  IPW_REQUIRE(state, map, kNullPointer);
  const auto [reds, greens, blues] = cube;
  // The product is unsigned, so a negative number of levels does not fit either.
  const auto count = checkedProduct<uint16_t>(reds, greens, blues);
  IPW_REQUIRE(state, count && firstEntry >= 0, kInvalidParameter);
  IPW_REQUIRE(state, size_t{*count} + firstEntry <= map->entries.size(), kInvalidParameter);

  CmapEntry* entry = &map->entries[firstEntry];
  float red = 0;
  for (int32_t r = 0; r < reds; ++r, red += cubeStep(reds)) {
    float green = 0;
    for (int32_t g = 0; g < greens; ++g, green += cubeStep(greens)) {
      float blue = 0;
      for (int32_t b = 0; b < blues; ++b, blue += cubeStep(blues), ++entry) {
        entry->red = cubeValue(red, correction);
        entry->green = cubeValue(green, correction);
        entry->blue = cubeValue(blue, correction);
      }
    }
  }
  return kOk;
}

IpwResult wp_checkColorSource(IPWState* state, const PIXR* source) {
  IPW_REQUIRE(state, source, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, kGrayDepths, kThreeChannels));
  IPW_REQUIRE(state, shapeOf(*source).depth == 8, kDepthNotSupported);
  return kOk;
}

IpwResult w_colorToGray(IPWState* state, const PIXR* source, PIXR** slot) {
  return makeGray(state, source, ip_colorToGrayLine, false, slot);
}

IpwResult w_colorToLuminance(IPWState* state, const PIXR* source, PIXR** slot) {
  return makeGray(state, source, ip_colorToLuminanceLine, false, slot);
}

IpwResult w_colorToGrayFast(IPWState* state, const PIXR* source, PIXR** slot) {
  return makeGray(state, source, ip_colorToGrayFastLine, true, slot);
}

IpwResult w_colorToGrayInPlace(IPWState* state, PIXR* pixr) {
  MRC_TRY(wp_checkColorSource(state, pixr));
  const std::array<PIXR*, kMaxChannels> channels = pixr->channels;
  PIXR* green = channels[1];
  IPW_STEP(state, convertToGray(*state, *pixr, ip_colorToGrayLine, false, viewOf(*green)));
  IPW_STEP(state, w_createPixrReference(state, green, &pixr));
  // No step may be refused from here on: the former channels have no other owner.
  for (int32_t i = 0; i < kColorChannels; ++i) OwnedPixr(state, channels[i]).reset();
  pixr->colorModel = ColorModel::kOneChannel;
  return kOk;
}

IpwResult w_paletteToColor(IPWState* state, const PIXR* source, const RectRec* rect,
                           const CMAP* map, PIXR** slot) {
  IPW_REQUIRE(state, source && map && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, kGrayDepths, kAnyChannels));
  const PlaneView indices = viewOf(*source);
  const Box image = boxOf(indices.size());
  const Box area = rect ? Box(*rect) : image;
  IPW_REQUIRE(state, image.contains(area), kInvalidParameter);
  IPW_REQUIRE(state, !rect || !area.empty(), kOutOfBounds);

  Destination out(state, slot);
  IPW_STEP(state, out.prepare({area.width, area.height, 8, shapeOf(*source).resolution, kFrame,
                               kColorChannels, ColorModel::kRgb}));
  IPW_STEP(state, convertIndices(indices, area, *map, *out));
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

}  // namespace mrc
