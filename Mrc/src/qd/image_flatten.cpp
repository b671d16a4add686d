// Flattening a selector and its two layers into one image.
#include <algorithm>

#include "Mrc/src/qd/image.h"
#include "imagelib/ops/combine.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// Goes by depth, so it covers gray as well as palette types of four bits.
bool isFourBit(PixelType type) { return BitsPerPixelOfType(type) == 4; }

// A one-channel layer serves every channel.
const PIXR* layerChannel(const Image* layer, int32_t channel) {
  // For a gray layer, channel 2 is clamped to channel 0. A missing layer yields null, which is
  // handed on to the select call as the sign that it is absent.
  return layer ? &channelOf(*layer->raster(), std::min(channel, layer->channels() - 1)) : nullptr;
}

// Calls select(background, foreground, slot) for each channel of the destination.
template <typename Select>
QK_RESULT selectChannels(const Image& selector, Image& destination, Select select) {
  for (int32_t c = 0; c < destination.channels(); ++c) {
    // The slot already points at the destination's channel, so the result is written into the
    // existing raster. If a later channel fails, the earlier ones stay written.
    PIXR* out = &channelOf(*destination.raster(), c);
    MRC_TRY(IpwToResult(select(layerChannel(selector.child(ChildRole::kBackground), c),
                               layerChannel(selector.child(ChildRole::kForeground), c), &out)));
  }
  return kOk;
}

// Without a background, the black is added to what the destination holds.
QK_RESULT flattenBitonal(const Image& selector, Image& destination) {
  if (selector.pixelType() != PixelType::kBitonal) return kBadParam;
  if (destination.pixelType() != PixelType::kBitonal) return kInternalError;
  if (const Image* background = selector.child(ChildRole::kBackground)) {
    MRC_TRY(destination.Merge({}, background, {}, MergeMode::kCopy));
    // Modes speak of whiteness, so this yields white where the selector is black and keeps the
    // background elsewhere. That clears the ground for the foreground, which is added below.
    MRC_TRY(destination.Merge({}, &selector, {}, MergeMode::kNotWithoutDestination));
  }
  // The ink is put together in a working image so that the selector is not altered.
  OwnedImage ink;
  MRC_TRY(Image::Create(selector.owner(), PixelType::kBitonal, selector.size(), {}, &ink));
  MRC_TRY(ink->Merge({}, &selector, {}, MergeMode::kCopy));
  if (const Image* foreground = selector.child(ChildRole::kForeground)) {
    // OR of whiteness leaves black only where both selector and foreground are black. Without a
    // foreground the ink is the selector itself, as if the foreground were solid black.
    MRC_TRY(ink->Merge({}, foreground, {}, MergeMode::kOr));
  }
  // AND of whiteness adds the ink's black. A pixel with black selector and white foreground was
  // cleared above and gets no ink, so it ends white.
  return destination.Merge({}, ink.get(), {}, MergeMode::kAnd);
}

PixelType typeOf(const Image* layer) { return layer ? layer->pixelType() : PixelType::kNone; }

}  // namespace

// Decides whether the gray selection can handle a set of layers; kNone stands for a missing layer,
// and at least one must be present. The band must be RGB exactly when some layer is: gray over RGB
// needs an RGB band, and two gray layers are refused one.
QK_RESULT Image::checkBandTypes(PixelType foreground, PixelType background, PixelType band) {
  if (foreground == PixelType::kNone && background == PixelType::kNone) {
    return kInternalError;
  }
  if (foreground == PixelType::kBitonal || background == PixelType::kBitonal) {
    return kNotImplemented;
  }
  if (isFourBit(foreground) || isFourBit(background)) return kBadParam;
  const bool colored = foreground == PixelType::kRgb || background == PixelType::kRgb;
  return colored == (band == PixelType::kRgb) ? kOk : kNotImplemented;
}

QK_RESULT Image::FlattenLayers(Image& destination) const {
  const PixelType foreground = typeOf(child(ChildRole::kForeground));
  const PixelType background = typeOf(child(ChildRole::kBackground));
  // Tested before the bitonal case, so a bitonal layer paired with a four-bit one is refused and
  // never reaches flattenBitonal.
  if (isFourBit(foreground) || isFourBit(background)) return kBadParam;
  if (foreground == PixelType::kBitonal || background == PixelType::kBitonal) {
    return flattenBitonal(*this, destination);
  }
  // The caller learns only that the types do not fit; the finer codes of checkBandTypes are not
  // passed on here.
  if (failed(checkBandTypes(foreground, background, destination.type_))) {
    return kInternalError;
  }
  return selectChannels(*this, destination, [&](const PIXR* back, const PIXR* front, PIXR** out) {
    return w_grayBinarySelect(state(), back, front, raster(), out);
  });
}

QK_RESULT Image::FlattenLayersBand(int32_t firstRow, int32_t rowCount, Image& band) const {
  MRC_TRY(checkBandTypes(typeOf(child(ChildRole::kForeground)),
                         typeOf(child(ChildRole::kBackground)), band.type_));
  for (ChildRole role : kLayerRoles) {
    // A layer narrower than the selector could not supply every column of the band. A wider one is
    // accepted.
    if (child(role) && child(role)->GetWidth() < GetWidth()) return kBadParam;
  }
  return selectChannels(*this, band, [&](const PIXR* back, const PIXR* front, PIXR** out) {
    return w_grayBinarySelectBand(state(), back, front, raster(), firstRow, rowCount, out);
  });
}

// Picks the types to which a selector and its layers are rendered before FlattenLayers joins them.
// Bitonal output keeps everything bitonal and so leads to flattenBitonal. Other outputs use a
// gray-4 selector with layers of gray-8 or RGB, which avoids the four-bit layers that flattening
// refuses.
QK_RESULT Image::ChooseCombineTypes(PixelType layer, PixelType output, CombineTypes* types) {
  if (output == PixelType::kBitonal) {
    *types = {PixelType::kBitonal, PixelType::kBitonal};
    return kOk;
  }
  if (!isGray(output) && (BitsPerPixelOfType(output) == 0 || BitsPerPixelOfType(layer) == 0)) {
    return kInternalError;
  }
  // Colour is kept only if both ends can use it. A palette layer bound for RGB is rendered as RGB,
  // but bound for gray-8 it is rendered as gray-8.
  const bool colored = !isGray(output) && (isPalette(layer) || layer == PixelType::kRgb);
  *types = {PixelType::kGray4, colored ? PixelType::kRgb : PixelType::kGray8};
  return kOk;
}

}  // namespace mrc
