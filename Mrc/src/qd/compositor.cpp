// LayerCompositor, the task that renders a page from its images.
#include "Mrc/src/qd/compositor.h"

#include <algorithm>

namespace mrc {

using enum QK_RESULT;

// What the images of a list have in common.
struct LayerCompositor::Survey {
  struct Layer {
    Image* image;
    Box bounds;
  };

  Buffer<Layer> layers;
  PixelType type = PixelType::kNone;
  // The one that selects between layers, or else the first bitonal one of full resolution.
  const Image* maskImage = nullptr;
};

// The steps depend on one another: findImages settles the page's resolution, placeImages needs it
// to size the page, configureFor fills gaps in the settings from that size, and planBands cuts the
// resulting region into the bands that the painters and band images are made for.
QK_RESULT LayerCompositor::Init(const LayerList& list, RowLayout layout, int32_t bandRows,
                                const RenderSettings& settings) {
  if (settings.size != RenderSettings::kSize) return kBadParam;
  Survey found;
  MRC_TRY(findImages(list, settings.flags, &found));
  MRC_TRY(placeImages(&found));
  MRC_TRY(configureFor(found.type, settings, layout));
  planBands(SetupChildGrid(found.maskImage), bandRows > 0 ? bandRows : kDefaultBandRows);

  const bool reduces = found.maskImage && page_.shrinks();
  MRC_TRY(makePainters(found, reduces));
  // A bitonal page that shrinks is composed in 4-bit gray, which has levels between black and
  // white. makeBandImages then adds a conversion if bitonal output is wanted.
  const bool turnsGray = reduces && found.type == PixelType::kBitonal;
  return makeBandImages(turnsGray ? PixelType::kGray4 : found.type);
}

// Takes the highest resolution of each axis on its own, so images of 300 by 600 and 600 by 300
// make a page of 600 by 600. Child layers count towards the type only when the flags use them.
// Where several images have such layers, the last becomes maskImage.
QK_RESULT LayerCompositor::findImages(const LayerList& list, uint32_t flags, Survey* found) {
  if (!found->layers.allocate(allocator(), list.entries.size())) return kOutOfMemory;
  Survey::Layer* next = found->layers.data();
  for (const LayerEntry& entry : list.entries) {
    Image* image = findHandle<Image>(entry.image);
    if (!image) return kBadImageHandle;
    *next++ = {image, boxAt(entry.position, {})};

    page_.resolution = {std::max(page_.resolution.x, image->GetXResolution()),
                        std::max(page_.resolution.y, image->GetYResolution())};
    found->type = MergePixelType(found->type, image->pixelType());
    for (ChildRole role : kLayerRoles) {
      if (!image->layerInUse(role, flags)) continue;
      found->type = MergePixelType(found->type, image->childType(role));
      found->maskImage = image;
    }
  }
  return kOk;
}

QK_RESULT LayerCompositor::placeImages(Survey* found) {
  Box all;
  for (auto& [image, bounds] : found->layers) {
    // This waits for a second pass because the page's resolution is final only once every image
    // was seen. An image 100 pixels wide at a quarter of that resolution takes up 400.
    const Point size =
        mapPoint({image->GetWidth(), image->GetHeight()}, page_.resolution, image->resolution());
    bounds = boxAt(bounds.corner(), {size.x, size.y});
    all = Rect::Union(all, bounds);
    if (!found->maskImage && image->pixelType() == PixelType::kBitonal &&
        image->resolution() == page_.resolution) {
      found->maskImage = image;
    }
  }
  page_.extent = all.size();
  return all.empty() ? kInternalError : kOk;
}

QK_RESULT LayerCompositor::configureFor(PixelType pageType, RenderSettings settings,
                                        RowLayout layout) {
  if (settings.pixelType == PixelType::kNone) settings.pixelType = pageType;
  if (settings.output.width == 0) settings.output.width = page_.extent.width;
  if (settings.output.height == 0) settings.output.height = page_.extent.height;
  if (settings.region.width == 0 || settings.region.height == 0) {
    settings.region = boxOf(settings.output);
  }
  MRC_TRY(configure(settings, layout));
  // This has to follow configure(), which overwrites settings_. Null already stands for the
  // default palette.
  if (IsDefaultPalette(settings.pixelType, settings.palette)) settings_.palette = nullptr;
  page_.output = settings.output;
  return kOk;
}

// Bands that start on whole pixels of the coarsest layer scale it without a shift.
Size LayerCompositor::SetupChildGrid(const Image* maskImage) const {
  constexpr Size kEveryPixel = {1, 1};
  if (!maskImage) return kEveryPixel;
  const Resolution fine = wholeDpi(page_.resolution);
  Resolution coarse = wholeDpi(maskImage->resolution());
  for (ChildRole role : kLayerRoles) {
    if (!maskImage->child(role)) continue;
    const Resolution own = wholeDpi(maskImage->child(role)->resolution());
    coarse = {std::min(coarse.x, own.x), std::min(coarse.y, own.y)};
  }
  // A 600 dpi page with a 100 dpi background gets cells of 6 by 6. With 250 dpi the division
  // leaves a remainder, and a zero resolution cannot divide at all, so both fall back to single
  // pixels.
  if (coarse.x == 0 || coarse.y == 0 || fine.x % coarse.x != 0 || fine.y % coarse.y != 0) {
    return kEveryPixel;
  }
  return {static_cast<int32_t>(fine.x / coarse.x), static_cast<int32_t>(fine.y / coarse.y)};
}

void LayerCompositor::planBands(Size grid, int32_t bandRows) {
  const Box region = MapRect(settings_.region, page_.extent, page_.output);
  alignedRegion_ = ClampRectToSize(AlignRectToGrid(region, grid), page_.extent);

  // Converts the band height to page rows, rounded to whole cells, at least one. For 16 output
  // rows, a page of 6600 rows shown in 1100 gives 96, and cells of 10 make that 100.
  const auto rows =
      saturate<int64_t>(scaleToNearest(page_.extent.height, bandRows, page_.output.height));
  const int64_t cells = std::max<int64_t>((rows + grid.height / 2) / grid.height, 1);
  bandHeight_ = static_cast<int32_t>(std::min<int64_t>(cells * grid.height, page_.extent.height));
}

QK_RESULT LayerCompositor::makePainters(const Survey& found, bool reduces) {
  if (!painters_.reserve(found.layers.size())) return kOutOfMemory;
  for (const auto& [image, bounds] : found.layers) {
    // The first image counts as the page's base even if it has a mask, so only later ones are
    // masked items and miss the kWhole reduction.
    const bool isMaskedItem = !painters_.empty() && image->child(ChildRole::kMask);
    Reduction reduction = Reduction::kReplicate;
    if (reduces && image == found.maskImage && !isMaskedItem) {
      reduction = Reduction::kWhole;
    } else if (reduces && image->pixelType() == PixelType::kBitonal) {
      reduction = Reduction::kEachPiece;
    }
    if (!painters_.push({*image, bounds, page_, settings_.flags, reduction})) {
      return kOutOfMemory;
    }
    MRC_TRY(painters_.back().prepare(alignedRegion_));
  }
  return kOk;
}

QK_RESULT LayerCompositor::makeBandImage(PixelType type, OwnedImage* image) const {
  // A band may straddle one output row more than a band at the origin does.
  const int64_t tallest = int64_t{page_.toOutput({0, 0, 1, bandHeight_}).height} + 1;
  Size size = page_.toOutput(alignedRegion_).size();
  size.height = static_cast<int32_t>(std::min<int64_t>(size.height, tallest));

  const Resolution resolution = {
      saturate<uint32_t>(
          scaleToNearest(page_.resolution.x, page_.output.width, page_.extent.width)),
      saturate<uint32_t>(
          scaleToNearest(page_.resolution.y, page_.output.height, page_.extent.height))};
  return Image::Create(owner(), type, size, resolution, image);
}

// Each image of a palette page has a palette of its own, so the page is composed in colour. It is
// then converted as a palette is, to the nearest entry or gray, and not by dither or by weights.
QK_RESULT LayerCompositor::makeBandImages(PixelType pageType) {
  const PixelType wanted = settings_.pixelType;
  PixelType reached = isPalette(pageType) ? PixelType::kRgb : pageType;
  MRC_TRY(makeBandImage(reached, &composed_));

  const bool diffuses = wantsBest(settings_.flags) && wanted != pageType;
  // The matcher serves a palette page that goes to gray, or to a palette without diffusion. When
  // best quality is asked for and the wanted palette type differs from the page's, the step is
  // skipped and converted_ takes the composed colours directly.
  if (isPalette(pageType) && (isGray(wanted) || (isPalette(wanted) && !diffuses))) {
    reached = isGray(wanted) ? grayLike(pageType) : wanted;
    MRC_TRY(makeBandImage(reached, &matched_));
    matcher_ = makeOwned<PaletteMatcher>(
        allocator(), isGray(wanted) ? GrayRampPalette(BitsPerPixelOfType(reached))
                                    : paletteOrDefault(wanted, settings_.palette));
    if (!matcher_) return kOutOfMemory;
  }

  // A tone map is applied during conversion, so it needs converted_ even if the type is already
  // reached, as when a palette page is delivered in RGB.
  const bool mapsTones = settings_.toneMap && wanted != pageType;
  return wanted != reached || mapsTones ? makeBandImage(wanted, &converted_) : kOk;
}

// An output row that two bands share belongs to the upper one.
Box LayerCompositor::bandAt(int32_t outputRow) const {
  const int32_t pageRow = MapCoord(outputRow, page_.extent.height, page_.output.height).first;
  // Bands are counted from the aligned region's top: with that at 60 and bands of 100 rows, page
  // row 275 lies 15 rows into the band that starts at 260.
  const int32_t top = pageRow - (pageRow - alignedRegion_.y) % bandHeight_;
  return intersect({alignedRegion_.x, top, alignedRegion_.width, bandHeight_}, alignedRegion_);
}

QK_RESULT LayerCompositor::RenderBand() {
  const Box band = bandAt(nextRow());
  // composed_ still holds the previous band, so it is cleared unless the first image hides what
  // lies under this band. Painters run in list order, later images over earlier ones.
  if (!painters_[0].hides(band)) MRC_TRY(composed_->Fill());
  for (LayerPainter& painter : painters_) MRC_TRY(painter.paint(band, *composed_));

  Image* result = composed_.get();
  if (matched_) {
    matcher_->match(result->colorPlanes(), matched_->plane());
    result = matched_.get();
  }
  if (converted_) {
    MRC_TRY(result->RenderRegionDirect({.source = ImageBounds(*result),
                                        .output = result->size(),
                                        .flags = settings_.flags,
                                        .toneMap = settings_.toneMap,
                                        .palette = matched_ ? nullptr : settings_.palette},
                                       *converted_));
    result = converted_.get();
  }
  // All bands share images of one size, and a short last band fills just the top of them. The
  // covered box keeps offer() from delivering the rows below.
  return offer(*result, page_.toOutput(band));
}

}  // namespace mrc
