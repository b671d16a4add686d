// What several families of wrappers share: flat tables, and the rectangle argument.
#pragma once

#include <cstddef>
#include <utility>

#include "imagelib/core/pixr.h"
#include "imagelib/core/rect.h"

namespace mrc {

// An uninitialised block of the record set that starts with a Table. Null when memory runs out.
template <typename Table>
Owned<Table> allocateTable(const IPWState& state, size_t bytes) {
  return Owned<Table>(static_cast<Table*>(state.records().allocate(bytes)), {&state.records()});
}

template <typename Table>
IpwResult freeTable(const IPWState* state, Table** slot) {
  Table* table = slot ? std::exchange(*slot, nullptr) : nullptr;
  if (state) state->records().release(table);
  return IpwResult::kOk;
}

// A null rectangle is the whole raster; any other has to lie inside it.
inline IpwResult areaWithin(IPWState* state, const PIXR* pixr, const RectRec* rect, Box* area) {
  bool inside = true;
  if (rect) MRC_TRY(w_isRectInsidePixr(state, pixr, rect, &inside));
  *area = rect ? Box{*rect} : boxOf(shapeOf(*pixr).size());
  return inside ? IpwResult::kOk : IpwResult::kOutOfBounds;
}

}  // namespace mrc
