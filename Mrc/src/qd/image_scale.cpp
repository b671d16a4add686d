// Changing an image's size.
#include "Mrc/src/qd/image.h"
#include "imagelib/core/properties.h"
#include "imagelib/ops/expand.h"
#include "imagelib/ops/subsample.h"

namespace mrc {

using enum QK_RESULT;

namespace {

bool isMultiple(Size large, Size small, int64_t factor) {
  return large.width == small.width * factor && large.height == small.height * factor;
}

// Powers of two have operations of their own.
IpwResult replicate(IPWState* state, const PIXR* source, Size size, PIXR** slot) {
  const Size old = shapeOf(*source).size();
  for (int32_t factor : {2, 4, 8, 16, 32}) {
    if (isMultiple(size, old, factor)) return w_expand(state, source, factor, slot);
    if (isMultiple(old, size, factor)) return w_subsample(state, source, factor, slot);
  }
  return w_rescale(state, source, size, slot);
}

// The size at which an image keeps its extent.
std::optional<Size> sizeAt(const Image& image, Resolution to) {
  const Resolution from = image.resolution();
  if (from.x == 0 || from.y == 0 || to.x == 0 || to.y == 0) return std::nullopt;
  return Size{saturate<int32_t>(scaleToNearest(image.GetWidth(), to.x, from.x)),
              saturate<int32_t>(scaleToNearest(image.GetHeight(), to.y, from.y))};
}

}  // namespace

QK_RESULT Image::commitResized(PixelType type, OwnedPixr raster, uint32_t flags, OwnedImage* out) {
  MRC_TRY(IpwToResult(w_setPixrResolution(state(), raster.get(), resolution())));
  const Box bounds = boxOf(shapeOf(*raster).size());
  return commit(type, std::move(raster), out, [&](ChildRole role, Image& child, OwnedImage* made) {
    const Box area = role == ChildRole::kMask ? bounds : MapRect(bounds, child, *this);
    return child.ResizeSmooth(area.size(), flags, made);
  });
}

QK_RESULT Image::Resize(Size size, uint32_t flags, OwnedImage* out) {
  OwnedPixr resized(state());
  MRC_TRY(IpwToResult(replicate(state(), raster(), size, resized.slot())));
  return commitResized(type_, std::move(resized), flags, out);
}

QK_RESULT Image::ResizeSmooth(Size size, uint32_t flags, OwnedImage* out) {
  if (!smooths(flags) || !isContinuous(type_)) return Resize(size, flags, out);
  OwnedPixr resized(state());
  MRC_TRY(IpwToResult(w_rescaleGray(state(), raster(), size, resized.slot())));
  MRC_TRY(commitResized(type_, std::move(resized), flags, out));
  return (out ? **out : *this).ApplyMask();
}

QK_RESULT Image::ScaleToGray4(Size size, OwnedImage* out) {
  ImageScaler scaler(owner());
  // An output that the image cannot be reduced to is refused before the gray image is made.
  MRC_TRY(scaler.PrepareReduce(*this, 0, size.width, size));
  OwnedImage gray;
  MRC_TRY(Create(owner(), PixelType::kGray4, size, resolution(), &gray));
  MRC_TRY(scaler.reduce(*this, size, boxOf(size), *gray));
  return commitResized(PixelType::kGray4, std::move(gray->raster_), kQualityPlain, out);
}

QK_RESULT Image::RescaleRegion(Size size, const Box& region, OwnedImage* out) {
  if (!out || usesLayers(kUseForeground | kUseBackground)) return kNotImplemented;
  MRC_TRY(scaler_.PrepareRescale(*this, size));
  const RectRec area{region};
  OwnedPixr part(state());
  MRC_TRY(IpwToResult(
      w_rescaleWithTable(state(), raster(), &area, scaler_.rescaleTable(), part.slot())));
  MRC_TRY(commit(type_, std::move(part), out, [&](ChildRole, Image& mask, OwnedImage* made) {
    return mask.RescaleRegion(size, region, made);
  }));
  MRC_TRY((*out)->SetResolution(resolution()));
  return (*out)->ApplyMask();
}

QK_RESULT Image::ResizeToResolution(Resolution resolution, uint32_t flags, OwnedImage* out) {
  const std::optional<Size> size = sizeAt(*this, resolution);
  if (!size) return kInternalError;
  MRC_TRY(ResizeSmooth(*size, flags, out));
  return (out ? **out : *this).SetResolution(resolution);
}

QK_RESULT Image::ConvertToResolution(Resolution resolution, PixelType type, uint32_t flags,
                                     OwnedImage* out) {
  const std::optional<Size> size = sizeAt(*this, resolution);
  if (!size) return kInternalError;
  MRC_TRY(ConvertForOutput(*size, type, flags, nullptr, out));
  return (out ? **out : *this).SetResolution(resolution);
}

}  // namespace mrc
