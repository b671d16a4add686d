// Clips a blit and hands it to the image library's rasterop.
#include "jb2/src/libadt/blit.h"

#include "imagelib/core/rasterop.h"

namespace mrc {
namespace {

bool isOperator(BlitOp op) {
  return std::find(kCombinationOperators.begin(), kCombinationOperators.end(), op) !=
         kCombinationOperators.end();
}

// A rasterop code holds the same truth table one bit higher.
constexpr RopCode ropOf(BlitOp op) { return static_cast<RopCode>(op) << 1; }
static_assert(ropOf(BlitOp::kOr) == kRopOr && ropOf(BlitOp::kReplace) == kRopCopy);

}  // namespace

void imBlit(HbxImage& destination, const HbxImage& source, Point at, BlitOp op) {
  if (op == BlitOp::kOr) return imBlitOr(destination, source, at);
  if (!isOperator(op)) {
    return static_cast<void>(hbxReport(*destination.state, HbxResult::kInconsistent, "bad blitop"));
  }
  const PlaneView plane = destination.packedView();
  blitClipped(plane, boxOf(plane.size()), sliceOf(source.packedView()), at, op);
}

void imBlitOr(HbxImage& destination, const HbxImage& source, Point at) {
  const Point corner = {
      saturate<int32_t>(int64_t{at.x} + source.geometry.x - destination.geometry.x),
      saturate<int32_t>(int64_t{at.y} + source.geometry.y - destination.geometry.y)};
  const PlaneView plane = destination.packedView();
  blitClipped(plane, boxOf(plane.size()), sliceOf(source.packedView()), corner, BlitOp::kOr);
}

// Whether the source lies inside the clip or not, the rasterop picks its kernel by the words that
// a row spans. The area lies inside the destination and the placed source, so it cannot fail.
void blitClipped(const PlaneView& destination, Box clip, const BitmapSlice& source, Point at,
                 BlitOp op) {
  const Box area = intersect(boxAt(at, source.size), clip);
  if (!isOperator(op) || area.empty()) return;
  const Point from = {source.column + (area.x - at.x), area.y - at.y};
  static_cast<void>(i_rasterop(destination, area, ropOf(op) | kRopNoClip, source.plane(), from));
}

void imFillOnes(const PlaneView& bitmap) { fillBox(bitmap, boxOf(bitmap.size()), 1); }

}  // namespace mrc
