// LayerPainter, which paints one image of a page into band after band.
#include "Mrc/src/qd/layer_painter.h"

#include "imagelib/ops/combine_lines.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// Whether a row of a bitonal selector shows the foreground anywhere. Where it does not, the
// foreground's row is not read, and neither need it be widened.
bool showsForeground(const uint8_t* row, int32_t width) {
  if (width <= 0) return false;
  // Whole words are tested first, and the last one through a mask, so that stray bits past the
  // width do not count. At a width of 40, the second word answers for 8 pixels.
  const int64_t last = wordsFor(width, 1) - 1;
  for (int64_t word = 0; word < last; ++word) {
    if (load<uint32_t>(row + word * kWordBytes) != 0) return true;
  }
  return (load<uint32_t>(row + last * kWordBytes) & lastWordMask(width, 1)) != 0;
}

}  // namespace

// Only a whole-image reduction needs preparing. An image that does not meet the region has nothing
// to prepare and answers kOk.
QK_RESULT LayerPainter::prepare(const Box& region) {
  // An output that the image cannot be reduced to is refused before any band is asked for.
  const std::optional<Part> part = partIn(region);
  return part && reduction_ == Reduction::kWhole ? prepareReduction(*part) : kOk;
}

bool LayerPainter::hides(const Box& band) const { return bounds_.contains(band) && !masked(); }

// An image outside the band leaves `target` as it was. Otherwise the part is written straight to
// `target` or built as a piece and merged at its place.
QK_RESULT LayerPainter::paint(const Box& band, Image& target) {
  const std::optional<Part> part = partIn(band);
  if (!part) return kOk;
  const Box covered = page_.toOutput(band);
  const bool layered = image_.usesLayers(flags_);

  // What fills the band goes straight into it.
  if (part->output == covered) {
    if (layered) return flattenInto(*part, target);
    // While a mask matters, readsInPlace is false, so a masked image cannot take this shortcut and
    // overwrite pixels that its mask should spare.
    if (readsInPlace(*part) && scaledType() == target.pixelType()) return scaleInto(*part, target);
  }

  OwnedImage piece;
  if (layered) {
    MRC_TRY(Image::Create(image_.owner(), target.pixelType(), part->output.size(), {}, &piece));
    MRC_TRY(flattenInto(*part, *piece));
  } else {
    MRC_TRY(scale(*part, &piece));
    MRC_TRY(piece->ConvertType(target.pixelType(), flags_));
  }
  // `target` starts at the band's corner, not the page's. If the band begins at output column 100
  // and the part at 130, the piece goes to column 30.
  const Point corner = {part->output.x - covered.x, part->output.y - covered.y};
  return target.Merge(boxAt(corner, part->output.size()), piece.get(), {},
                      masked() ? MergeMode::kThroughMask : MergeMode::kCopy);
}

// A selector shows its layers everywhere, and reducing a whole image drops its mask.
bool LayerPainter::masked() const {
  return image_.child(ChildRole::kMask) && !image_.usesLayers(flags_) &&
         reduction_ != Reduction::kWhole;
}

std::optional<LayerPainter::Part> LayerPainter::partIn(const Box& band) const {
  const std::optional<Box> common = Rect::Intersect(band, bounds_);
  if (!common) return std::nullopt;
  // The source is counted from the image's own corner. With the page at 600 dpi, an image at 300
  // dpi and bounds.y = 600, band rows 1200 to 1320 are own rows 600 to 720, and thus source rows
  // 300 to 360.
  const Box own = boxAt({common->x - bounds_.x, common->y - bounds_.y}, common->size());
  return Part{MapRect(own, image_.resolution(), page_.resolution), page_.toOutput(*common)};
}

// The part's corner in the whole image at the output's scale.
Point LayerPainter::offsetOf(const Part& part) const {
  const Box whole = page_.toOutput(bounds_);
  return {saturate<int32_t>(int64_t{part.output.x} - whole.x),
          saturate<int32_t>(int64_t{part.output.y} - whole.y)};
}

