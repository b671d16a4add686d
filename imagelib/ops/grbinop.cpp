// The wrappers and drivers of the combine step.
#include <array>
#include <numeric>

#include "imagelib/core/destination.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/rasterop.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/combine.h"
#include "imagelib/ops/combine_lines.h"
#include "imagelib/ops/depth.h"
#include "imagelib/ops/left_out.h"

namespace mrc {
namespace {

using enum IpwResult;

// Combines rasters with masks: selecting between two layers, painting masked pixels black or the
// rest white, and building a gray raster from several masks. Functions that produce a result check
// their arguments, prepare the destination, run an inner function on plane views, and clear the
// overflow before keeping the result. Whole and banded selection share one path, where the band
// picks rows of the mask and layers. Painting also works in place, which the gray-level builder
// relies on when it passes one raster as both image and output.
IpwResult checkSelectMask(IPWState* state, const PIXR* mask, PIXR** slot) {
  IPW_REQUIRE(state, mask && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, mask, kDepth1 | kDepth4, kOneChannel));
  return kOk;
}

// A missing layer passes, since selection can do without it. A layer that is present may be larger
// than the band but has to cover it, because its rows are later cut out by the band's position and
// height.
IpwResult checkLayer(IPWState* state, const PIXR* layer, Box band) {
  if (!layer) return kOk;
  IPW_STEP(state, checkFramedPixr(state, layer, kDepth8, kAnyChannels));
  IPW_REQUIRE(state, boxOf(shapeOf(*layer).size()).contains(band), kDimensionsDiffer);
  return kOk;
}

// The result takes its channels from `image`, or else from the raster that is to receive it.
IpwResult shapeSelection(IPWState* state, const PIXR* image, const PIXR& mask, Size size,
                         const PIXR* existing, PixrShape* result) {
  // The existing raster is checked before its fields are read, as it may become the model. With
  // neither an image nor an existing raster, the defaults of PixrShape decide.
  if (existing) IPW_STEP(state, checkAnyPixr(state, existing));
  const PIXR* model = image ? image : existing;
  const PixrShape like = model ? shapeOf(*model) : PixrShape{};
  // A one-channel raster that is already there keeps its own colour model, even when the image
  // brings another.
  const bool keepsModel = existing && existing->channelCount == 1;
  *result = {.width = size.width,
             .height = size.height,
             .depth = 8,
             .resolution = mask.resolution,
             .channels = like.channels,
             .colorModel = keepsModel ? existing->colorModel : like.colorModel,
             .colormap = like.colormap};
  return kOk;
}

// Layers and mask are moved to the band's first row, but the output is not, as it holds just the
// band: for rows 40 to 49, output row 0 comes from row 40 of the others.
IpwResult selectChannel(const PIXR* background, const PIXR* foreground, const PIXR& mask, Box band,
                        const PIXR& out, int32_t channel) {
  const auto rowsOf = [&](const PIXR* layer) {
    return layer ? viewOf(*layer, channel).band(band.y, band.height) : PlaneView{};
  };
  // An absent layer gives an empty view, which is never read, because a null pointer is passed on
  // in its place.
  const PlaneView behind = rowsOf(background);
  const PlaneView ahead = rowsOf(foreground);
  return ip_grayBinarySelect(background ? &behind : nullptr, foreground ? &ahead : nullptr,
                             viewOf(mask).band(band.y, band.height), viewOf(out, channel));
}

IpwResult selectBand(IPWState* state, const PIXR* background, const PIXR* foreground,
                     const PIXR& mask, Box band, PIXR** slot) {
  MRC_TRY(checkLayer(state, foreground, band));
  MRC_TRY(checkLayer(state, background, band));
  // This has to hold before the loop: the channel count comes from the foreground when there is
  // one, and the same index is then used on the background.
  IPW_REQUIRE(state,
              !background || !foreground || background->channelCount == foreground->channelCount,
              kChannelsDiffer);
  PixrShape shape;
  const PIXR* image = foreground ? foreground : background;
  // The shape is worked out while the slot still holds what the caller passed, before the
  // destination is prepared.
  MRC_TRY(shapeSelection(state, image, mask, band.size(), *slot, &shape));

  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shape));
  for (int32_t channel = 0; channel < shape.channels; ++channel) {
    IPW_STEP(state, selectChannel(background, foreground, mask, band, *out, channel));
  }
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

// An operation can arrive as a value outside the enumerators. The code further on takes whatever
// is not kBlacken for whitening, so this test has to come first.
constexpr bool isValid(MaskOp op) { return op == MaskOp::kBlacken || op == MaskOp::kWhitenOutside; }

