// The wrappers that change a raster's size or resolution.
#include <algorithm>

#include "imagelib/core/destination.h"
#include "imagelib/core/drawing.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/left_out.h"
#include "imagelib/ops/rescale.h"
#include "imagelib/ops/wrapper_support.h"

namespace mrc {
namespace {

using enum IpwResult;

// Resizes a raster, either to a given size or by a given ratio, one channel at a time. Each
// wrapper checks the source and any raster already in the slot, works out the shape and resolution
// of the result, and passes both to produce with a function that scales one plane. produce
// prepares the destination, scales or copies each channel and keeps the result only after all
// channels have succeeded. Scaling with a table goes its own way, because it makes only a
// rectangle of the scaled image. w_convertResolution stands in front of w_arbResConv and picks out
// ratios that have a route of their own.
constexpr uint32_t kReplicableDepths = kDepth1 | kGrayDepths;

// A null or empty slot passes here. A raster already in the slot has to meet the same depths as
// the source.
IpwResult checkSourceAndSlot(IPWState* state, const PIXR* source, PIXR** slot, uint32_t depths) {
  MRC_TRY(checkFramedPixr(state, source, depths, kAnyChannels));
  return slot && *slot ? checkFramedPixr(state, *slot, depths, kAnyChannels) : kOk;
}

// Rounds the resolution to whole dots per inch before scaling and truncates afterwards, so 100 dpi
// at 1:3 gives 33. The ratio's source must not be 0. The inner saturation bounds the value before
// it is turned back into fixed point, and the outer one fits it to the field.
uint32_t scaleWholeDpi(uint32_t resolution, ScaleRatio ratio) {
  constexpr int64_t kOneDpi = int64_t{1} << Resolution::kFractionBits;
  const int64_t dpi = (resolution + kOneDpi / 2) / kOneDpi;
  return saturate<uint32_t>(saturate<uint32_t>(dpi * ratio.target / ratio.source) * kOneDpi);
}

// Works on the fixed-point value itself, so a fraction of a dot survives, and rounds to nearest.
// The upper limit is needed because converting a double beyond the range of uint32_t is undefined.
uint32_t scaleResolution(uint32_t resolution, ScaleRatio ratio) {
  const double scaled = static_cast<double>(resolution) * ratio.target / ratio.source;
  return static_cast<uint32_t>(std::min(scaled + 0.5, double{UINT32_MAX}));
}

IpwResult resizedShape(const PIXR& source, Size size, PixrShape* shape) {
  *shape = shapeOf(source);
  // The source's width and height become divisors below, so an empty source is refused. A target
  // of 0 is allowed and scales the resolution to 0.
  if (boxOf(shape->size()).empty() || size.width < 0 || size.height < 0) return kInvalidParameter;
  const Scaling scaling = scalingBetween(shape->size(), size);
  shape->resolution = {scaleWholeDpi(shape->resolution.x, scaling.x),
                       scaleWholeDpi(shape->resolution.y, scaling.y)};
  shape->width = size.width;
  shape->height = size.height;
  return kOk;
}

IpwResult convertedShape(const PIXR& source, Scaling scaling, PixrShape* shape) {
  if (!scaling.valid()) return kInvalidParameter;
  *shape = shapeOf(source);
  const int64_t width = scaling.x.scaled(shape->width);
  const int64_t height = scaling.y.scaled(shape->height);
  // The scaled sizes are 64 bits wide, so an enlargement that no longer fits a raster's 32-bit
  // size is caught here, before the casts below.
  if (!std::in_range<int32_t>(width) || !std::in_range<int32_t>(height)) return kInvalidParameter;
  shape->resolution = {scaleResolution(shape->resolution.x, scaling.x),
                       scaleResolution(shape->resolution.y, scaling.y)};
  shape->width = static_cast<int32_t>(width);
  shape->height = static_cast<int32_t>(height);
  return kOk;
}

// Makes a result of `shape` by scalePlane(from, to) on each channel, or by copying when the size
// does not change. The copy must not look at resolutions: one pixel halved is still one pixel.
template <typename ScalePlane>
IpwResult produce(IPWState* state, const PIXR& source, const PixrShape& shape, PIXR** slot,
                  ScalePlane scalePlane) {
  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shape));
  if (boxOf(shape.size()).empty()) return out.keep();
  for (int32_t c = 0; c < shape.channels; ++c) {
    const PlaneView from = viewOf(source, c);
    const PlaneView to = viewOf(*out, c);
    // Compares with the wanted shape and not with the destination's view, since a raster that was
    // already in the slot may be larger than the result.
    if (from.size() != shape.size()) {
      IPW_STEP(state, scalePlane(from, to));
    } else if (from.origin != to.origin) {
      ip_copyFramedImageLines(from, to);
    }
  }
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

IpwResult smoothPlane(IPWState* state, Scaling scaling, const PlaneView& from,
                      const PlaneView& to) {
  const bool widens = scaling.x.target > scaling.x.source;
  const bool heightens = scaling.y.target > scaling.y.source;
  // The area map gets depth 8 with at most one axis enlarged; everything else goes to
  // i_arbRescale. Halving the width while doubling the height therefore still takes the area map.
  if (from.depth != 8 || (widens && heightens)) return i_arbRescale(scaling, from, to);
  MRC_TRY(w_flip(state));
  MRC_TRY(i_areaMap8bpp(*state, scaling, from, to));
  return w_flip(state);
}

// Compares by cross products, so that no division rounds and unreduced ratios match: 2:4 equals
// 1:2 because 2 * 2 is 1 * 4. The products are taken in 64 bits to keep them from overflowing.
constexpr bool equals(ScaleRatio a, ScaleRatio b) {
  return int64_t{a.target} * b.source == int64_t{b.target} * a.source;
}

// Strictly below a half: 1:3 passes because 2 is less than 3, but 1:2 does not.
constexpr bool moreThanHalves(ScaleRatio ratio) { return 2 * int64_t{ratio.target} < ratio.source; }

// The fixed-ratio converter takes four ratios whole, and is the first step of a strong reduction.
bool needsFixedRatio(Scaling scaling) {
  constexpr ScaleRatio kFixedRatios[] = {{1, 3}, {1, 2}, {3, 2}, {2, 1}};
  for (const ScaleRatio fixed : kFixedRatios) {
    // Both axes must match the same entry. Halving one and doubling the other is no match.
    if (equals(scaling.x, fixed) && equals(scaling.y, fixed)) return true;
  }
  // The last test catches strong reductions that are uneven, such as 1:3 across with 2:5 down.
  return i_isPowerOfTwoMultiple(scaling.x.source, scaling.x.target) ||
         (moreThanHalves(scaling.x) && moreThanHalves(scaling.y));
}

}  // namespace

