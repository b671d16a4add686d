// The structuring elements known by number, the two built-in sets of them, and pattern makers.
#pragma once

#include <cstdint>
#include <span>

#include "imagelib/ops/strel.h"

namespace mrc {

inline constexpr int32_t kSquare3Strel = 41;  // 3 x 3 hits about the centre; part of set 1.

// Takes one reference for the state, building the element if no state holds it yet. w_getStrel
// then hands it out.
IpwResult w_getPredefinedStrel(IPWState* state, int32_t id);

// Set 1 is ids 1 to 45, 64 and 65, and set 11 is ids 46 to 56. A state holds a set once, however
// often it loads it. A failed load holds nothing.
IpwResult w_loadStrelSet1(IPWState* state);
IpwResult w_releaseStrelSet1(IPWState* state);
IpwResult w_loadStrelSet11(IPWState* state);
IpwResult w_releaseStrelSet11(IPWState* state);

struct StrelSet {
  std::span<const uint8_t> ids;
  bool STRELMGR::*loaded;
};

IpwResult i_loadStrelSet(IPWState* state, const StrelSet& set);
IpwResult i_releaseStrelSet(IPWState* state, const StrelSet& set);

// All hits, with the origin at the centre or just before it. `from` is as in w_createStrel.
IpwResult i_makeCenteredBrickStrel(IPWState* state, Size size, STREL** emptySlot,
                                   const Allocator* from = nullptr);
// Three dots in a line, with a line of three misses `clearance` cells away on either side.
IpwResult i_makeDottedHLineStrel(IPWState* state, int32_t clearance, STREL** emptySlot);
IpwResult i_makeDottedVLineStrel(IPWState* state, int32_t clearance, STREL** emptySlot);
// A line of alternating hits between two misses. The grid is two cells larger across the line.
IpwResult w_makeDashedHLineStrel(IPWState* state, Size size, STREL** emptySlot);
IpwResult w_makeDashedVLineStrel(IPWState* state, Size size, STREL** emptySlot);

}  // namespace mrc
