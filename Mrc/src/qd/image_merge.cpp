// Merging one image into another, filling, and applying a mask.
#include <algorithm>

#include "Mrc/src/qd/image.h"
#include "imagelib/core/drawing.h"
#include "imagelib/ops/combine.h"
#include "imagelib/ops/depth.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// Depends on the order of the enumeration: kInvert and the modes after it work on the destination
// alone.
bool needsSource(MergeMode mode) { return mode < MergeMode::kInvert; }

// Bitonal pixels are the negation of their whiteness, both as operands and as the result.
RopCode ropOf(MergeMode mode, PixelType type) {
  // XOR with all ones turns ink bits into whiteness, and XOR with zero leaves deeper pixels as
  // they are. The table below can thus be written once for both kinds.
  const RopCode flip = type == PixelType::kBitonal ? kRopSet : kRopClear;
  const RopCode d = kRopDest ^ flip;
  const RopCode s = kRopSource ^ flip;
  // Each even mode negates the one before it.
  const std::array functions = {d & s, d | s, d ^ s, d & ropNot(s), s & ropNot(d), s, ropNot(d)};
  // Modes are counted from 1 and come in pairs, so index / 2 picks the function and index % 2
  // tells whether it is negated.
  const uint32_t index = static_cast<uint32_t>(mode) - 1;

  if (mode == MergeMode::kBlack) return flip;
  if (mode == MergeMode::kWhite) return type == PixelType::kPalette8 ? kRopClear : ropNot(flip);
  // The result is flipped back to the type's own sense. For kAnd on bitonal pixels, NOT(NOT d AND
  // NOT s) becomes d OR s on the raw bits, so the black of both operands adds up.
  return functions[index / 2] ^ (index % 2 == 0 ? flip : ropNot(flip));
}

QK_RESULT combine(Image& target, const Box& area, RopCode code, const PIXR* source, Point from) {
  return IpwToResult(w_rasterop(target.state(), target.raster(), area, code, source, from));
}

// Of a bitonal source only the black pixels count.
QK_RESULT pasteThroughMask(Image& target, const Box& area, const Image& source, Point from) {
  // The source must have a mask; Merge checks this before calling.
  const PIXR* mask = source.child(ChildRole::kMask)->raster();
  if (source.pixelType() != PixelType::kBitonal) {
    return IpwToResult(w_pasteThroughMask(target.state(), source.raster(), from, mask, from, area,
                                          target.raster()));
  }
  OwnedImage ink;
  MRC_TRY(Image::Create(target.owner(), PixelType::kBitonal, area.size(), {}, &ink));
  // Ink is the mask's set bits narrowed to the source's black. These codes act on raw bits, not on
  // whiteness, so the final OR adds black to the target, and white source pixels leave it as it
  // was.
  MRC_TRY(combine(*ink, ImageBounds(*ink), kRopCopy, mask, from));
  MRC_TRY(combine(*ink, ImageBounds(*ink), kRopAnd, source.raster(), from));
  return combine(target, area, kRopOr, ink->raster(), {});
}

// A bitonal source adds its black, or its white, to every channel of a deeper image.
QK_RESULT stencil(Image& target, const Box& area, const Image& source, Point from, MergeMode mode) {
  const bool blackens = mode == MergeMode::kThroughMask;
  if (source.pixelType() != PixelType::kBitonal || (!blackens && mode != MergeMode::kOr)) {
    return kInternalError;
  }
  // The source is spread to the target's depth first, so each pixel becomes all zeros or all ones.
  // AND with zeros blackens and with ones keeps; OR with ones whitens and with zeros keeps.
  OwnedImage levels;
  MRC_TRY(Image::Create(target.owner(), grayLike(target.pixelType()), source.size(), {}, &levels));
  convertPixels(source, 0, *levels);
  for (int32_t c = 0; c < target.channels(); ++c) {
    MRC_TRY(IpwToResult(
        i_rasterop(target.plane(c), area, blackens ? kRopAnd : kRopOr, levels->plane(), from)));
  }
  return kOk;
}

