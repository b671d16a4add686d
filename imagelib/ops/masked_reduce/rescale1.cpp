// The wrappers of the masked reduction. They report under the same unit as ../rescale1.cpp.
#include <algorithm>
#include <cmath>

#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/left_out.h"
#include "imagelib/ops/masked_reduce/masked_reduce.h"

namespace mrc {
namespace {

using enum IpwResult;

// Whether `size`, placed at the left edge and at firstRow, lies inside the raster. A negative
// firstRow fails too.
bool holds(RasterRows rows, Size size) {
  return boxOf(shapeOf(*rows.raster).size()).contains(boxAt({0, rows.firstRow}, size));
}

IpwResult checkFixedReduction(IPWState* state, int32_t factor, ReduceMode mode,
                              const MaskedImage& image, const PIXR* cellMask, RasterRows out) {
  IPW_STEP(state, checkFramedPixr(state, image.color.raster, kDepth8, kAnyChannels));
  IPW_REQUIRE(state, image.color.raster->channelCount == kColorChannels, kInvalidParameter);
  IPW_REQUIRE(state, factor == 2 || factor == 3, kInvalidParameter);
  IPW_REQUIRE(state, image.mask && cellMask && out.raster, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, image.mask, kDepth1, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, cellMask, kDepth1, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, out.raster, kDepth8, kThreeChannels));
  const Size size = shapeOf(*image.mask).size();
  // The output is asked for no width, as forEachCell stops at its right edge. Its height is
  // rounded down: a mask of 5 rows by 2 asks for 2 rows, and the third, cut one is written if
  // there is room.
  IPW_REQUIRE(state, holds(image.color, size) && holds(out, {0, size.height / factor}),
              kDimensionsDiffer);
  // When averaging, the guide is never looked at, so it may be null.
  if (!needsGuide(mode)) return kOk;
  IPW_REQUIRE(state, image.guide.raster, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, image.guide.raster, kDepth8, kAnyChannels));
  IPW_REQUIRE(state, holds(image.guide, size), kDimensionsDiffer);
  return kOk;
}

IpwResult reduceRow(int32_t factor, ReduceMode mode, const MaskedImage& image, const PIXR& cellMask,
                    RasterRows out, int32_t y) {
  const int32_t top = y * factor;
  // The last row of cells may be cut: with 5 mask rows and a factor of 2, y = 2 starts at row 4
  // and has height 1.
  const int32_t height = std::min(factor, image.mask->height - top);
  CellRow row = {.mask = viewOf(*image.mask).band(top, height)};
  // Below the cell mask's end `cells` stays without rows, which forEachCell takes as leave to
  // write every cell.
  if (y < cellMask.height) row.cells = viewOf(cellMask).band(y, 1);
  for (int32_t channel = 0; channel < kColorChannels; ++channel) {
    // The colour follows the mask from its own first row, while the output moves on by one row for
    // each row of cells.
    row.color[channel] =
        viewOf(*image.color.raster, channel).band(image.color.firstRow + top, height);
    row.out[channel] = viewOf(*out.raster, channel).band(out.firstRow + y, 1);
  }
  if (needsGuide(mode)) {
    const PlaneView guide = viewOf(primaryChannelOf(*image.guide.raster));
    row.guide = guide.band(image.guide.firstRow + top, height);
    (factor == 2 ? ip_maskedSelect2x : ip_maskedSelect3x)(row, mode);
  } else {
    (factor == 2 ? ip_maskedAverage2x : ip_maskedAverage3x)(row);
  }
  return kOk;
}

IpwResult checkRatioReduction(IPWState* state, const PIXR* mask, const PIXR* color,
                              const PIXR* out) {
  IPW_STEP(state, checkFramedPixr(state, mask, kDepth1, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, color, kDepth8, kAnyChannels));
  IPW_REQUIRE(state, out, kNullPointer);
  return kOk;
}

// Needs table.channels set beforehand, as it decides how many sums are allocated. On failure the
// parts already allocated stay in the table, to be freed with it.
bool allocateParts(const Allocator& allocator, Size mask, int32_t outWidth,
                   MaskedReduceTable& table) {
  const int64_t runs = int64_t{mask.width} + 3;
  // Rounded up to whole words, since columnMap indexes these arrays by rasterByte positions and
  // not by plain columns. An output 5 wide gets 8 entries.
  const int64_t length = roundUp(outWidth, kWordBytes);
  for (int32_t channel = 0; channel < table.channels; ++channel) {
    if (!table.sums[channel].allocateZeroed(allocator, length)) return false;
  }
  // The maps are not zeroed because w_makeMaskedReduceTable fills every entry. The counts start at
  // zero, like the sums.
  return table.rowMap.allocate(allocator, mask.height) &&
         table.columnMap.allocate(allocator, mask.width) && table.runs.allocate(allocator, runs) &&
         table.runEdges[0].allocate(allocator, runs) &&
         table.runEdges[1].allocate(allocator, runs) &&
         table.counts.allocateZeroed(allocator, length) &&
         table.guideValues.allocateZeroed(allocator, length);
}

