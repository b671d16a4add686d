// Bringing an image, or a band of it, to an output size and pixel type.
#include <algorithm>

#include "Mrc/src/qd/image.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// Takes over size, resolution and owner but no pixels or children.
QK_RESULT createLike(const Image& model, PixelType type, OwnedImage* out) {
  return Image::Create(model.owner(), type, model.size(), model.resolution(), out);
}

// Used for intermediate gray images. A palette and a tone map belong to the final pixel type and
// must not act on the way there. The request is a copy, so the caller's stays whole.
RegionRequest withoutColorMaps(RegionRequest request) {
  request.toneMap = request.palette = nullptr;
  return request;
}

// Layers are dithered to bitonal, whatever is done with their selector.
uint32_t layerFlags(uint32_t flags) { return (flags & ~kBinarize) | kDitherToBitonal; }

// Matches the choice that convertInOneStep makes for RGB to palette, so rendering a band and
// converting a whole image use the same kind of dither.
bool dithersOrdered(PixelType from, PixelType to, uint32_t flags, const uint8_t* palette) {
  return from == PixelType::kRgb && isPalette(to) && !wantsBest(flags) && !palette;
}

// Flattens the layers that the flags put to use into `flat`, on the way to an output of `type`.
// makeSelector(type, out) renders the image without its layers, and makeLayer(layer, type, out)
// renders one of them, both at the size of the output.
template <typename MakeSelector, typename MakeLayer>
QK_RESULT flattenRendition(Image& image, uint32_t flags, PixelType type, MakeSelector makeSelector,
                           MakeLayer makeLayer, OwnedImage* flat) {
  if (!image.usesLayers(flags)) return kInternalError;
  const bool hasForeground = image.child(ChildRole::kForeground) != nullptr;
  CombineTypes types;
  MRC_TRY(Image::ChooseCombineTypes(
      image.childType(hasForeground ? ChildRole::kForeground : ChildRole::kBackground), type,
      &types));

  OwnedImage selector;
  {
    // Hiding the layers makes the image render as a bare selector. The block ends before the loop
    // below, which needs the layers visible again.
    const Image::HiddenLayers alone(image);
    MRC_TRY(makeSelector(types.selector, &selector));
  }
  for (ChildRole role : kLayerRoles) {
    Image* layer = image.layerInUse(role, flags);
    if (!layer) continue;
    OwnedImage rendered;
    MRC_TRY(makeLayer(*layer, types.layers, &rendered));
    // The selector now owns the rendered layers, so FlattenLayers finds them as its children. A
    // layer that the flags leave out stays absent.
    selector->setChild(role, std::move(rendered));
  }
  // The flat image has the type of the layers, not the requested one; the callers convert it
  // afterwards.
  MRC_TRY(createLike(*selector, types.layers, flat));
  return selector->FlattenLayers(**flat);
}

QK_RESULT renderReduced(Image& source, const RegionRequest& request, Image& target) {
  // The last band may reach past the output. With an output height of 1000, position 960 and a
  // target of 100 rows, only 40 are rendered.
  const int32_t rows = std::min(target.GetHeight(), request.output.height - request.position.y);
  return source.scaler().reduce(source, request.output,
                                boxAt(request.position, {target.GetWidth(), rows}), target);
}

QK_RESULT renderOrderedDither(Image& source, const RegionRequest& request, Image& target) {
  // The tone map is built into the dither tables, so it acts before the colours are reduced to
  // indices.
  const uint8_t* map = request.toneMap ? request.toneMap : kIdentityTable.data();
  MRC_TRY(source.scaler().PrepareOrderedDither(target.pixelType(), map));
  return source.scaler().dither(source, request.source, request.position, target);
}

QK_RESULT renderDiffused(Image& source, const RegionRequest& request, Image& target) {
  OwnedImage gray;
  // Diffusion reads gray pixels that match the target one for one. Colour, or a source rectangle
  // other than the target's bounds, first needs a gray image of the target's size; otherwise the
  // source is read directly.
  if (source.pixelType() == PixelType::kRgb || request.source != ImageBounds(target)) {
    MRC_TRY(createLike(target, grayLike(source.pixelType()), &gray));
    MRC_TRY(source.RenderRegionDirect(withoutColorMaps(request), *gray));
  }
  DitherState& dither = source.ditherState();
  // The state belongs to the source image and outlives this call. It is set up only while
  // inactive, so successive bands continue the same diffusion, and just the target is exchanged
  // each time.
  if (!dither.active()) MRC_TRY(dither.Init(target));
  dither.setTarget(&target);
  return dither.Process(gray ? *gray : source);
}

