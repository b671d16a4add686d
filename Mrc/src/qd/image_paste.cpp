// Pasting positioned images into one.
#include "Mrc/src/qd/image.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// The base is binarised whatever the target's type. Any other image is binarised only for a
// bitonal target and on request; otherwise a bitonal target has it dithered, and a deeper target
// gets just the layer flags.
uint32_t pasteFlags(uint32_t mode, bool isBase, bool intoBitonal) {
  uint32_t flags = 0;
  if (mode & kPasteForeground) flags |= kUseForeground;
  if (mode & kPasteBackground) flags |= kUseBackground;
  if (isBase || (intoBitonal && (mode & kPasteBinarized))) return flags | kBinarize;
  return intoBitonal ? flags | kDitherToBitonal : flags;
}

// Only a side that is longer than the target's is cut; any other is merely clipped when merged.
Box trimmed(const Box& rect, Size target) {
  // With a target 100 wide, a rectangle at x 60 and 80 wide keeps its width and hangs over the
  // edge, while one 150 wide takes the clamped width.
  const Box clamped = ClampRectToSize(rect, target);
  return {rect.x, rect.y, rect.width > target.width ? clamped.width : rect.width,
          rect.height > target.height ? clamped.height : rect.height};
}

}  // namespace

// The rectangle is written whether or not it fits. Only the right and bottom edges are compared
// with the base.
bool Image::FitsAt(Point position, const Image& base, const Image& layer, Box* rect) {
  const Resolution baseDpi = wholeDpi(base.resolution());
  const Resolution layerDpi = wholeDpi(layer.resolution());
  *rect = MapRect(boxAt(mapPoint(position, layerDpi, baseDpi), layer.size()), base, layer);
  const Box bounds = SnapRect(ImageBounds(base), baseDpi, layerDpi);
  return rect->right() <= bounds.right() && rect->bottom() <= bounds.bottom();
}

QK_RESULT Image::PasteLayers(const LayerList& list, bool consume, uint32_t mode) {
  if (list.entries.empty()) return kOk;
  // The first entry is the base that fixes all positions. If its handle is bad this is null, but
  // the loop then returns at its first entry, before the base is used.
  const Image* base = findHandle<Image>(list.entries.front().image);
  OwnedImage spentBase;  // Later entries are still placed by it.
  for (LayerEntry& entry : list.entries) {
    Image* layer = findHandle<Image>(entry.image);
    // Once consumed, the base is still alive in spentBase, so a later entry naming it again has to
    // be refused explicitly.
    if (!layer || layer == spentBase.get()) return kBadImageHandle;
    // An image cannot be pasted into itself; the entry is passed over and stays unconsumed.
    if (layer == this) continue;
    MRC_TRY(PasteLayer(*layer, entry.position, *base, mode));
    if (!consume) continue;
    // The entry gives up its handle before ownership is taken, so the list never names an image
    // that is about to be destroyed. Entries handled before a failure remain pasted and consumed.
    entry.image = kNoHandle;
    OwnedImage spent(layer, {&layer->allocator()});
    if (layer == base) spentBase = std::move(spent);
  }
  return kOk;
}

QK_RESULT Image::PasteLayer(Image& layer, Point position, const Image& base, uint32_t mode) {
  // Positions are given in the base's coordinates, whereas the extent on the next line comes from
  // the layer's own. Both are mapped to this image.
  const Point corner = MapRect(boxAt(position, {}), *this, base).corner();
  const Box area = trimmed(boxAt(corner, MapRect(ImageBounds(layer), *this, layer).size()), size());
  if (area.empty()) return kOk;

  const bool isBase = &layer == &base;
  const bool bitonal = type_ == PixelType::kBitonal;
  OwnedImage piece;
  MRC_TRY(layer.ConvertForOutput(area.size(), type_, pasteFlags(mode, isBase, bitonal), nullptr,
                                 &piece));
  MRC_TRY(piece->SetResolution(resolution()));
  MRC_TRY(piece->ApplyMask());
  // The base is laid down whole. Any other piece with a mask leaves the target visible outside it.
  const bool opaque = isBase || !piece->child(ChildRole::kMask);
  MRC_TRY(Merge(area, piece.get(), {}, opaque ? MergeMode::kCopy : MergeMode::kThroughMask));
  if (!isBase) return kOk;

  // Only the base sets the target's palette; the pieces that follow do not change it.
  MRC_TRY(SetPalette(piece->palette_.data()));
  constexpr uint32_t kLayerModes = kPasteForeground | kPasteBackground | kPasteKeepsLayers;
  // The base's layers are carried over only when neither was asked to be flattened, since a
  // flattened layer is already part of the pasted pixels.
  if (!bitonal || (mode & kLayerModes) != kPasteKeepsLayers) return kOk;
  MRC_TRY(base.CopyBackgroundTo(*this));
  return base.CopyForegroundTo(*this);
}

}  // namespace mrc
