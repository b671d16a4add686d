// The wrapper that enlarges a raster by a power of two.
#include <bit>

#include "imagelib/core/destination.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/expand.h"

namespace mrc {
namespace {

using enum IpwResult;

// Checks the request, prepares one destination of the enlarged shape and fills it channel by
// channel through the inner expanders, which go no further than 16. The largest factor is
// therefore reached in two passes through a temporary raster. The overflow is cleared once all
// channels are written, just before the result is kept.
constexpr int32_t kLargestFactor = 32;

IpwResult expandChannel(IPWState* state, const PlaneView& source, int32_t factor,
                        const PlaneView& out) {
  if (factor == 2) return i_expandBy2(*state, source, out);
  if (factor == 4) return i_expandBy4(*state, source, out);
  if (factor == 8) return i_expandBy8(*state, source, out);
  if (factor == 16) return i_expandBy16(*state, source, out);

  // Factor 32 is done as 4 and then 8. A source of 10 by 5 passes through 40 by 20 and ends as 320
  // by 160. w_expand has already made sure that 32 times each side fits, so four times cannot
  // overflow.
  OwnedPixr fourfold(state);
  MRC_TRY(w_createPixrNoClear(state, {4 * source.width, 4 * source.height}, source.depth, {}, 0,
                              fourfold.slot()));
  MRC_TRY(i_expandBy4(*state, source, viewOf(*fourfold)));
  return i_expandBy8(*state, viewOf(*fourfold), out);
}

}  // namespace

IpwResult w_expand(IPWState* state, const PIXR* source, int32_t factor, PIXR** slot) {
  IPW_STEP(state, checkFramedPixr(state, source, kAnyDepth, kAnyChannels));
  IPW_REQUIRE(
      state,
      factor >= 2 && factor <= kLargestFactor && std::has_single_bit(static_cast<uint32_t>(factor)),
      kInvalidParameter);
  PixrShape shape = shapeOf(*source);
  const auto width = checkedProduct<int32_t>(shape.width, factor);
  const auto height = checkedProduct<int32_t>(shape.height, factor);
  // A side that overflows fails the call, whereas a resolution that overflows is merely capped
  // below.
  IPW_REQUIRE(state, width && height, kInvalidParameter);
  shape.width = *width;
  shape.height = *height;
  shape.resolution = {saturate<uint32_t>(int64_t{shape.resolution.x} * factor),
                      saturate<uint32_t>(int64_t{shape.resolution.y} * factor)};

  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shape));
  for (int32_t channel = 0; channel < shape.channels; ++channel) {
    IPW_STEP(state, expandChannel(state, viewOf(*source, channel), factor, viewOf(*out, channel)));
  }
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

}  // namespace mrc