// Makes an image of the pixels that the target is to show, unless the source will do as it is.
QK_RESULT isolateRegion(Image& source, const RegionRequest& request, const Image& target,
                        OwnedImage* region) {
  const bool scales = request.output != source.size();
  const PixelType type = target.pixelType();
  // Reduction ends in gray-4, so a deeper target is reached through that.
  if (source.pixelType() == PixelType::kBitonal && type > PixelType::kGray4 && scales) {
    // The inner call asks for gray-4 and therefore cannot enter this branch again.
    MRC_TRY(createLike(target, PixelType::kGray4, region));
    return source.RenderRegionDirect(withoutColorMaps(request), **region);
  }
  const Box shown = boxAt(request.position, target.size());
  // The target shows the whole output, so no region is made. An empty region tells the caller to
  // use the source itself, and renderConverted scales it if the sizes differ.
  if (shown == boxOf(request.output)) return kOk;
  // For best quality the part is cut at the source's resolution and scaled later, during
  // conversion. Otherwise the next line scales straight to the visible part.
  if (!scales || wantsBest(request.flags)) return source.Crop(request.source, region);
  return source.RescaleRegion(request.output, shown, region);
}

QK_RESULT renderConverted(Image& region, const RegionRequest& request, Image& target) {
  // Only pixels that match the target one for one, with no palette to apply, can go into it
  // without an intermediate image.
  const bool ready = region.size() == target.size() && !request.palette;
  if (ready && convertsDirectly(region.pixelType(), target.pixelType())) {
    convertPixels(region, request.flags, target);
  } else if (ready && region.pixelType() == target.pixelType()) {
    MRC_TRY(target.Merge({}, &region, {}, MergeMode::kCopy));
  } else {
    OwnedImage converted;
    MRC_TRY(region.ConvertForOutputDirect(target.size(), target.pixelType(), request.flags,
                                          request.palette, &converted));
    MRC_TRY(target.Merge({}, converted.get(), {}, MergeMode::kCopy));
  }
  // The tone map is applied last and in place, so it is indexed by the target's pixel values.
  return request.toneMap ? target.ApplyLookupTable(request.toneMap) : kOk;
}

// The scale at which binarising itself gives `size`.
std::optional<uint32_t> binarizingScale(Size source, Size size) {
  // Sizes are compared in halves with the same rounding down as integer scaling. From 801 by 600,
  // a size of 1602 by 1200 gives scale 2, and 1201 by 900 gives scale 1.
  const auto isHalves = [&](int64_t halves) {
    return size.width == source.width * halves / 2 && size.height == source.height * halves / 2;
  };
  if (isHalves(4)) return 2;
  return isHalves(3) ? std::optional(1u) : std::nullopt;
}

}  // namespace

QK_RESULT Image::RenderRegion(const RegionRequest& request, Image& target) {
  return usesLayers(request.flags) ? RenderRegionWithChildren(request, target)
                                   : RenderRegionDirect(request, target);
}

// The tests run from the special routes to the general one: reduction to gray-4, ordered dither
// and diffusion write into the target themselves. Anything else is cut or scaled to a region first
// and then converted.
QK_RESULT Image::RenderRegionDirect(const RegionRequest& request, Image& target) {
  if (type_ == PixelType::kBitonal && target.type_ == PixelType::kGray4 &&
      GetWidth() > request.output.width) {
    return renderReduced(*this, request, target);
  }
  if (dithersOrdered(type_, target.type_, request.flags, request.palette)) {
    return renderOrderedDither(*this, request, target);
  }
  if (isContinuous(type_) && target.type_ == PixelType::kBitonal &&
      dithersToBitonal(request.flags)) {
    return renderDiffused(*this, request, target);
  }
  OwnedImage region;
  MRC_TRY(isolateRegion(*this, request, target, &region));
  return renderConverted(region ? *region : *this, request, target);
}