IpwResult w_rescale(IPWState* state, const PIXR* source, Size size, PIXR** slot) {
  IPW_STEP(state, checkSourceAndSlot(state, source, slot, kReplicableDepths));
  PixrShape shape;
  IPW_STEP(state, resizedShape(*source, size, &shape));
  return produce(state, *source, shape, slot, [&](const PlaneView& from, const PlaneView& to) {
    return i_rescaleToFramedSize(*state, from, to);
  });
}

IpwResult w_rescaleGray(IPWState* state, const PIXR* source, Size size, PIXR** slot) {
  IPW_STEP(state, checkSourceAndSlot(state, source, slot, kGrayDepths));
  PixrShape shape;
  IPW_STEP(state, resizedShape(*source, size, &shape));
  return produce(state, *source, shape, slot, i_arbRescaleToFramedSize);
}

IpwResult w_makeRescaleTable(IPWState* state, const PIXR* source, Size size, RescaleTable** table) {
  // The slot is cleared before anything else is checked, so every later failure leaves the caller
  // with null. The block stays owned here until it is completely filled.
  IPW_REQUIRE(state, table, kNullPointer);
  *table = nullptr;
  IPW_STEP(state, checkFramedPixr(state, source, kReplicableDepths, kAnyChannels));
  const PixrShape shape = shapeOf(*source);
  size_t bytes = 0;
  IPW_STEP(state, i_getRescaleTableSize(shape.depth, size, &bytes));
  Owned<RescaleTable> made = allocateTable<RescaleTable>(*state, bytes);
  IPW_REQUIRE(state, made, kOutOfMemory);
  const Scaling scaling = scalingBetween(shape.size(), size);
  IPW_STEP(state, i_makeRescaleTable(scaling, shape.depth, size, bytes, made.get()));
  *table = made.release();
  return kOk;
}

IpwResult w_freeRescaleTable(IPWState* state, RescaleTable** table) {
  return freeTable(state, table);
}

IpwResult w_rescaleWithTable(IPWState* state, const PIXR* source, const RectRec* rect,
                             const RescaleTable* table, PIXR** slot) {
  IPW_STEP(state, checkFramedPixr(state, source, kReplicableDepths, kAnyChannels));
  IPW_REQUIRE(state, rect && table, kNullPointer);
  // An empty rectangle succeeds before the table is read, and the slot stays as it was.
  if (rect->empty()) return kOk;
  Size whole;
  IPW_STEP(state, i_getRescaleTableDims(table, &whole));
  IPW_REQUIRE(state, boxOf(whole).contains(*rect), kInvalidParameter);
  PixrShape shape;
  // The resolution has to come from the size of the whole scaled image, so the rectangle's size is
  // put in only afterwards. With 1000 pixels at 300 dpi scaled to 500, a rectangle 100 wide gets
  // 150 dpi; its own width would have given 30.
  IPW_STEP(state, resizedShape(*source, whole, &shape));
  shape.width = rect->width;
  shape.height = rect->height;

  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shape));
  // The destination is filled to its full size, so a larger raster in the slot would ask for
  // pixels beyond the rectangle. Only an exact fit is accepted.
  IPW_REQUIRE(state, shapeOf(*out).size() == shape.size(), kInvalidParameter);
  for (int32_t c = 0; c < shape.channels; ++c) {
    IPW_STEP(state, ip_rescaleWithTable(*state, viewOf(*source, c), *table, rect->corner(),
                                        viewOf(*out, c)));
  }
  return out.keep();
}

IpwResult w_arbResConv(IPWState* state, const PIXR* source, Scaling scaling, bool smooth,
                       PIXR** slot) {
  IPW_STEP(state, checkSourceAndSlot(state, source, slot, kReplicableDepths));
  PixrShape shape;
  IPW_STEP(state, convertedShape(*source, scaling, &shape));
  return produce(state, *source, shape, slot, [&](const PlaneView& from, const PlaneView& to) {
    return smooth ? smoothPlane(state, scaling, from, to)
                  : i_rescaleByReplication(*state, scaling, from, to);
  });
}

IpwResult w_convertResolution(IPWState* state, const PIXR* source, Scaling scaling, bool smooth,
                              PIXR** slot) {
  IPW_REQUIRE(state, scaling.valid(), kInvalidParameter);
  // Replication never takes this route, whatever the ratio.
  if (smooth && needsFixedRatio(scaling)) {
    IPW_STEP(state, w_resConv(state));
  } else if (smooth && equals(scaling.x, {}) && equals(scaling.y, {})) {
    IPW_STEP(state, w_copyPixr(state, source, slot));
  } else {
    IPW_STEP(state, w_arbResConv(state, source, scaling, smooth, slot));
  }
  return kOk;
}

}  // namespace mrc
