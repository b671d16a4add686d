// The wrappers of ordered dither.
#include "imagelib/core/destination.h"
#include "imagelib/core/drawing.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/dither.h"
#include "imagelib/ops/wrapper_support.h"

namespace mrc {
namespace {

using enum IpwResult;

// Shared entry check of both scaled wrappers, which differ here only in the depth they ask of the
// destination. The destination's size is not compared with the area's. Errors go back plain, and
// the callers wrap the call in IPW_STEP.
IpwResult checkScaled(IPWState* state, const PIXR* source, const RectRec* rect,
                      const PIXR* destination, uint32_t depth, Box* area) {
  if (!source || !destination) return kNullPointer;
  MRC_TRY(checkFramedPixr(state, source, kDepth8, kThreeChannels));
  MRC_TRY(checkFramedPixr(state, destination, depth, kOneChannel));
  return areaWithin(state, source, rect, area);
}

}  // namespace

// The slot must come in empty and is filled last, so a failure on the way leaves it null. Until
// release() the local owner holds the table.
IpwResult w_makeOrderedDitherTable(IPWState* state, const CubeLevels& levels,
                                   const ToneCurves& curves, OrderedDitherTable** emptySlot) {
  IPW_REQUIRE(state, curves[0] && curves[1] && curves[2] && emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  // Yields before the allocation and again before the fill; an error from either ends the call.
  IPW_TRY(state, yieldStep(*state));
  auto table = allocateTable<OrderedDitherTable>(*state, ip_getOrderedDitherTableSize());
  IPW_REQUIRE(state, table, kOutOfMemory);
  IPW_TRY(state, yieldStep(*state));
  ip_fillOrderedDitherTable(levels, curves, table.get());
  *emptySlot = table.release();
  return kOk;
}

IpwResult w_orderedDither24To8(IPWState* state, const PIXR* source, const RectRec* rect,
                               Point phase, const OrderedDitherTable* table, PIXR** slot) {
  IPW_REQUIRE(state, source && table && slot, kNullPointer);
  IPW_STEP(state, checkFramedPixr(state, source, kDepth8, kThreeChannels));
  Destination out(state, slot);
  // The result takes the source's full width and height even when `rect` picks only a part of it.
  IPW_STEP(state, out.prepareGray(shapeOf(*source)));
  Box area;
  IPW_STEP(state, areaWithin(state, source, rect, &area));
  // A rectangle may leave part of a new raster unwritten.
  if (rect && out.created()) IPW_STEP(state, w_clearPixr(state, out.get()));
  ip_orderedDither24To8(colorPlanesOf(*source), area, phase, *table, viewOf(*out));
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

// Writes into a raster that the caller supplies. No Destination is involved, so none is created
// here and a null destination is an error.
IpwResult w_orderedDitherScaled24To8(IPWState* state, const PIXR* source, const RectRec* rect,
                                     Point phase, const OrderedDitherTable* table,
                                     PIXR* destination) {
  // Only the table is tested here, as checkScaled tests source and destination for null before it
  // uses them.
  IPW_REQUIRE(state, table, kNullPointer);
  Box area;
  IPW_STEP(state, checkScaled(state, source, rect, destination, kDepth8, &area));
  IPW_STEP(state, ip_orderedDitherScaled24To8(*state, colorPlanesOf(*source), area, phase, *table,
                                              viewOf(*destination)));
  return kOk;
}

IpwResult w_orderedDitherScaled24To4(IPWState* state, const PIXR* source, const RectRec* rect,
                                     Point phase, const OrderedDitherTable* table,
                                     const uint8_t* indexMap, PIXR* destination) {
  // The 4-bit form needs indexMap as well as the table, and a destination of kDepth4 in place of
  // kDepth8.
  IPW_REQUIRE(state, table && indexMap, kNullPointer);
  Box area;
  IPW_STEP(state, checkScaled(state, source, rect, destination, kDepth4, &area));
  IPW_STEP(state, ip_orderedDitherScaled24To4(*state, colorPlanesOf(*source), area, phase, *table,
                                              indexMap, viewOf(*destination)));
  return kOk;
}

}  // namespace mrc
