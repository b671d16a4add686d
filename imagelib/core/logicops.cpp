// Logic operations between two whole rasters.
#include <optional>

#include "imagelib/core/drawing.h"
#include "imagelib/core/ops_services.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// Combines two rasters of equal depth and channel count, leaving the result in the destination.
// The requested operation becomes a raster-operation code, and w_rasterop then applies it to the
// area both rasters cover, aligned at their top left corners. All checks come before the first
// write, so a call they reject leaves the destination unchanged.
std::optional<RopCode> ropOf(LogicOp op) {
  switch (op) {
    case LogicOp::kOr: return kRopOr;
    case LogicOp::kAnd: return kRopAnd;
    case LogicOp::kXor: return kRopXor;
    case LogicOp::kSubtract: return kRopSubtract;
    case LogicOp::kCopy: return kRopCopy;
    case LogicOp::kNotSource: return ropNot(kRopSource);
  }
  return std::nullopt;
}

}  // namespace

IpwResult w_logicalOp(IPWState* state, const PIXR* source, LogicOp op, PIXR* destination) {
  IPW_REQUIRE(state, source && destination, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, kDepthUpTo8, kAnyChannels));
  IPW_STEP(state, checkFramedPixr(state, destination, kDepthUpTo8, kAnyChannels));
  const PixrShape from = shapeOf(*source);
  const PixrShape to = shapeOf(*destination);
  IPW_REQUIRE(state, from.depth == to.depth, kDimensionsDiffer);
  IPW_REQUIRE(state, from.channels == to.channels, kChannelsDiffer);
  const std::optional<RopCode> code = ropOf(op);
  // An operation value outside the enumeration falls through the switch in ropOf and is refused
  // here.
  IPW_REQUIRE(state, code, kInvalidParameter);

  const Box common = intersect(boxOf(from.size()), boxOf(to.size()));
  // Only kCopy clears what the source does not reach. A 100x50 source and a 120x80 destination
  // give right = {100, 0, 20, 80} and below = {0, 50, 120, 30}; they overlap in the corner, which
  // is merely cleared twice.
  if (op == LogicOp::kCopy && common.size() != to.size()) {
    const Box right = {common.width, 0, to.width - common.width, to.height};
    const Box below = {0, common.height, to.width, to.height - common.height};
    IPW_STEP(state, w_rasterop(state, destination, right, kRopClear));
    IPW_STEP(state, w_rasterop(state, destination, below, kRopClear));
  }
  IPW_STEP(state, w_rasterop(state, destination, common, *code, source));
  return kOk;
}

IpwResult w_logicalOpRescaled(IPWState* state, const PIXR* source, LogicOp op, PIXR* destination) {
  Resolution resolution;
  IPW_STEP(state, w_getPixrResolution(state, destination, &resolution));
  // Owns the temporary raster, so a failure in a later step releases it too.
  OwnedPixr scaled(state);
  IPW_STEP(state, w_createPixrLike(state, destination, scaled.slot()));
  IPW_STEP(state, w_blackPreservingArbScale(state, source, resolution, scaled.slot()));
  IPW_STEP(state, w_logicalOp(state, scaled.get(), op, destination));
  return kOk;
}

}  // namespace mrc