QK_RESULT LayerPainter::prepareReduction(const Part& part) {
  // Only the columns and the whole output size are passed, and no row, so one call serves every
  // band with these columns.
  return image_.scaler().PrepareReduce(image_, offsetOf(part).x, part.output.width,
                                       page_.toOutput(bounds_).size());
}

PixelType LayerPainter::scaledType() const {
  return reduction_ == Reduction::kWhole ? PixelType::kGray4 : image_.pixelType();
}

// Anything but plain replication, or the reduction of a whole image, works on a copy of the part.
bool LayerPainter::readsInPlace(const Part& part) const {
  if (reduction_ == Reduction::kWhole) return true;
  if (image_.child(ChildRole::kMask)) return false;
  if (part.output.size() == part.source.size()) return true;
  // A bitonal image is replicated only when it gets wider. At the same or a smaller width it goes
  // to scaleCopy, whose test for gray is the exact opposite, so the two must change together.
  if (image_.pixelType() == PixelType::kBitonal) return part.output.width > part.source.width;
  // Palette indices cannot be averaged, so they are replicated even when smoothing is asked for.
  return !smooths(flags_) || !isContinuous(image_.pixelType());
}

// `target` must already have scaledType() and the part's width, because nothing is converted here.
QK_RESULT LayerPainter::scaleInto(const Part& part, Image& target) {
  if (reduction_ == Reduction::kWhole) {
    return image_.scaler().reduce(image_, page_.toOutput(bounds_).size(),
                                  boxAt(offsetOf(part), part.output.size()), target);
  }

  const Scaling scaling = scalingBetween(part.source.size(), part.output.size());
  // The column map holds the first band's source columns and scaling. A later band with other
  // columns would silently be painted from the wrong ones.
  if (!mapsColumns_) {
    MRC_TRY(IpwToResult(
        columns_.build(image_.allocator(), image_.plane(), part.output.width,
                       [&](int32_t x) { return part.source.x + scaling.x.sourceIndex(x); })));
    mapsColumns_ = true;
  }
  const auto rowOf = [&](int32_t y) { return part.source.y + scaling.y.sourceIndex(y); };
  for (int32_t c = 0; c < image_.channels(); ++c) {
    // `target` may be higher than the part, so just its top rows are written.
    columns_.mapRows(image_.plane(c), rowOf, target.plane(c).band(0, part.output.height));
  }
  return kOk;
}

QK_RESULT LayerPainter::scaleCopy(const Part& part, OwnedImage* piece) {
  const Image::HiddenLayers alone(image_);
  MRC_TRY(image_.Crop(part.source, piece));
  const Size size = part.output.size();
  // This comes before the choice of gray, so a bitonal part that keeps its size stays bitonal.
  if (size == part.source.size()) return kOk;
  const bool toGray = reduction_ == Reduction::kEachPiece && size.width <= part.source.width;
  return toGray ? (*piece)->ScaleToGray4(size) : (*piece)->ResizeSmooth(size, flags_);
}

// Leaves the part at the top of `piece`, which is kept from the band before if it is large enough.
QK_RESULT LayerPainter::scale(const Part& part, OwnedImage* piece) {
  if (!readsInPlace(part)) return scaleCopy(part, piece);
  const Image* old = piece->get();
  // The width is not compared, because bands share their columns. For bands of 64, 64 and 20 rows
  // one image is made, and the last band fills its top 20 rows; a higher band would need a new
  // one.
  if (!old || old->pixelType() != scaledType() || old->GetHeight() < part.output.height) {
    MRC_TRY(Image::Create(image_.owner(), scaledType(), part.output.size(), {}, piece));
    // The rows are copied as raw indices, which mean nothing without the image's own palette.
    MRC_TRY((*piece)->SetPalette(image_.palette().data()));
  }
  return scaleInto(part, **piece);
}

