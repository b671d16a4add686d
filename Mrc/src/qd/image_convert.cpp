// Converting an image from one pixel type to another.
#include <algorithm>

#include "Mrc/src/qd/image.h"
#include "base/scope_guard.h"
#include "imagelib/core/drawing.h"
#include "imagelib/ops/color.h"
#include "imagelib/ops/depth.h"
#include "imagelib/ops/left_out.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// Index of the green plane, counting in the red, green, blue order that AssembleRgbRaster passes
// on.
constexpr int32_t kGreen = 1;

// Whether pixels of the type can select between two layers.
bool isSelector(PixelType type) { return type == PixelType::kBitonal || type == PixelType::kGray4; }

// Bitonal counts as one-bit gray here. Palette types do not, since their pixels are indices and
// cannot be widened or narrowed as brightness.
bool isLevels(PixelType type) { return type == PixelType::kBitonal || isGray(type); }

// The type through which a conversion of two steps passes.
std::optional<PixelType> intermediateType(PixelType from, PixelType to, uint32_t flags) {
  // With best quality the step through RGB lets the second conversion choose colours afresh.
  // Otherwise convertIndices maps each old entry straight to its nearest new one.
  if (isPalette(from) && isPalette(to)) {
    return wantsBest(flags) ? std::optional(PixelType::kRgb) : std::nullopt;
  }
  // A palette meets gray at its own depth, and so does colour.
  if (isLevels(from) && isPalette(to) && from != grayLike(to)) return grayLike(to);
  // An 8-bit palette image on its way to bitonal first becomes gray of its own depth, and the
  // second conversion then starts from a level type. The inequality ends the chain: once the
  // source has that gray type, no further intermediate is named.
  if (!isLevels(from) && isLevels(to) && to != grayLike(from)) return grayLike(from);
  return std::nullopt;
}

// Handles depths 1, 4 and 8. A target of depth 1 is valid only for a source of depth 1, because
// the last branch assumes a widening or narrowing between 4 and 8. One-bit sources are inverted,
// as a set bit means black there while 0 means black in gray.
void convertLevels(const PlaneView& source, const PlaneView& target) {
  if (source.depth == target.depth) {
    ip_copyFramedImageLines(source, target);
  } else if (source.depth == 1) {
    (target.depth == 4 ? i_convert1To4 : i_convert1To8)(source, target, Polarity::kInverted);
  } else {
    (target.depth == 4 ? i_convert8To4 : i_convert4To8)(source, target);
  }
}

// The gray plane's size drives the loop, so each colour plane must have at least as many rows and
// columns.
void convertColorToGray(const Image& source, const PlaneView& gray) {
  const ColorPlanes colors = source.colorPlanes();
  for (int32_t y = 0; y < gray.height; ++y) {
    ip_colorToGrayLine(colors[0].row(y), colors[1].row(y), colors[2].row(y), gray.row(y),
                       gray.width);
  }
}

// Maps 4-bit or 8-bit values through a table to values of either depth.
IpwResult mapValues(const Image& image, LookupTable table, int32_t depth, PIXR** slot) {
  IPWState* state = image.state();
  // Equal depths need no change of width, so the table is applied as it came. It was passed by
  // value, so the edits below stay local.
  if (depth == image.bitsPerPixel()) {
    return w_mapPixelsThroughLut(state, image.raster(), table.data(), slot);
  }
  // A 4-bit source is widened before it is mapped, so the table must answer for widened values.
  // Pixel 10 becomes 0xAA, which is 170, and 170 % 16 leads back to entry 10. The first 16 entries
  // are never overwritten, so the loop can read them throughout.
  if (depth == 8) {
    // Widening repeats each value in both halves of its byte.
    for (size_t value = 16; value < table.size(); ++value) table[value] = table[value % 16];
    MRC_TRY(w_convert4To8(state, image.raster(), slot));
    // The widened raster is both input and output, so the slot ends up holding the mapped pixels.
    return w_mapPixelsThroughLut(state, *slot, table.data(), slot);
  }
  // Eight bits go down to four. Each result is moved to the high half of its byte, the half that
  // survives the narrowing: index 5 is stored as 80 and comes out as 5. Table values must
  // therefore be below 16.
  for (uint8_t& value : table) value <<= 4;
  OwnedPixr wide(state);
  MRC_TRY(w_mapPixelsThroughLut(state, image.raster(), table.data(), wide.slot()));
  return w_convert8To4(state, wide.get(), slot);
}

