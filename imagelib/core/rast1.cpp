// Rasterop on whole rasters, single pixels, lines and outlines.
#include <algorithm>

#include "imagelib/core/drawing.h"
#include "imagelib/core/ops_services.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// Checks rasters and coordinates, then passes the work to the plane-level engine. Multi-channel
// rasterops recurse into one call per channel. Lines are cut to the image before they are drawn,
// and outlines become rectangle fills. Positions outside the image are an error when a pixel is
// read, but are skipped when one is set.
bool isInImage(const PlaneView& plane, Point at) {
  return boxOf(plane.size()).contains(boxAt(at, {1, 1}));
}

// Moves each end of a line that lies outside 0 to `last` on one axis onto that edge. The slope is
// the whole line's, whatever has been cut already.
void clipLineOnAxis(Point& from, Point& to, int32_t Point::*axis, int32_t Point::*other,
                    int32_t last, int64_t run, int64_t rise) {
  // Two differences of 32-bit coordinates can each come near 2^32, and their product would
  // overflow 64 bits.
  __extension__ using Wide = __int128;
  const auto moveTo = [&](Point& end, const Point& anchor, int32_t edge) {
    // Half the run is added for rounding. For a line from (-10, 0) to (30, 20) cut at column 0,
    // the run is 40 and the rise 20: (20 + 30 * 20) / 40 is 15, so the new end is (0, 5).
    const Wide travel = (run / 2 + (Wide{anchor.*axis} - edge) * rise) / run;
    end.*other =
        static_cast<int32_t>(std::clamp<Wide>(anchor.*other - travel, INT32_MIN, INT32_MAX));
    end.*axis = edge;
  };
  // Such a line never crosses an edge of this axis, and the caller has already dropped it if it
  // lies outside. The division needs a run other than 0.
  if (run == 0) return;
  if (from.*axis < 0) moveTo(from, to, 0);
  if (to.*axis < 0) moveTo(to, from, 0);
  if (from.*axis > last) moveTo(from, to, last);
  if (to.*axis > last) moveTo(to, from, last);
}

}  // namespace

IpwResult w_rasterop(IPWState* state, PIXR* destination, Box area, RopCode code, const PIXR* source,
                     Point from) {
  IPW_STEP(state, w_checkPixr(state, destination, kOrder0, kAnyDepth, kAnyChannels, kAnyFrame));
  if (source) {
    IPW_STEP(state, w_checkPixr(state, source, kOrder0, kAnyDepth, kAnyChannels, kAnyFrame));
    // The loop below indexes both channel arrays with one counter, so the counts must match.
    IPW_REQUIRE(state, source->channelCount == destination->channelCount, kChannelsDiffer);
  }
  if (destination->channelCount == 1) {
    const PlaneView to = viewOf(*destination);
    IPW_STEP(state, source ? i_rasterop(to, area, code, viewOf(*source), from)
                           : i_rasterop(to, area, code));
    return kOk;
  }
  // Each channel is a raster of its own and is checked again in the nested call. A failure stops
  // the loop, and channels already done stay changed.
  for (int32_t i = 0; i < destination->channelCount; ++i) {
    IPW_STEP(state, w_rasterop(state, destination->channels[i], area, code,
                               source ? source->channels[i] : nullptr, from));
  }
  return kOk;
}

IpwResult w_getPixrPixel(IPWState* state, const PIXR* pixr, Point at, uint32_t* value) {
  IPW_REQUIRE(state, value, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, pixr, kDepthUpTo8, kOneChannel));
  const PlaneView plane = viewOf(*pixr);
  // The value is written only after this test, so a failed read leaves it untouched.
  IPW_REQUIRE(state, isInImage(plane, at), kOutOfBounds);
  *value = plane.pixel(at.x, at.y);
  return kOk;
}

IpwResult w_setPixrPixel(IPWState* state, PIXR* pixr, Point at, uint32_t value) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kDepth1 | kDepth8, kAnyChannels));
  for (int32_t i = 0; i < pixr->channelCount; ++i) {
    const PlaneView plane = viewOf(*pixr, i);
    // At depth 1 any nonzero value sets the pixel. Every channel gets the same value.
    if (isInImage(plane, at)) plane.setPixel(at.x, at.y, plane.depth == 1 ? value != 0 : value);
  }
  return kOk;
}

IpwResult w_drawPixrLine(IPWState* state, PIXR* pixr, Point from, Point to, uint32_t value) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kDepthUpTo8, kOneChannel));
  const PlaneView plane = viewOf(*pixr);
  // Drops lines with both ends beyond the same edge. A line that passes a corner diagonally can
  // still get through.
  if (std::max(from.x, to.x) < 0 || std::min(from.x, to.x) >= plane.width ||
      std::max(from.y, to.y) < 0 || std::min(from.y, to.y) >= plane.height) {
    return kOk;
  }
  // Taken before any cut, so that both passes use the slope of the uncut line, and in 64 bits
  // because the difference of two 32-bit coordinates may not fit in 32.
  const int64_t dx = int64_t{to.x} - from.x;
  const int64_t dy = int64_t{to.y} - from.y;
  clipLineOnAxis(from, to, &Point::x, &Point::y, plane.width - 1, dx, dy);
  clipLineOnAxis(from, to, &Point::y, &Point::x, plane.height - 1, dy, dx);
  IPW_STEP(state, i_rasterLine(plane, from, to, value));
  return kOk;
}

IpwResult w_drawPixrRectOutline(IPWState* state, PIXR* pixr, const RectRec* rect, int32_t thickness,
                                uint32_t value) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kDepthUpTo8, kOneChannel));
  IPW_REQUIRE(state, rect, kNullPointer);
  Box area;
  // The outline follows the clipped area, so a rectangle that sticks out gets its side drawn along
  // the image's edge.
  IPW_STEP(state, areaClippedToPixr(state, pixr, *rect, &area));
  if (area.empty()) return kOk;
  IPW_REQUIRE(state, thickness >= 1, kInvalidParameter);

  // Sides that are thicker than half the rectangle would overlap and fill it, so it is filled once.
  const auto [x, y, width, height] = area;
  const Box sides[] = {{x, y, width, thickness},
                       {x, y + height - thickness, width, thickness},
                       {x, y, thickness, height},
                       {x + width - thickness, y, thickness, height}};
  // For an area of 10 by 7, half is 3: a thickness of 3 leaves a gap one row high, while 4 fills
  // the area. The sides overlap at the corners, which does no harm as they share one value.
  const bool thick = thickness > std::min(width, height) / 2;
  for (const Box& part : thick ? std::span<const Box>(&area, 1) : std::span<const Box>(sides)) {
    const RectRec record = {part};
    // Only the low 8 bits of the value are used. The raster has one channel, so a single fill
    // value is enough.
    IPW_STEP(state, w_fillPixrRect(state, pixr, &record, {static_cast<uint8_t>(value)}));
  }
  return kOk;
}

}  // namespace mrc