// Null for a depth that has none.
MaskLineKernel* kernelFor(MaskOp op, int32_t depth) {
  const bool blacken = op == MaskOp::kBlacken;
  if (depth == 2) return blacken ? ip_blackenMaskLine2bpp : ip_whitenOutsideMaskLine2bpp;
  if (depth == 4) return blacken ? ip_blackenMaskLine4bpp : ip_whitenOutsideMaskLine4bpp;
  if (depth == 8) return blacken ? ip_blackenMaskLine8bpp : ip_whitenOutsideMaskLine8bpp;
  return nullptr;
}

// Unclipped, because the mask and the output may fall short of the image by up to their frames.
IpwResult combineBitonal(const PlaneView& image, const PlaneView& mask, MaskOp op,
                         const PlaneView& out) {
  const Box area = boxOf(image.size());
  // When both views share an origin, the image is already in place and needs no copy.
  if (out.origin != image.origin) MRC_TRY(i_rasterop(out, area, kRopCopy | kRopNoClip, image, {}));
  // A set bit is black, so OR blackens what lies under the mask and AND whitens what lies outside
  // it. Image 1010 with mask 0110 gives 1110 for the first and 0010 for the second.
  return i_rasterop(out, area, (op == MaskOp::kBlacken ? kRopOr : kRopAnd) | kRopNoClip, mask, {});
}

}  // namespace

IpwResult w_grayBinarySelect(IPWState* state, const PIXR* background, const PIXR* foreground,
                             const PIXR* mask, PIXR** slot) {
  // The mask has to pass this check before it is dereferenced for its size.
  MRC_TRY(checkSelectMask(state, mask, slot));
  return selectBand(state, background, foreground, *mask, {0, 0, mask->width, mask->height}, slot);
}

IpwResult w_grayBinarySelectBand(IPWState* state, const PIXR* background, const PIXR* foreground,
                                 const PIXR* mask, int32_t firstRow, int32_t rowCount,
                                 PIXR** slot) {
  MRC_TRY(checkSelectMask(state, mask, slot));
  IPW_REQUIRE(state, viewOf(*mask).hasRows(firstRow, rowCount), kDimensionsDiffer);
  const Box band = {0, firstRow, mask->width, rowCount};
  return selectBand(state, background, foreground, *mask, band, slot);
}

// The mask's size decides how much is selected, and an absent layer is passed on as a null row.
// The depth of the layers is not tested here; selectBand has already made sure that it is 8.
IpwResult ip_grayBinarySelect(const PlaneView* background, const PlaneView* foreground,
                              const PlaneView& mask, const PlaneView& out) {
  if (out.depth != 8 || (mask.depth != 1 && mask.depth != 4)) return kInvalidParameter;
  for (int32_t y = 0; y < mask.height; ++y) {
    ip_selectLine(background ? background->row(y) : nullptr,
                  foreground ? foreground->row(y) : nullptr, mask.row(y), mask.depth, out.row(y),
                  mask.width);
  }
  return kOk;
}

IpwResult w_combineGrayBinary(IPWState* state, const PIXR* image, const PIXR* mask, MaskOp op,
                              PIXR** slot) {
  IPW_REQUIRE(state, image && mask && slot, kNullPointer);
  IPW_REQUIRE(state, isValid(op), kInvalidParameter);
  IPW_STEP(state, checkFramedPixr(state, image, kDepthUpTo8, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, mask, kDepth1, kOneChannel));

  // A yield that fails ends the step here, before the destination is touched.
  IPW_TRY(state, yieldStep(*state));
  Overflow shortfall;
  const IpwResult fit = wp_checkDestination(
      state, {image->width, image->height, 1, image->resolution}, mask, &shortfall);
  // The destination check serves here to compare the mask with a one-bit raster of the image's
  // size, so its kWrongDimensions is reported as kDimensionsDiffer.
  IPW_TRY(state, fit == kWrongDimensions ? kDimensionsDiffer : fit);

  Destination out(state, slot);
  IPW_STEP(state, out.prepare(shapeOf(*image)));
  IPW_STEP(state, ip_combineGrayBinary(viewOf(*image), viewOf(*mask), op, viewOf(*out)));
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

// The same one-channel mask is applied to each channel. The matching destination channel has to be
// there already, since a null one fails with kPixrNull. The first failure ends the loop, and later
// channels are not processed.
IpwResult w_combineGrayBinaryChannels(IPWState* state, const PIXR* image, const PIXR* mask,
                                      MaskOp op, PIXR* destination) {
  IPW_STEP(state, checkAnyPixr(state, image));
  for (int32_t channel = 0; channel < image->channelCount; ++channel) {
    PIXR* out = nullptr;
    IPW_STEP(state, w_getPixrChannel(state, destination, channel, &out));
    IPW_REQUIRE(state, out, kPixrNull);
    IPW_STEP(state, w_combineGrayBinary(state, &channelOf(*image, channel), mask, op, &out));
  }
  return kOk;
}

IpwResult ip_combineGrayBinary(const PlaneView& image, const PlaneView& mask, MaskOp op,
                               const PlaneView& out) {
  if (!isValid(op)) return kInvalidParameter;
  if (image.depth == 1) return combineBitonal(image, mask, op, out);
  MaskLineKernel* kernel = kernelFor(op, image.depth);
  if (!kernel) return kInvalidParameter;
  for (int32_t y = 0; y < image.height; ++y) {
    kernel(image.row(y), mask.row(y), out.row(y), image.width);
  }
  return kOk;
}

// With the image as its own output, a bilevel image also skips the copy in combineBitonal.
IpwResult ip_combineGrayBinaryInPlace(const PlaneView& image, const PlaneView& mask, MaskOp op) {
  return ip_combineGrayBinary(image, mask, op, image);
}

IpwResult w_blackenMaskedRows(IPWState* state, PIXR* image, int32_t firstRow, const PIXR* mask) {
  IPW_REQUIRE(state, image && mask, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, image, kDepth8, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, mask, kDepth1, kOneChannel));
  IPW_STEP(state, ip_blackenMaskedRows(viewOf(*image), firstRow, viewOf(*mask)));
  return kOk;
}