// The colour map is needed only during the call. The guard is set after the null check, so it
// frees a map that exists, on success and on failure alike.
IpwResult paletteToColor(const Image& image, PIXR** slot) {
  CMAP* map = image.CreateColorMap(image.palette(), image.PaletteSize());
  if (!map) return IpwResult::kOutOfMemory;
  const ScopeGuard freeMap([&] { image.FreeColorMap(map); });
  return w_paletteToColor(image.state(), image.raster(), nullptr, map, slot);
}

// The table is indexed by level, 0 for black and 1 for white, while the raster marks black with
// set bits. The two terms collect the pixels that end up black. For {1, 0} the first is empty and
// the second is NOT source, which inverts the image; for {0, 0} their union covers everything, so
// all turns black.
IpwResult mapBitonal(IPWState* state, const PIXR* source, const uint8_t* table, PIXR** slot) {
  const RopCode blackStaysBlack = table[0] == 0 ? kRopSource : kRopClear;
  const RopCode whiteTurnsBlack = table[1] == 0 ? ropNot(kRopSource) : kRopClear;
  MRC_TRY(w_createPixrLike(state, source, slot));
  return w_rasterop(state, *slot, boxOf(shapeOf(*source).size()), blackStaysBlack | whiteTurnsBlack,
                    source);
}

}  // namespace

// Names the pairs that convertPixels can write in one pass. Callers test it first, because
// convertPixels does not look at types and would treat palette indices as levels.
bool convertsDirectly(PixelType from, PixelType to) {
  return from == PixelType::kRgb ? to == PixelType::kGray8 : isLevels(from) && isContinuous(to);
}

// Fills a target that already exists. Source and target must have the same size; nothing here
// scales or checks.
void convertPixels(const Image& source, uint32_t flags, Image& target) {
  if (source.channels() == 1) {
    convertLevels(source.plane(), target.plane());
    // The change of depth is done once, for the first channel. The others are then copied from it
    // at equal depth, so gray becomes RGB with three identical planes.
    for (int32_t c = 1; c < target.channels(); ++c) convertLevels(target.plane(), target.plane(c));
  } else if (binarizes(flags)) {
    // When the result is meant for binarising, the green plane alone stands in for the gray
    // mixture.
    convertLevels(source.plane(kGreen), target.plane());
  } else {
    convertColorToGray(source, target.plane());
  }
}

IpwResult AssembleRgbRaster(IPWState* state, PIXR* red, PIXR* green, PIXR* blue, PIXR** emptySlot) {
  return w_assemblePixrChannels(state, std::array{red, green, blue}, ColorModel::kRgb, emptySlot);
}

// Layers mean something only beside pixels that choose between them, so an image changed in place
// to any type but bitonal or gray-4 gives them up.
void Image::releaseLayersUnlessSelector(PixelType type) {
  if (isSelector(type)) return;
  ReleaseForeground();
  ReleaseBackground();
}

// Shared last step of the conversions. The mask follows keepMask, while the layers survive only if
// the new type can still select between them.
QK_RESULT Image::commitConverted(PixelType type, OwnedPixr raster, bool keepMask, OwnedImage* out) {
  return commit(type, std::move(raster), out, [&](ChildRole role, Image& child, OwnedImage* made) {
    const bool kept = role == ChildRole::kMask ? keepMask : isSelector(type);
    // Clone with a null destination succeeds and makes nothing, which is how a child is left out
    // without raising an error.
    return child.Clone(kept ? made : nullptr);
  });
}

