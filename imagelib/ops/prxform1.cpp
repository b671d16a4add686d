// The wrappers that map pixel values, change depths and count histograms.
#include <cstdlib>

#include "imagelib/core/destination.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/depth.h"
#include "imagelib/ops/left_out.h"
#include "imagelib/ops/wrapper_support.h"

namespace mrc {
namespace {

using enum IpwResult;

// Makes a result of `shape` by convert(from, to) on each channel.
template <typename Convert>
IpwResult produce(IPWState* state, const PIXR& source, const PixrShape& shape, PIXR** slot,
                  Convert convert) {
  // `convert` sees one pair of channels at a time, so `shape` must not ask for more channels than
  // the source has. The first error ends the loop before keep().
  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shape));
  for (int32_t c = 0; c < shape.channels; ++c) {
    IPW_STEP(state, convert(viewOf(source, c), viewOf(*out, c)));
  }
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

// Turns one channel into plain gray of a greater depth.
template <auto convert, typename... Args>
IpwResult deepen(IPWState* state, const PIXR* source, uint32_t accepted, int32_t depth, PIXR** slot,
                 Args... args) {
  // `args` go on to `convert` after the two views: a polarity, a clear and a set value, or
  // nothing.
  IPW_REQUIRE(state, source && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, accepted, kOneChannel));
  const PixrShape in = shapeOf(*source);
  // Width, height and resolution carry over and only the depth changes. The lambda answers kOk
  // itself, as it does not look at any result of `convert`.
  return produce(state, *source, {in.width, in.height, depth, in.resolution}, slot,
                 [&](const PlaneView& from, const PlaneView& to) {
                   convert(from, to, args...);
                   return kOk;
                 });
}

// Runs the counter for the source's depth, once the rectangle is known to lie inside `bounds`.
IpwResult count(IPWState* state, const PIXR* source, const PIXR* bounds, const RectRec* rect,
                IpwResult (*count4)(), IpwResult (*count8)(), uint32_t** histogram) {
  // `bounds` is the raster that the rectangle must fit: the source itself, or the mask in
  // w_histoMaskRect.
  Box area;
  IPW_STEP(state, areaWithin(state, bounds, rect, &area));
  const int32_t depth = shapeOf(*source).depth;
  Buffer<uint32_t> counters;
  // One counter per pixel value, starting at zero: 1 << 4 = 16 for 4 bits, 1 << 8 = 256 for 8. The
  // buffer keeps them until release() hands them to the caller, so an error leaves *histogram
  // untouched.
  IPW_REQUIRE(state, counters.allocateZeroed(state->records(), 1 << depth), kOutOfMemory);
  // Any depth but 4 goes to count8, so callers must first turn away sources outside kGrayDepths.
  IPW_STEP(state, depth == 4 ? count4() : count8());
  *histogram = counters.release();
  return kOk;
}

}  // namespace

// One table serves every channel, and the result keeps the source's shape.
IpwResult w_mapPixelsThroughLut(IPWState* state, const PIXR* source, const uint8_t* table,
                                PIXR** slot) {
  IPW_REQUIRE(state, source && table && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, kGrayDepths, kAnyChannels));
  // The 8-bit mapper can fail, so its result is passed on; the 4-bit branch reports kOk itself.
  const auto map = [&](const PlaneView& from, const PlaneView& to) {
    if (from.depth == 8) return i_mapPixelsThroughLut8bpp(*state, from, to, table);
    i_mapPixelsThroughLut4bpp(from, to, table);
    return kOk;
  };
  return produce(state, *source, shapeOf(*source), slot, map);
}

IpwResult w_convert8To4(IPWState* state, const PIXR* source, PIXR** slot) {
  IPW_REQUIRE(state, source && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, kDepth8, kAnyChannels));
  // Starting from the whole source shape keeps the channel count and the resolution, so three
  // channels in give three channels out.
  PixrShape shape = shapeOf(*source);
  shape.depth = 4;
  return produce(state, *source, shape, slot, [](const PlaneView& from, const PlaneView& to) {
    i_convert8To4(from, to);
    return kOk;
  });
}

// Goes through deepen, so unlike w_convert8To4 it takes a single channel only.
IpwResult w_convert4To8(IPWState* state, const PIXR* source, PIXR** slot) {
  return deepen<i_convert4To8>(state, source, kDepth4, 8, slot);
}
IpwResult w_convert1To4(IPWState* state, const PIXR* source, Polarity polarity, PIXR** slot) {
  return deepen<i_convert1To4>(state, source, kDepth1, 4, slot, polarity);
}
IpwResult w_convert1To8(IPWState* state, const PIXR* source, Polarity polarity, PIXR** slot) {
  return deepen<i_convert1To8>(state, source, kDepth1, 8, slot, polarity);
}
IpwResult w_convert1To16(IPWState* state, const PIXR* source, Polarity polarity, PIXR** slot) {
  return deepen<i_convert1To16>(state, source, kDepth1, 16, slot, polarity);
}
// Takes the two output values directly where the other 1-bit conversions take a polarity.
IpwResult w_convert1To8WithValues(IPWState* state, const PIXR* source, uint8_t clearValue,
                                  uint8_t setValue, PIXR** slot) {
  return deepen<i_convert1To8WithValues>(state, source, kDepth1, 8, slot, clearValue, setValue);
}

// Whatever *histogram held is overwritten with null before the raster is checked, so a later error
// leaves null there. The other two histogram calls insist on a null pointer instead.
IpwResult w_histoRect(IPWState* state, const PIXR* source, const RectRec* rect,
                      uint32_t** histogram) {
  IPW_REQUIRE(state, source && histogram, kNullPointer);
  *histogram = nullptr;
  IPW_STEP(state, checkFramedPixr(state, source, kGrayDepths, kOneChannel));
  return count(state, source, source, rect, i_histoRect4, i_histoRect, histogram);
}

IpwResult w_histoSubSampled(IPWState* state, const PIXR* source, const RectRec* rect,
                            uint32_t** emptyHistogram) {
  IPW_REQUIRE(state, source && emptyHistogram, kNullPointer);
  IPW_REQUIRE(state, !*emptyHistogram, kExpectedNull);
  IPW_STEP(state, checkFramedPixr(state, source, kGrayDepths, kOneChannel));
  return count(state, source, source, rect, i_histoSubSampled4, i_histoSubSampled8, emptyHistogram);
}

IpwResult w_histoMaskRect(IPWState* state, const PIXR* source, const PIXR* mask,
                          const RectRec* rect, uint32_t** emptyHistogram) {
  IPW_REQUIRE(state, source && mask && emptyHistogram, kNullPointer);
  IPW_REQUIRE(state, !*emptyHistogram, kExpectedNull);
  IPW_STEP(state, checkFramedPixr(state, source, kGrayDepths, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, mask, kDepth1, kOneChannel));
  const Size a = shapeOf(*source).size();
  const Size b = shapeOf(*mask).size();
  // Source and mask need not match exactly: either may be larger by up to kFrame in each
  // direction.
  IPW_REQUIRE(state,
              std::abs(a.width - b.width) <= kFrame && std::abs(a.height - b.height) <= kFrame,
              kInvalidParameter);
  // The rectangle is measured against the mask. The same counter is passed twice, so the depth
  // affects only how many counters are allocated.
  return count(state, source, mask, rect, i_histoMaskRect, i_histoMaskRect, emptyHistogram);
}

}  // namespace mrc