QK_RESULT LayerPainter::checkLayerTypes(PixelType band) const {
  const auto shownType = [&](ChildRole role) {
    // A layer that is not in use counts as kNone. One with an 8-bit palette counts as RGB, since
    // LayerRows widens its indices to colour.
    const PixelType type = image_.layerInUse(role, flags_) ? image_.childType(role) : PixelType{};
    return type == PixelType::kPalette8 ? PixelType::kRgb : type;
  };
  MRC_TRY(Image::checkBandTypes(shownType(ChildRole::kForeground),
                                shownType(ChildRole::kBackground), band));
  // A selector's pixels are weights of the background, and a palette's indices are none.
  const PixelType selector = image_.pixelType();
  return selector == PixelType::kBitonal || selector == PixelType::kGray4 ? kOk : kInternalError;
}

QK_RESULT LayerPainter::startLayer(ChildRole role, const Part& part, Owned<LayerRows>& rows) {
  Image* layer = image_.layerInUse(role, flags_);
  // `rows` stays null here, which flattenInto takes as a layer without lines.
  if (!layer) return kOk;
  const Resolution own = layer->resolution();
  const Box canvas = image_.canvasOf(role);
  // The resolutions become denominators below, and LayerRows requires a canvas that is not empty.
  if (own.x == 0 || own.y == 0 || ImageBounds(*layer).empty() || canvas.empty()) {
    return kInternalError;
  }
  const Box area = MapRect(part.source, own, image_.resolution());

  if (!rows) {
    const auto scaleOf = [](uint32_t page, uint32_t source, uint32_t output, uint32_t extent) {
      return MultiplyFraction({page, source}, {output, extent});
    };
    // Page pixels per layer pixel, times output pixels per page pixel. A 100 dpi layer on a 600
    // dpi page of 5100 columns, shown in 2550, gives 600/100 * 2550/5100 = 3.
    const LayerRows::Scale scale = {
        scaleOf(page_.resolution.x, own.x, page_.output.width, page_.extent.width),
        scaleOf(page_.resolution.y, own.y, page_.output.height, page_.extent.height)};
    Owned<LayerRows> made = makeOwned<LayerRows>(image_.allocator(), *layer, canvas, scale);
    if (!made) return kOutOfMemory;
    MRC_TRY(made->prepare(area.x, part.output.width));
    // The rows are kept only once prepared, so a failure cannot leave a half-made object for the
    // next band to use.
    rows = std::move(made);
  }
  // The columns are fixed at the first band, but the top row must be set anew for each.
  rows->startBand(area.y);
  const bool smooth = role == ChildRole::kForeground ? wantsBest(flags_) : smooths(flags_);
  return smooth ? rows->checkSmoothing(area, part.output.size()) : kOk;
}

// The selector is scaled to the output first, and then decides pixel by pixel between the two
// layers, which are fetched row by row at the same scale.
QK_RESULT LayerPainter::flattenInto(const Part& part, Image& target) {
  MRC_TRY(checkLayerTypes(target.pixelType()));
  MRC_TRY(scale(part, &selector_));
  MRC_TRY(startLayer(ChildRole::kForeground, part, foreground_));
  MRC_TRY(startLayer(ChildRole::kBackground, part, background_));

  const PlaneView selector = selector_->plane();
  for (int32_t y = 0; y < part.output.height; ++y) {
    // A deeper selector holds weights, so its rows are not tested. Skipping a foreground row is
    // harmless to later ones, as LayerRows finds each row from `y` alone.
    const bool shown = selector.depth != 1 || showsForeground(selector.row(y), part.output.width);
    const ChannelRows front = foreground_ && shown ? foreground_->row(y) : ChannelRows{};
    const ChannelRows back = background_ ? background_->row(y) : ChannelRows{};
    for (int32_t c = 0; c < target.channels(); ++c) {
      ip_selectLine(back[c], front[c], selector.row(y), selector.depth, target.plane(c).row(y),
                    part.output.width);
    }
  }
  return kOk;
}

}  // namespace mrc