// Central entry for a change of type; a null `out` converts in place. It settles the trivial and
// refused cases, then takes one step or two. The second step never needs a third, since the
// intermediate type always reaches the target directly.
QK_RESULT Image::ConvertType(PixelType type, uint32_t flags, Point phase, const uint8_t* palette,
                             OwnedImage* out) {
  // This precedes the early return below, so an in-place call sheds the layers of a non-selector
  // even when the type stays the same.
  if (!out) releaseLayersUnlessSelector(type);
  // From here on a non-null palette implies a palette target, and the later tests rely on that.
  if (!isPalette(type)) palette = nullptr;
  // In place, an unchanged type is a success with nothing to do. With `out` it is an error and no
  // copy is made, so a caller that may want the same type has to use Clone, as
  // ConvertForOutputDirect does.
  if (BitsPerPixelOfType(type) == 0 || (type == type_ && !palette)) {
    return out ? kBadParam : kOk;
  }
  if (palette && isLevels(type_)) return kNotImplemented;

  const std::optional<PixelType> via = intermediateType(type_, type, flags);
  if (!via) return convertInOneStep(type, flags, phase, palette, out);
  // The intermediate is gray or RGB, so the palette is withheld from the first step and given to
  // the second, which changes the half-way image in place.
  return inTwoSteps(
      out, [&](OwnedImage* made) { return ConvertType(*via, flags, phase, nullptr, made); },
      [&](Image& half) { return half.ConvertType(type, flags, phase, palette); });
}

QK_RESULT Image::convertInOneStep(PixelType type, uint32_t flags, Point phase,
                                  const uint8_t* palette, OwnedImage* out) {
  if (type == PixelType::kBitonal && wantsBest(flags) && binarizes(flags)) {
    return Binarize(flags, 0);
  }
  // This test comes before convertsDirectly because some pairs pass both. ConvertGrayDepth drops
  // the mask, whereas the direct route further down keeps it.
  if (isLevels(type_) && isLevels(type)) return ConvertGrayDepth(type, flags, out);
  if (type_ == PixelType::kRgb && isPalette(type)) {
    if (wantsBest(flags) || palette) return IpwToResult(w_cMapToLut(state()));
    return OrderedDither(size(), type, phase, out);
  }
  if (convertsDirectly(type_, type)) return convertDirectly(type, flags, true, out);
  if (type != PixelType::kRgb) return convertIndices(type, palette, out);

  // What remains is a palette image on its way to RGB; its indices are looked up in its own
  // palette.
  OwnedPixr colors(state());
  MRC_TRY(IpwToResult(paletteToColor(*this, colors.slot())));
  return commitConverted(type, std::move(colors), true, out);
}

// Builds a whole image to get a raster of the right type and size, then moves only that raster
// out. The shell is destroyed on return.
QK_RESULT Image::convertDirectly(PixelType type, uint32_t flags, bool keepMask, OwnedImage* out) {
  OwnedImage converted;
  MRC_TRY(Create(owner(), type, size(), resolution(), &converted));
  convertPixels(*this, flags, *converted);
  return commitConverted(type, std::move(converted->raster_), keepMask, out);
}

// From gray to a palette, or from a palette to gray or another one.
QK_RESULT Image::convertIndices(PixelType type, const uint8_t* palette, OwnedImage* out) {
  const int32_t depth = BitsPerPixelOfType(type);
  LookupTable table = {};
  if (isGray(type_)) {
    MRC_TRY(GrayToPaletteIndexTable(depth, &table));
  } else {
    // For a gray target the ramp serves as the palette, so the index of the nearest entry is
    // itself the gray level.
    table = NearestPaletteEntries(
        this->palette(), isGray(type) ? GrayRampPalette(depth) : paletteOrDefault(type, palette));
  }
  OwnedPixr mapped(state());
  MRC_TRY(IpwToResult(mapValues(*this, table, depth, mapped.slot())));
  // The palette is set after the pixels are committed. It must be the one the table was built for,
  // or the indices would point at other colours.
  return inTwoSteps(
      out, [&](OwnedImage* made) { return commitConverted(type, std::move(mapped), true, made); },
      [&](Image& converted) { return converted.SetPalette(palette); });
}

QK_RESULT Image::ConvertGrayDepth(PixelType type, uint32_t flags, OwnedImage* out) {
  if (!isLevels(type_) || !isLevels(type) || type == type_) return kBadParam;
  if (type == PixelType::kBitonal) {
    return IpwToResult(dithersToBitonal(flags) ? w_makeBrightnessContrastTable(state())
                                               : w_threshold(state()));
  }
  MRC_TRY(convertDirectly(type, flags, false, out));
  // Layers go only after the conversion has succeeded, and only in place. A copy received its
  // children through commitConverted.
  if (!out) releaseLayersUnlessSelector(type);
  return kOk;
}

