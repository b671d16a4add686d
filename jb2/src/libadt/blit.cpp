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

// `area` lies inside the destination and inside the placed source, so the rasterop cannot fail.
void combine(const PlaneView& destination, Box area, const BitmapSlice& source, Point at,
             BlitOp op) {
  if (area.empty()) return;
  const Point from = {source.column + (area.x - at.x), area.y - at.y};
  static_cast<void>(i_rasterop(destination, area, ropOf(op) | kRopNoClip, source.plane(), from));
}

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
  blitOrClipped(plane, boxOf(plane.size()), sliceOf(source.packedView()), corner);
}

void blitClipped(const PlaneView& destination, Box clip, const BitmapSlice& source, Point at,
                 BlitOp op) {
  if (op == BlitOp::kOr) return blitOrClipped(destination, clip, source, at);
  if (isOperator(op)) combine(destination, intersect(boxAt(at, source.size), clip), source, at, op);
}

void blitOrClipped(const PlaneView& destination, Box clip, const BitmapSlice& source, Point at) {
  if (clip.contains(boxAt(at, source.size))) return blitOrWords(destination, source, at);
  blitOrRect(destination, clip, source, at);
}

void blitOrRect(const PlaneView& destination, Box clip, const BitmapSlice& source, Point at) {
  combine(destination, intersect(boxAt(at, source.size), clip), source, at, BlitOp::kOr);
}

void blitOrWords(const PlaneView& destination, const BitmapSlice& source, Point at) {
  combine(destination, boxAt(at, source.size), source, at, BlitOp::kOr);
}

void imFillOnes(const PlaneView& bitmap) { fillBox(bitmap, boxOf(bitmap.size()), 1); }

}  // namespace mrc