// Safe for any ratio: fmin and fmax pass over a NaN.
int32_t mappedIndex(double index, float ratio, double offset, int32_t length) {
  // The offset is taken off after the floor: index 7 at ratio 0.5 with offset 1 gives 3 - 1 = 2.
  // An index past the end becomes length - 1, but a negative one is kept, so a row above the
  // output stays recognisable. The bounds also keep the cast within int32_t.
  const double mapped = std::floor(index * ratio) - offset;
  return static_cast<int32_t>(std::fmax(std::fmin(mapped, length - 1), INT32_MIN));
}

}  // namespace

IpwResult w_maskedColorReduce(IPWState* state, int32_t factor, ReduceMode mode,
                              const MaskedImage& image, const PIXR* cellMask, PIXR* out,
                              int32_t firstOutRow) {
  const RasterRows target = {out, firstOutRow};
  MRC_TRY(checkFixedReduction(state, factor, mode, image, cellMask, target));
  // Rounding up includes the cut row of cells at the mask's bottom, and the second term stops at
  // the output's last row.
  const int64_t rows =
      std::min<int64_t>(ceilDiv(image.mask->height, factor), shapeOf(*out).height - firstOutRow);
  for (int32_t y = 0; y < rows; ++y) {
    IPW_STEP(state, reduceRow(factor, mode, image, *cellMask, target, y));
  }
  return kOk;
}

IpwResult w_makeMaskedReduceTable(IPWState* state, int32_t firstMaskRow, const PIXR* mask,
                                  const PIXR* color, ReduceRatio ratio, int32_t rowOffset,
                                  const PIXR* out, MaskedReduceTable** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  *slot = makeOwned<MaskedReduceTable>(state->records()).release();
  IPW_REQUIRE(state, *slot, kOutOfMemory);
  MRC_TRY(checkRatioReduction(state, mask, color, out));
  // checkRatioReduction tests `out` just for null, so it is checked here before its shape is used.
  IPW_STEP(state, checkAnyPixr(state, out));

  MaskedReduceTable& table = **slot;
  const Size reduced = shapeOf(*out).size();
  table.channels = color->channelCount;
  IPW_REQUIRE(state, allocateParts(state->records(), shapeOf(*mask).size(), reduced.width, table),
              kOutOfMemory);
  for (int32_t y = 0; y < mask->height; ++y) {
    // The sum is formed in double, so a large firstMaskRow cannot overflow int32_t.
    const double row = static_cast<double>(firstMaskRow) + y;
    table.rowMap[y] = mappedIndex(row, ratio.y, rowOffset, reduced.height);
  }
  for (int32_t x = 0; x < mask->width; ++x) {
    // Stored as a byte position, so that a user of the map need not convert each column again.
    table.columnMap[x] = rasterByte(mappedIndex(x, ratio.x, 0, reduced.width));
  }
  return kOk;
}

IpwResult w_freeMaskedReduceTable(IPWState* state, MaskedReduceTable** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  // The slot is cleared before the record is destroyed, so it never points to freed memory. The
  // state has to be the one that made the record, whose allocator is used here.
  state->records().destroy(std::exchange(*slot, nullptr));
  return kOk;
}

IpwResult w_maskedScaleReduce(IPWState* state, const MaskedImage& image, ReduceMode mode,
                              PIXR* out) {
  MRC_TRY(checkRatioReduction(state, image.mask, image.color.raster, out));
  // Choosing single pixels by a guide requires the mask and colour to have the same resolution.
  // Averaging is accepted for differing ones.
  const bool alike = image.mask->resolution == shapeOf(*image.color.raster).resolution;
  IPW_REQUIRE(state, alike || mode == ReduceMode::kAverage, kInvalidParameter);
  IPW_STEP(state, i_findAllRunsInLineArray());
  return kOk;
}

IpwResult w_maskedScaleReduceWithTable(IPWState* state, const MaskedReduceTable* table,
                                       const MaskedImage& image, ReduceMode mode, PIXR* out) {
  MRC_TRY(checkRatioReduction(state, image.mask, image.color.raster, out));
  // Tested after the rasters, so a bad raster is what gets reported when the table is missing as
  // well.
  IPW_REQUIRE(state, table && (image.guide.raster || !needsGuide(mode)), kNullPointer);
  IPW_STEP(state, i_findAllRunsInLineArray());
  return kOk;
}

IpwResult w_paintMaskComponents(IPWState* state, const PIXR* mask, const uint16_t* labels,
                                PIXR* out) {
  IPW_STEP(state, checkFramedPixr(state, mask, kDepth1, kOneChannel));
  // Of `labels` and `out` nothing but presence is tested. Neither is read or written before the
  // step below ends the call.
  IPW_REQUIRE(state, labels && out, kNullPointer);
  IPW_STEP(state, i_findAllRunsInLineArray());
  return kOk;
}

}  // namespace mrc