QK_RESULT Image::ApplyLookupTable(const uint8_t* table, OwnedImage* out) {
  // mapBitonal has the same signature as the library call so that either can be picked here. A
  // bitonal table needs just two entries.
  const auto map = type_ == PixelType::kBitonal ? mapBitonal : w_mapPixelsThroughLut;
  OwnedPixr mapped(state());
  MRC_TRY(IpwToResult(map(state(), raster(), table, mapped.slot())));
  return commit(type_, std::move(mapped), out,
                [](ChildRole, Image& child, OwnedImage* made) { return child.Clone(made); });
}

// Scales and dithers in one pass, so `size` may differ from the image's own. The type must be a
// palette type, and the tables must be prepared before the scaler can dither.
QK_RESULT Image::OrderedDither(Size size, PixelType type, Point phase, OwnedImage* out) {
  if (!isPalette(type)) return kBadParam;
  ImageScaler scaler(owner());
  MRC_TRY(scaler.PrepareOrderedDither(type, kIdentityTable.data()));
  OwnedImage dithered;
  MRC_TRY(Create(owner(), type, size, resolution(), &dithered));
  MRC_TRY(scaler.dither(*this, ImageBounds(*this), phase, *dithered));
  return commit(
      type, std::move(dithered->raster_), out, [&](ChildRole role, Image& child, OwnedImage* made) {
        // The mask is resized to match the new raster. For a layer nothing is made, so the result
        // has none.
        return role == ChildRole::kMask ? child.ResizeSmooth(size, kQualityBest, made) : kOk;
      });
}

QK_RESULT Image::StretchLevels(int32_t low, int32_t high, OwnedImage* out) {
  // Equal limits would make the divisor below zero.
  if (!isContinuous(type_) || low == high) return kInternalError;
  const int64_t white = lowBits(plane().depth);
  LookupTable table = {};
  for (int64_t level = 0; level <= white; ++level) {
    // Levels from low to high are spread over the full range and those outside are clamped. With
    // low 50 and high 200 at 8 bits, level 125 gives 255 * 75 / 150 = 127, and level 40 gives -17,
    // hence 0. If high is below low the slope is negative and the image is inverted.
    table[level] = std::clamp<int64_t>(white * (level - low) / (int64_t{high} - low), 0, white);
  }
  return ApplyLookupTable(table.data(), out);
}

QK_RESULT Image::MakeBrightnessContrastTable() const {
  if (type_ == PixelType::kBitonal) return kBadParam;
  return IpwToResult(w_makeBrightnessContrastTable(state()));
}

QK_RESULT Image::Binarize(uint32_t flags, uint32_t scale) {
  if (!isGray(type_) || scale > 2) return kInternalError;
  const bool withLevels = binarizes(flags) && (flags & kDitherToBitonal) != 0;
  return IpwToResult(withLevels || type_ == PixelType::kGray4 ? w_binarizeInit(state())
                                                              : w_binarize2Init(state()));
}

QK_RESULT Image::MakeBitonalRendition() {
  constexpr uint32_t kSharpEnoughDpi = 150;
  // A rendition that is already there is never replaced; the call fails instead.
  if (!isContinuous(type_) || rendition_.image) return kInternalError;
  const bool enlarged = wholeDpi(resolution()).x < kSharpEnoughDpi;
  // Below 150 dpi the image grows by half, rounded down: 801 pixels become 1201. binarizingScale
  // in the rendering code uses the same product and rounding, so it recognises this size as its
  // scale 1.
  const auto scale = [&](int64_t value) { return enlarged ? value * 3 / 2 : value; };

  OwnedImage made;
  MRC_TRY(ConvertForOutput(
      {saturate<int32_t>(scale(GetWidth())), saturate<int32_t>(scale(GetHeight()))},
      PixelType::kBitonal, kQualityBest | kBinarize, nullptr, &made));
  // The resolution grows by the same factor as the pixels, which keeps the physical size.
  MRC_TRY(made->SetResolution(
      {saturate<uint32_t>(scale(GetXResolution())), saturate<uint32_t>(scale(GetYResolution()))}));
  // Stored only once both calls have succeeded, so a failure leaves no half-made rendition behind.
  rendition_.image = std::move(made);
  return kOk;
}

}  // namespace mrc
