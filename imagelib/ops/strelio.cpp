// Making, editing and ending structuring elements.
#include "imagelib/core/step.h"
#include "imagelib/ops/strel.h"

namespace mrc {
namespace {

using enum IpwResult;

// Creates, edits and destroys elements whose head and cells come from one allocator, which the
// element remembers so that it can be given back there. Setting or reading a cell and moving the
// origin share one bounds check: with a width of 3, the last valid x is 2. Both kinds of change
// call i_freeStrelCode before they write.
IpwResult checkCell(const STREL* strel, Point at) {
  if (!strel) return kNullPointer;
  return Box{0, 0, strel->width, strel->height}.contains(boxAt(at, {1, 1})) ? kOk : kOutOfBounds;
}

}  // namespace

IpwResult i_allocStrelRows(const Allocator& allocator, Size size, Buffer<StrelCell>& cells) {
  if (size.width < 1 || size.height < 1) return kInvalidParameter;
  // Zeroed cells are kIgnore, so a new element needs no further filling. The count is multiplied
  // in 64 bits.
  return cells.allocateZeroed(allocator, int64_t{size.width} * size.height) ? kOk : kOutOfMemory;
}

IpwResult i_freeStrelCode(STREL* strel) { return strel ? kOk : kNullPointer; }

IpwResult w_createStrel(IPWState* state, Size size, STREL** out, const Allocator* from) {
  IPW_REQUIRE(state, out, kNullPointer);
  *out = nullptr;
  IPW_REQUIRE(state, state, kOutOfMemory);
  // The element keeps the address of this allocator, which therefore has to outlive it.
  const Allocator& allocator = from ? *from : state->records();
  Owned<STREL> strel = makeOwned<STREL>(allocator);
  IPW_REQUIRE(state, strel, kOutOfMemory);
  strel->width = size.width;
  strel->height = size.height;
  strel->allocator = &allocator;
  // A size below 1 is refused only here. The owner then frees the element, and the caller's
  // pointer stays null.
  IPW_STEP(state, i_allocStrelRows(allocator, size, strel->cells));
  *out = strel.release();
  return kOk;
}

IpwResult w_destroyStrel(IPWState* state, STREL** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  if (!*slot) return kOk;
  const Owned<STREL> strel(*slot, {(*slot)->allocator});  // Freed even if the step is refused.
  *slot = nullptr;
  IPW_STEP(state, i_freeStrelCode(strel.get()));
  return kOk;
}

IpwResult w_setStrelElement(IPWState* state, Point at, StrelCell value, STREL* strel) {
  IPW_TRY(state, checkCell(strel, at));
  // An enum of this kind can hold numbers beyond its last name, so the value is tested before it
  // enters the grid.
  IPW_REQUIRE(state, value <= StrelCell::kMiss, kInvalidParameter);
  IPW_STEP(state, i_freeStrelCode(strel));
  strel->cell(at.x, at.y) = value;
  return kOk;
}

IpwResult w_getStrelElement(IPWState* state, Point at, const STREL* strel, StrelCell* value) {
  IPW_TRY(state, checkCell(strel, at));
  IPW_REQUIRE(state, value, kNullPointer);
  *value = strel->cell(at.x, at.y);
  return kOk;
}

IpwResult w_setStrelOrigin(IPWState* state, Point origin, STREL* strel) {
  IPW_TRY(state, checkCell(strel, origin));
  IPW_STEP(state, i_freeStrelCode(strel));
  strel->origin = origin;
  return kOk;
}

IpwResult w_getStrelOrigin(IPWState* state, const STREL* strel, Point* origin) {
  IPW_REQUIRE(state, strel && origin, kNullPointer);
  *origin = strel->origin;
  return kOk;
}

}  // namespace mrc
