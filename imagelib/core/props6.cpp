// Filling, clearing, inverting and extracting regions of a framed raster.
#include "imagelib/core/destination.h"
#include "imagelib/core/drawing.h"
#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {

using enum IpwResult;

// Changes the pixels of framed rasters, or makes new rasters from them. The w_ functions that take
// a raster check it first, then either fill plane by plane with fillBox or go through the
// rasterop, which clips to the image unless told otherwise. Functions that produce a raster
// prepare a Destination, write into it and end with keep. The two that take a bare plane or
// channel leave the raster checks to their callers.
IpwResult w_setFrameBits(IPWState* state, PIXR* pixr, bool set) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kAnyDepth, kAnyChannels));
  for (const Box& band : frameBands(viewOf(primaryChannelOf(*pixr)))) {
    IPW_STEP(state, w_rasterop(state, pixr, band, (set ? kRopSet : kRopClear) | kRopNoClip));
  }
  return kOk;
}

// Widths are counted in bytes here, which equals pixels only at depth 8. With 26 words per row and
// a width of 101, the padding is 3 bytes.
IpwResult w_fillPixrFrameBytes(IPWState* state, const PlaneView& plane, uint8_t value) {
  IPW_REQUIRE(state, plane.origin, kNullPointer);
  const int32_t padding = plane.wordsPerRow() * kWordBytes - plane.width;
  auto [top, left, bottom, right] = frameBands(plane);
  // The bands are local copies, so they can be widened. Top and bottom take the full stride, which
  // covers the padding at the row ends as well.
  top.width = bottom.width = static_cast<int32_t>(plane.stride);
  right.width += padding;
  for (const Box& band : {top, left, bottom, right}) fillBox(plane, band, value);
  return kOk;
}

IpwResult w_fillPixrRect(IPWState* state, PIXR* pixr, const RectRec* rect,
                         const FillValues& values) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kDepthUpTo8, kAnyChannels));
  // A null rectangle means the whole image. One that lies outside is no error: the intersection is
  // empty and nothing is filled.
  IPW_REQUIRE(state, !rect || (rect->width >= 0 && rect->height >= 0), kInvalidParameter);
  for (int32_t i = 0; i < pixr->channelCount; ++i) {
    const PlaneView plane = viewOf(*pixr, i);
    const Box image = boxOf(plane.size());
    IPW_TRY(state, yieldStep(*state));
    // fillBox keeps only the low bits of a value, so at depth 1 a 2 would turn into 0. Comparing
    // with zero makes any nonzero value set the pixels. Deeper planes take one value per channel.
    fillBox(plane, rect ? intersect(*rect, image) : image,
            plane.depth == 1 ? values[0] != 0 : values[i]);
  }
  return kOk;
}

IpwResult w_clearPixr(IPWState* state, PIXR* pixr) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kAnyDepth, kAnyChannels));
  // The box stops at the image's edges, so the frame keeps its contents.
  IPW_STEP(state, w_rasterop(state, pixr, boxOf(shapeOf(*pixr).size()), kRopClear));
  return kOk;
}

IpwResult wp_invertPixrInPlace(IPWState* state, PIXR* channel) {
  const PlaneView plane = viewOf(*channel);
  IPW_STEP(state, i_rasterop(plane, boxOf(plane.size()), ropNot(kRopDest)));
  return kOk;
}

IpwResult w_createInvertedPixr(IPWState* state, const PIXR* source, PIXR** slot) {
  IPW_STEP(state, checkFramedPixr(state, source, kDepthUpTo8, kAnyChannels));
  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shapeOf(*source)));
  for (int32_t i = 0; i < source->channelCount; ++i) {
    const PlaneView to = viewOf(*out, i);
    // The slot may hold the source itself, and then each channel is flipped from its own bits.
    // Otherwise the inverse of the source is written, clipped to the smaller of the two images.
    IPW_STEP(state, out.get() == source ? wp_invertPixrInPlace(state, &channelOf(*out, i))
                                        : i_rasterop(to, boxOf(to.size()), ropNot(kRopSource),
                                                     viewOf(*source, i), {}));
  }
  IPW_TRY(state, out.clearOverflow());
  return out.keep();
}

IpwResult w_extractPixrRect(IPWState* state, const PIXR* source, const RectRec* rect,
                            PIXR** emptySlot) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_STEP(state, checkFramedPixr(state, source, kAnyDepth, kAnyChannels));
  if (!rect) {
    IPW_STEP(state, w_copyPixr(state, source, emptySlot));
    return kOk;
  }
  Box area;
  IPW_STEP(state, areaClippedToPixr(state, source, *rect, &area));
  // Only the size changes; depth, colours, resolution and frame come from the source.
  PixrShape shape = shapeOf(*source);
  shape.width = area.width;
  shape.height = area.height;

  // A large extract is slow, so the yield procedure gets a turn on either side of the allocation.
  Destination out(state, emptySlot);
  IPW_STEP(state, yieldNow(*state));
  IPW_STEP(state, out.prepareCleared(shape));  // The copy reads the words at each row's ends.
  IPW_STEP(state, yieldNow(*state));
  if (!area.empty()) {
    // The area's corner becomes the origin: for a rectangle at (30, 20), pixel (0, 0) of the
    // result is the source's pixel (30, 20).
    IPW_STEP(state,
             w_rasterop(state, out.get(), boxOf(area.size()), kRopCopy, source, area.corner()));
  }
  return out.keep();
}

IpwResult w_copyPixrCentered(IPWState* state, const PIXR* source, PIXR* destination) {
  IPW_STEP(state, checkFramedPixr(state, source, kDepthUpTo8, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, destination, kDepthUpTo8, kOneChannel));
  const PlaneView from = viewOf(*source);
  const PlaneView to = viewOf(*destination);
  // The rasterop copies bits without converting them, so the depths have to agree.
  IPW_REQUIRE(state, from.depth == to.depth, kInvalidParameter);
  // Where the source is the larger one, the corner is negative and clipping picks its middle.
  const Point corner = {(to.width - from.width) / 2, (to.height - from.height) / 2};
  // A source 100 wide over a destination 60 wide has its corner at -20, and clipping leaves source
  // columns 20 to 79. A source 40 wide lands at column 30 of 100, and the pixels around it stay as
  // they were.
  IPW_STEP(state, w_rasterop(state, destination, boxAt(corner, from.size()), kRopCopy, source));
  return kOk;
}

}  // namespace mrc
