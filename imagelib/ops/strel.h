// Structuring elements, the small grids that binary morphology slides over a raster, and the
// managers through which all states share the predefined ones.
#pragma once

#include <array>
#include <cstdint>

#include "base/buffer.h"
#include "base/geometry.h"
#include "imagelib/core/ipw_state.h"

namespace mrc {

enum class StrelCell : uint8_t { kIgnore = 0, kHit = 1, kMiss = 2 };

inline constexpr int32_t kLastPredefinedStrel = 66;  // Ids start at 1.
inline constexpr int32_t kCustomStrel = 67;

struct STREL {
  int32_t width = 0;
  int32_t height = 0;
  Point origin;
  int32_t type = kCustomStrel;  // Or the id of a predefined element.
  bool compile = true;          // Cleared once morphology finds that it can generate no code.
  Buffer<StrelCell> cells;      // Row by row.
  const Allocator* allocator = nullptr;

  StrelCell& cell(int32_t x, int32_t y) { return cells[ptrdiff_t{y} * width + x]; }
  StrelCell cell(int32_t x, int32_t y) const { return cells[ptrdiff_t{y} * width + x]; }
};

// A new element ignores every cell and has its origin at (0, 0). It comes from the state's record
// set, unless `from` is given.
IpwResult w_createStrel(IPWState* state, Size size, STREL** out, const Allocator* from = nullptr);
IpwResult w_destroyStrel(IPWState* state, STREL** slot);
IpwResult w_setStrelElement(IPWState* state, Point at, StrelCell value, STREL* strel);
IpwResult w_getStrelElement(IPWState* state, Point at, const STREL* strel, StrelCell* value);
IpwResult w_setStrelOrigin(IPWState* state, Point origin, STREL* strel);
IpwResult w_getStrelOrigin(IPWState* state, const STREL* strel, Point* origin);
IpwResult i_allocStrelRows(const Allocator& allocator, Size size, Buffer<StrelCell>& cells);
// No element ever holds generated code, so this only tests its argument.
IpwResult i_freeStrelCode(STREL* strel);

// One manager serves the process and owns the elements; each state has another that counts its own
// references. The process-wide one and its elements outlive the state that made them, so they come
// from kHeap. Nothing here is locked.
struct STRELMGR {
  struct Slot {
    STREL* element = nullptr;
    int32_t references = 0;
  };

  STRELMGR* shared = this;
  // The states' managers, in a list that the process-wide one heads, so that an element that goes
  // leaves no slot behind that could hand it out.
  STRELMGR* nextState = nullptr;
  uint32_t attachedStates = 0;
  bool set1Loaded = false;
  bool set11Loaded = false;
  std::array<Slot, kCustomStrel + 1> slots;
};

// The element stays the manager's.
IpwResult w_getStrel(IPWState* state, int32_t id, STREL** emptySlot);
// Drops one reference. A null manager is the state's own.
IpwResult w_releaseStrel(IPWState* state, STRELMGR* manager, int32_t id);

IpwResult i_createStrelMgr(IPWState* state, STRELMGR** emptySlot);
IpwResult i_destroyStrelMgr(IPWState* state, STRELMGR** slot);
IpwResult i_releaseAllStrels(IPWState* state, STRELMGR* manager);

}  // namespace mrc
