// The wrappers of binary morphology: dilation, erosion, opening and closing.
#include <bit>

#include "imagelib/core/destination.h"
#include "imagelib/core/drawing.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/morphology.h"

namespace mrc {
namespace {

using enum IpwResult;
using Operation = decltype(w_dilate);

// Checks the source, and has `work` fill a destination like it.
template <typename Work>
IpwResult produce(IPWState* state, const PIXR* source, PIXR** slot, Work work) {
  // The null check comes first because shapeOf below reads *source. An error from `work` ends the
  // call before keep().
  IPW_REQUIRE(state, source && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, kDepth1, kOneChannel));
  Destination out(state, slot);
  IPW_STEP(state, out.prepareCleared(shapeOf(*source)));  // Some elements write nothing.
  MRC_TRY(work(out.get()));
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

IpwResult runOnce(IPWState* state, decltype(wp_compileDilateCode)* compile,
                  decltype(wp_dilate)* run, const PIXR* source, STREL* strel, PIXR** slot) {
  IPW_REQUIRE(state, strel, kNullPointer);
  return produce(state, source, slot, [&](PIXR* out) {
    // The flag drops only after compile succeeds, so a failed attempt is repeated on the next
    // call.
    if (strel->compile) {
      IPW_STEP(state, compile(state, strel));
      strel->compile = false;
    }
    OwnedPixr copy(state);
    if (out->framedOrigin == source->framedOrigin) {
      IPW_STEP(state, w_copyPixr(state, source, copy.slot()));
    }
    IPW_STEP(state, run(state, copy ? *copy : *source, *strel, *out));
    return kOk;
  });
}

// Both passes use the same element, and `between` carries the first result to the second.
IpwResult runBoth(IPWState* state, Operation* first, Operation* second, const PIXR* source,
                  STREL* strel, PIXR** slot) {
  IPW_REQUIRE(state, strel, kNullPointer);
  return produce(state, source, slot, [&](PIXR* out) {
    OwnedPixr between(state);
    IPW_STEP(state, first(state, source, strel, between.slot()));
    // `out` is the raster that produce prepared, so &out is a filled slot and the second pass
    // writes there.
    IPW_STEP(state, second(state, between.get(), strel, &out));
    return kOk;
  });
}

// Neither way exists in this library, so this always fails.
IpwResult closeByBrick(IPWState* state, const PIXR* source, Size brick, PIXR* out) {
  constexpr uint32_t kLargestRectSide = 128;
  // Only powers of two from 1 to 128 suit: 64 x 32 takes the first branch below, 96 x 32 the
  // second, with its origin at (48, 16).
  const auto suits = [](uint32_t side) {
    return std::has_single_bit(side) && side <= kLargestRectSide;
  };
  STREL* strel = nullptr;
  IPW_STEP(state,
           suits(brick.width) && suits(brick.height)
               ? w_rectDilate(state, source, brick, &out)
               : w_makeBrickStrel(state, brick, {brick.width / 2, brick.height / 2}, &strel));
  return kOk;
}

// Pixels outside an image count as clear, so in a plain close the erosion eats into pixels at the
// border, where the dilation was cut off. The margin gives the dilation room to spread.
IpwResult closeInMargin(IPWState* state, const PIXR* source, STREL* strel, PIXR* out) {
  // The margin is the element's width on the left and right and its height above and below. A 100
  // x 50 source and a 3 x 5 element give an inner box at (3, 5) and an outer size of 106 x 60.
  const Box inner = {strel->width, strel->height, source->width, source->height};
  const Size outer = {saturate<int32_t>(inner.right() + inner.x),
                      saturate<int32_t>(inner.bottom() + inner.y)};
  OwnedPixr work(state);
  IPW_STEP(state, w_createPixr(state, outer, 1, source->resolution, kFrame, work.slot()));
  IPW_STEP(state, w_rasterop(state, work.get(), inner, kRopCopy, source));
  IPW_STEP(state, w_close(state, work.get(), strel, work.slot()));
  IPW_STEP(state,
           w_rasterop(state, out, boxOf(inner.size()), kRopCopy, work.get(), inner.corner()));
  return kOk;
}

}  // namespace

IpwResult w_dilate(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot) {
  return runOnce(state, wp_compileDilateCode, wp_dilate, source, strel, slot);
}

IpwResult w_erode(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot) {
  return runOnce(state, wp_compileErodeCode, wp_erode, source, strel, slot);
}

// Erosion goes first: with a 3 x 3 brick a lone set pixel vanishes, while a solid 3 x 3 block
// shrinks to one pixel and grows back.
IpwResult w_open(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot) {
  return runBoth(state, w_erode, w_dilate, source, strel, slot);
}

// Dilation goes first, so narrow gaps fill before the erosion pulls the outline back.
IpwResult w_close(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot) {
  return runBoth(state, w_dilate, w_erode, source, strel, slot);
}

IpwResult w_closeSafe(IPWState* state, const PIXR* source, STREL* strel, Size brick, PIXR** slot) {
  // Either an element or a non-empty brick must come in. With both, the element wins and the brick
  // is ignored.
  IPW_REQUIRE(state, strel || !boxOf(brick).empty(), kNullPointer);
  return produce(state, source, slot, [&](PIXR* out) {
    return strel ? closeInMargin(state, source, strel, out)
                 : closeByBrick(state, source, brick, out);
  });
}

}  // namespace mrc