// Selector and layers are each rendered at the band's size, flattened, and only then brought to
// the target's type.
QK_RESULT Image::RenderRegionWithChildren(const RegionRequest& request, Image& target) {
  const auto renderSelector = [&](PixelType type, OwnedImage* selector) {
    MRC_TRY(createLike(target, type, selector));
    return RenderRegionDirect(request, **selector);
  };
  const auto renderLayer = [&](Image& layer, PixelType type, OwnedImage* rendered) {
    RegionRequest ofLayer = request;
    // A layer may cover less than the selector, so the mapped rectangle is limited to the pixels
    // it has.
    ofLayer.source = intersect(MapRect(request.source, layer, *this), ImageBounds(layer));
    ofLayer.flags = layerFlags(request.flags);
    MRC_TRY(createLike(target, type, rendered));
    return layer.RenderRegion(ofLayer, **rendered);
  };
  OwnedImage flat;
  MRC_TRY(flattenRendition(*this, request.flags, target.type_, renderSelector, renderLayer, &flat));
  // The band's position serves as the dither phase, so that the pattern runs on from one band to
  // the next.
  MRC_TRY(flat->ConvertType(target.type_, request.flags, request.position, request.palette));
  return target.Merge({}, flat.get(), {}, MergeMode::kCopy);
}

QK_RESULT Image::ConvertForOutput(Size size, PixelType type, uint32_t flags, const uint8_t* palette,
                                  OwnedImage* out) {
  return usesLayers(flags) ? ConvertForOutputWithChildren(size, type, flags, palette, out)
                           : ConvertForOutputDirect(size, type, flags, palette, out);
}

QK_RESULT Image::ConvertForOutputDirect(Size size, PixelType type, uint32_t flags,
                                        const uint8_t* palette, OwnedImage* out) {
  if (size == this->size() && !palette) {
    // Clone is needed because ConvertType reports an error when asked for a copy of the same type.
    // With a null `out` it does nothing, which is right for an image that already fits.
    return type == type_ ? Clone(out) : ConvertType(type, flags, {}, nullptr, out);
  }
  if (type == type_ && !palette) return ResizeSmooth(size, flags, out);
  if (dithersOrdered(type_, type, flags, palette)) return OrderedDither(size, type, {}, out);
  // Colour is reduced to gray before scaling, so one channel is scaled and not three. The second
  // step then starts from gray-8 and does not come back here.
  if (type_ == PixelType::kRgb && (type == PixelType::kBitonal || isGray(type))) {
    return inTwoSteps(
        out,
        [&](OwnedImage* gray) { return ConvertType(PixelType::kGray8, flags, {}, nullptr, gray); },
        [&](Image& gray) { return gray.ConvertForOutput(size, type, flags, nullptr); });
  }
  if (isGray(type_) && type == PixelType::kBitonal && wantsBest(flags) && binarizes(flags)) {
    if (const auto scale = binarizingScale(this->size(), size)) return Binarize(flags, *scale);
  }

  // Shrinking a bitonal image directly would lose partly covered pixels. Going through gray-4
  // keeps their coverage as a shade, which deeper types can show.
  const bool reducesToGray = type_ == PixelType::kBitonal && size.width < GetWidth() &&
                             (isContinuous(type) || type == PixelType::kPalette8);
  // Scaling comes first and the type follows in place. If the scaled image already has the wanted
  // type and no palette is given, the second step has nothing to do.
  return inTwoSteps(
      out,
      [&](OwnedImage* scaled) {
        return reducesToGray ? ScaleToGray4(size, scaled) : ResizeSmooth(size, flags, scaled);
      },
      [&](Image& scaled) { return scaled.ConvertType(type, flags, {}, palette); });
}

QK_RESULT Image::ConvertForOutputWithChildren(Size size, PixelType type, uint32_t flags,
                                              const uint8_t* palette, OwnedImage* out) {
  const auto convertSelector = [&](PixelType selectorType, OwnedImage* selector) {
    return ConvertForOutputDirect(size, selectorType, flags, palette, selector);
  };
  const auto convertLayer = [&](Image& layer, PixelType layerType, OwnedImage* converted) {
    // Calls the general entry, not the direct one, so a layer that has usable layers of its own is
    // flattened in turn.
    return layer.ConvertForOutput(size, layerType, layerFlags(flags), palette, converted);
  };
  OwnedImage flat;
  MRC_TRY(flattenRendition(*this, flags, type, convertSelector, convertLayer, &flat));
  MRC_TRY(flat->ConvertType(type, flags, {}, palette));
  if (out) {
    *out = std::move(flat);
    return kOk;
  }
  // In place, the layers are now part of the flat pixels, so they are released before the new
  // raster is taken over. If they stayed, a later rendering would apply them twice.
  ReleaseForeground();
  ReleaseBackground();
  MRC_TRY(takeRaster(type, std::move(flat->raster_), nullptr));
  return SetPalette(palette);
}

}  // namespace mrc