// Green counts twice, so pure green scores 510 against 255 for pure red. The strict comparison
// keeps the lowest index on a tie, and an empty palette gives 0.
uint8_t brightestEntry(Bytes palette) {
  const auto brightness = [&](size_t index) {
    const CmapEntry entry = paletteEntry(palette, index);
    return entry.red + 2 * entry.green + entry.blue;
  };
  size_t brightest = 0;
  for (size_t i = 1; i < palette.size() / kPaletteEntryBytes; ++i) {
    if (brightness(i) > brightness(brightest)) brightest = i;
  }
  return static_cast<uint8_t>(brightest);
}

}  // namespace

QK_RESULT Image::Merge(std::optional<Box> rect, const Image* source, Point from, MergeMode mode) {
  if (mode < MergeMode::kAnd || mode > MergeMode::kWhite) return kInternalError;
  if (needsSource(mode) && !source) return kInternalError;
  // A rendition derived from the old pixels no longer holds. The mark is cleared before drawing,
  // so it is gone even if the drawing fails.
  rendition_.valid = {};
  const Box area = rect.value_or(ImageBounds(*this));
  if (!needsSource(mode)) return combine(*this, area, ropOf(mode, type_), nullptr, {});

  const bool masked = source->child(ChildRole::kMask) != nullptr;
  // With no mask to paste through, every pixel of the source counts, which is a plain copy.
  if (mode == MergeMode::kThroughMask && !masked && bitsPerPixel() == 8) mode = MergeMode::kCopy;
  // Pixels of different depths cannot be combined bit by bit, so such pairs are left to stencil,
  // which accepts only a bitonal source and two of the modes.
  if (source->bitsPerPixel() != bitsPerPixel()) return stencil(*this, area, *source, from, mode);
  if (mode == MergeMode::kThroughMask && masked) {
    return pasteThroughMask(*this, area, *source, from);
  }
  return combine(*this, area, ropOf(mode, type_), source->raster(), from);
}

// Fills with pure black or pure white only; a null colour means white. The null test comes first
// in each condition, so the colour is never read through a null pointer.
QK_RESULT Image::Fill(std::optional<Box> rect, const uint8_t* rgb, OwnedImage* out) {
  const auto isAll = [&](int value) { return std::count(rgb, rgb + kColorChannels, value) == 3; };
  const bool white = !rgb || isAll(255);
  if (!white && !isAll(0)) return kNotImplemented;
  // With `out` the copy is filled and this image stays as it is; without it the fill is done in
  // place.
  return inTwoSteps(
      out, [&](OwnedImage* copy) { return Clone(copy); },
      [&](Image& image) {
        image.rendition_.Invalidate();
        return image.Merge(rect, nullptr, {}, white ? MergeMode::kWhite : MergeMode::kBlack);
      });
}

QK_RESULT Image::ApplyMask() {
  const Image* mask = child(ChildRole::kMask);
  if (!mask) return kOk;
  // The mask is applied pixel for pixel, so it has to be bitonal and share the image's resolution.
  if (mask->resolution() != resolution() || mask->type_ != PixelType::kBitonal) {
    return kInternalError;
  }
  MRC_TRY(IpwToResult(w_combineGrayBinaryChannels(state(), raster(), mask->raster(),
                                                  MaskOp::kWhitenOutside, raster())));
  // In a palette image the whitened pixels hold the last index, whose colour may be anything, so
  // they are moved to the brightest entry.
  return isPalette(type_) ? MapLastIndexToBrightest() : kOk;
}

QK_RESULT Image::MapLastIndexToBrightest() {
  if (!isPalette(type_)) return kBadImageType;
  LookupTable table = kIdentityTable;
  table[PaletteSize() - 1] = brightestEntry(palette());
  // The table is the identity but for its last used entry, so other indices pass through. The
  // result goes back into the image's own raster slot.
  return IpwToResult(w_mapPixelsThroughLut(state(), raster(), table.data(), raster_.slot()));
}

}  // namespace mrc