IpwResult w_blackenMaskedRowsChannels(IPWState* state, PIXR* image, int32_t firstRow,
                                      const PIXR* mask) {
  IPW_STEP(state, checkAnyPixr(state, image));
  for (int32_t channel = 0; channel < image->channelCount; ++channel) {
    IPW_STEP(state, w_blackenMaskedRows(state, &channelOf(*image, channel), firstRow, mask));
  }
  return kOk;
}

IpwResult ip_blackenMaskedRows(const PlaneView& image, int32_t firstRow, const PlaneView& mask) {
  // The mask's height decides how many rows are painted, and they all have to lie inside the
  // image: an 8-row mask fits a 100-row image at row 92 but not at row 93. The mask may be wider
  // than the image, since painting stops at the image's width.
  if (!image.hasRows(firstRow, mask.height) || mask.width < image.width) return kDimensionsDiffer;
  return ip_combineGrayBinaryInPlace(image.band(firstRow, mask.height), mask, MaskOp::kBlacken);
}

// There has to be one level for each mask, as the pointer carries no count. A raster made here
// reaches the slot only on success, so after a failure an empty slot is still empty.
IpwResult w_masksToGrayLevels(IPWState* state, std::span<const PIXR* const> masks,
                              const uint8_t* levels, uint8_t background, PIXR** slot) {
  IPW_REQUIRE(state, !masks.empty() && levels && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, masks[0], kDepth1, kOneChannel));
  OwnedPixr made(state);
  if (!*slot) {
    const PIXR& first = *masks[0];
    IPW_STEP(state, w_createPixr(state, {first.width, first.height}, 8, first.resolution, kFrame,
                                 made.slot()));
  }
  PIXR* out = made ? made.get() : *slot;

  // Each mask is painted black, and black is then mapped to its level.
  std::array<uint8_t, 256> table;
  // Entries 1 to 254 keep these values throughout, so such grays in a supplied raster survive
  // outside the masks.
  std::iota(table.begin(), table.end(), 0);
  // Black already present is moved to 255, so that the first mask's pixels are the only black
  // ones. With levels 50 and 90 and background 200, a pixel in both masks goes 255, 0, 50, 0, 90,
  // and one in neither goes 255, 200. The later mask wins.
  table.front() = 255;
  IPW_STEP(state, w_mapPixelsThroughLut(state, out, table.data(), &out));
  for (const PIXR* mask : masks) {
    table.front() = *levels++;
    IPW_STEP(state, w_combineGrayBinary(state, out, mask, MaskOp::kBlacken, &out));
    IPW_STEP(state, w_mapPixelsThroughLut(state, out, table.data(), &out));
  }
  // The background comes last, because a background of 0 put in before the loop would be taken for
  // painted pixels.
  table.back() = background;
  IPW_STEP(state, w_mapPixelsThroughLut(state, out, table.data(), &out));
  if (made) *slot = made.release();
  return kOk;
}

IpwResult w_grayLevelsToMasks(IPWState* state, const PIXR*, Bytes levels, PIXR**) {
  if (!levels.empty()) IPW_STEP(state, w_threshold(state));
  return kOk;
}

}  // namespace mrc
