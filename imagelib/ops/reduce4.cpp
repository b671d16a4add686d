// The wrappers of scale-to-gray.
#include "imagelib/core/destination.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/left_out.h"
#include "imagelib/ops/scale_to_gray.h"
#include "imagelib/ops/wrapper_support.h"

namespace mrc {
namespace {

using enum IpwResult;

// The factor is held in tenths, so 1.5 becomes the integer 15 and the lookup can compare exactly.
struct FixedFactor {
  int32_t tenths;
  IpwResult (*getTableSize)();
  IpwResult (*scale)();
};

constexpr FixedFactor kFixedFactors[] = {
    {15, i_getSizeOfScaleToGray4bpp1_5xTab, i_scaleToGray4bpp1_5x},
    {20, i_getSizeOfScaleToGray4bpp2xTab, i_scaleToGray4bpp2x},
    {40, i_getSizeOfScaleToGray4bpp4xTab, i_scaleToGray4bpp4x},
    {80, i_getSizeOfScaleToGray4bpp8xTab, i_scaleToGray4bpp8x},
};

// Exact matches only: 20 finds the entry for 2x, while 30 gives null, which both callers answer
// with kInvalidParameter. The result points into the constant table, so nobody frees it.
const FixedFactor* findFixedFactor(int32_t tenths) {
  for (const FixedFactor& factor : kFixedFactors) {
    if (factor.tenths == tenths) return &factor;
  }
  return nullptr;
}

// Sides and resolution shrink by the same factor, so the physical size stays about the same. The
// division truncates: 1001 pixels at 15 tenths give 10010 / 15 = 667, and 7 pixels at 80 give 70 /
// 80 = 0. The 64-bit product keeps a large value times 10 from overflowing.
PixrShape reducedShape(const PixrShape& source, int32_t tenths) {
  const auto reduced = [&](auto value) {
    return static_cast<decltype(value)>(int64_t{value} * 10 / tenths);
  };
  return {reduced(source.width),
          reduced(source.height),
          4,
          {reduced(source.resolution.x), reduced(source.resolution.y)}};
}

}  // namespace

IpwResult w_scaleToGray(IPWState* state, const PIXR* source, int32_t tenths, PIXR** slot) {
  IPW_STEP(state, checkFramedPixr(state, source, kDepth1, kOneChannel));
  // A raster already in the slot must be 4-bit with one channel; an empty slot skips this check.
  if (slot && *slot) IPW_STEP(state, checkFramedPixr(state, *slot, kDepth4, kOneChannel));
  const FixedFactor* factor = findFixedFactor(tenths);
  IPW_REQUIRE(state, factor, kInvalidParameter);
  Destination out(state, slot);
  IPW_STEP(state, out.prepareGray(reducedShape(shapeOf(*source), tenths)));
  IPW_STEP(state, factor->scale());
  return out.keep();
}

IpwResult w_makeScaleToGrayTable(IPWState* state, int32_t tenths) {
  const FixedFactor* factor = findFixedFactor(tenths);
  IPW_REQUIRE(state, factor, kInvalidParameter);
  IPW_STEP(state, factor->getTableSize());
  return kOk;
}

// The table stays with its local owner until it is filled, so an error leaves the slot null. The
// caller gives a finished table back through w_freeScaleToGrayTable.
IpwResult w_makeArbScaleToGrayTable(IPWState* state, Size output, Size source, int32_t depth,
                                    Size windowLimit, ArbScaleToGrayTab** emptySlot) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kInvalidParameter);
  auto table = allocateTable<ArbScaleToGrayTab>(*state, i_getSizeOfArbScaleToGrayTab());
  IPW_REQUIRE(state, table, kOutOfMemory);
  IPW_STEP(state, i_fillArbScaleToGrayTab(output, source, depth, windowLimit, table.get()));
  *emptySlot = table.release();
  return kOk;
}

IpwResult w_makeArbScaleToGrayColumns(IPWState* state, const ArbScaleToGrayTab* table,
                                      int32_t first, int32_t count, int32_t outputWidth,
                                      const PIXR* source, ArbScaleToGrayColTab** emptySlot) {
  IPW_STEP(state, checkFramedPixr(state, source, kDepth1, kOneChannel));
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, table && !*emptySlot && count >= 0, kInvalidParameter);
  const size_t bytes = i_getSizeOfArbScaleToGrayColTab(count);
  // The count has passed its check by now, so a size of 0 is reported as an internal error and not
  // as a bad parameter.
  IPW_REQUIRE(state, bytes > 0, kInternalError);
  auto columns = allocateTable<ArbScaleToGrayColTab>(*state, bytes);
  IPW_REQUIRE(state, columns, kOutOfMemory);
  // Only the source's width goes into the columns; its pixels are not read here.
  IPW_STEP(state, i_fillArbScaleToGrayColTab(*table, first, count, outputWidth,
                                             shapeOf(*source).width, columns.get()));
  *emptySlot = columns.release();
  return kOk;
}

IpwResult w_freeScaleToGrayTable(IPWState* state, ArbScaleToGrayTab** slot) {
  return freeTable(state, slot);
}

IpwResult w_freeArbScaleToGrayColumns(IPWState* state, ArbScaleToGrayColTab** slot) {
  return freeTable(state, slot);
}

// Fills a band: whatever firstRow is, output starts at the destination's top row. With firstRow 32
// and rows 16, the view handed on covers destination rows 0 to 15.
IpwResult w_scaleToGrayWithTable(IPWState* state, const PIXR* source, int32_t firstRow,
                                 int32_t rows, const ArbScaleToGrayTab* table,
                                 const ArbScaleToGrayColTab* columns, PIXR* destination) {
  IPW_STEP(state, checkFramedPixr(state, source, kDepth1, kOneChannel));
  IPW_STEP(state, checkFramedPixr(state, destination, kDepth4, kOneChannel));
  IPW_REQUIRE(state, table && columns, kNullPointer);
  const PlaneView out = viewOf(*destination);
  // `rows` may be 0 or the full height. More would take the band past the destination's last row,
  // so this check has to come before band().
  IPW_REQUIRE(state, rows >= 0 && rows <= out.height, kInvalidParameter);
  IPW_STEP(state,
           i_arbScaleToGray4bpp(viewOf(*source), firstRow, *table, *columns, out.band(0, rows)));
  return kOk;
}

// Takes the row count from the destination's height, so the band always covers the whole raster.
IpwResult w_scaleToGrayBand(IPWState* state, const PIXR* source, int32_t firstRow,
                            const ArbScaleToGrayTab* table, const ArbScaleToGrayColTab* columns,
                            PIXR* destination) {
  int32_t rows = 0;
  IPW_STEP(state, w_getPixrHeight(state, destination, &rows));
  IPW_STEP(state,
           w_scaleToGrayWithTable(state, source, firstRow, rows, table, columns, destination));
  return kOk;
}

}  // namespace mrc
