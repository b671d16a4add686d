// Copies of an image and of its regions.
#include "Mrc/src/qd/image.h"
#include "imagelib/core/drawing.h"
#include "imagelib/ops/left_out.h"

namespace mrc {

using enum QK_RESULT;

// Copies the raster and then, through the callback, each child in the same way. A null `out` is a
// successful no-op, which commitConverted uses to leave children out.
QK_RESULT Image::Clone(OwnedImage* out) {
  if (!out) return kOk;
  OwnedPixr copy(state());
  MRC_TRY(IpwToResult(w_copyPixr(state(), raster(), copy.slot())));
  return commit(type_, std::move(copy), out,
                [](ChildRole, Image& child, OwnedImage* made) { return child.Clone(made); });
}

// An absent child counts as success and leaves the destination's own child untouched. Sizes must
// match, and the destination changes only after the copy has been made.
QK_RESULT Image::copyChildTo(ChildRole role, Image& to) const {
  if (to.size() != size()) return kInternalError;
  if (!child(role)) return kOk;
  OwnedImage copy;
  MRC_TRY(child(role)->Clone(&copy));
  to.setChild(role, std::move(copy));
  return kOk;
}

QK_RESULT Image::Crop(const Box& rect, OwnedImage* out) {
  if (!out) {
    rendition_.OnCrop(rect);
    return IpwToResult(w_cutRectIP(state()));
  }
  const RectRec area{rect};
  OwnedPixr part(state());
  MRC_TRY(IpwToResult(w_extractPixrRect(state(), raster(), &area, part.slot())));
  return commit(type_, std::move(part), out, [&](ChildRole role, Image& child, OwnedImage* made) {
    // The mask shares this image's pixel grid, so it is cut by the same rectangle. A layer may
    // have a grid of its own, so the rectangle is mapped to it first.
    return child.Crop(role == ChildRole::kMask ? rect : MapRect(rect, child, *this), made);
  });
}

QK_RESULT Image::FreeRaster(PIXR** raster) const {
  return IpwToResult(w_destroyPixr(state(), raster));
}

// Builds the list aside and moves it out at the end. On a bad handle or lack of memory, `*list`
// keeps its old content and the references gathered so far are dropped.
QK_RESULT Image::MakeRasterList(std::span<const LayerEntry> items, RasterList* list) const {
  RasterList made(allocator());
  for (const LayerEntry& item : items) {
    Image* image = findHandle<Image>(item.image);
    if (!image) return kBadParam;
    OwnedPixr shared(image->state());
    // The entry holds a reference to the image's raster, not a copy of the pixels.
    MRC_TRY(IpwToResult(w_createPixrReference(image->state(), image->raster(), shared.slot())));
    if (!made.push({item.position, std::move(shared)})) return kOutOfMemory;
  }
  *list = std::move(made);
  return kOk;
}

void Image::FreeRasterList(RasterList* list) {
  if (list) list->clear();
}

// Moving the content into a local destroys it on return. Unlike FreeRasterList, this needs a
// non-null list.
void FreeRasterListBlock(RasterList* list) { const RasterList dropped = std::move(*list); }

CropAndRotateParams MakeCropAndRotateParams(const std::array<uint32_t, 8>& values,
                                            int32_t milliDegrees) {
  constexpr double kTurn = 32768;
  const auto& v = values;
  // A full turn is 32768 units, so 90000 thousandths of a degree become 90 * 32768 / 360 = 8192.
  // The last two pairs of values change places on the way.
  return {.angle = milliDegrees * 0.001 * kTurn / 360,
          .values = {v[0], v[1], v[2], v[3], v[6], v[7], v[4], v[5]}};
}

}  // namespace mrc
