// Building the predefined structuring elements, and taking them singly or in sets.
#include <algorithm>
#include <array>
#include <string_view>

#include "base/scope_guard.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/predefined_strels.h"

namespace mrc {
namespace {

using enum IpwResult;
using enum StrelCell;

// The ids begin with a horizontal and a vertical line of each of these lengths. Squares with sides
// from 1 on follow, and then the patterns.
constexpr std::array<int32_t, 19> kLineLengths = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                  15, 19, 20, 25, 30, 35, 40, 45, 50};
// Ids 1 to 38 are the 19 line lengths taken in pairs, and 39 to 43 are squares with sides 1 to 5.
// Adding a length would shift this boundary by two.
constexpr int32_t kFirstSquare = 39;
constexpr int32_t kFirstPattern = 44;
// Id 24 is the vertical line of 19 cells. Its centre is row 9, so its origin becomes row 10.
constexpr int32_t kOffCenterLine = 24;  // Its origin lies one row below the centre.

// All rows of a pattern must be equally long, since the width is read from the first one alone.
struct Pattern {
  Point origin;
  std::string_view rows;  // Each ends in a slash; x is a hit and o a miss.
};

// Entry 0 belongs to id 44, and the order of the entries fixes their ids. An entry too many does
// not compile, but one too few would leave an empty pattern at the end.
constexpr std::array<Pattern, kLastPredefinedStrel - kFirstPattern + 1> kPatterns = {{
    {{0, 0}, ".x/x./"},
    {{0, 0}, "x./.x/"},
    {{1, 1}, "ooo/oxo/ooo/"},
    {{1, 1}, "oooo/o..o/o..o/oooo/"},
    {{2, 2}, "ooooo/o...o/o...o/o...o/ooooo/"},
    {{2, 2}, "oooooo/o....o/o....o/o....o/o....o/oooooo/"},
    {{1, 1}, "xxx/xox/xxx/"},
    {{1, 1}, "xxxx/x..x/x..x/xxxx/"},
    {{2, 2}, "xxxxx/x...x/x...x/x...x/xxxxx/"},
    {{2, 2}, "x.x.x/...../x.x.x/...../x.x.x/"},
    {{3, 3}, "...x.../.xxxx../.x....x/xx.x..x/xx....x/......./...xx../"},
    {{4, 4},
     "o...o...o/........./........./........./x.x.x.x.x/........./........./........./o...o...o/"},
    {{4, 4},
     "o...x...o/........./....x..../........./o...x...o/........./....x..../........./o...x...o/"},
    {{19, 0}, "x..x..x..x..x..x..x..x..x..x..x..x..x..x/"},
    {{0, 19}, "x/././x/././x/././x/././x/././x/././x/././x/././x/././x/././x/././x/././x/././x/"},
    {{1, 1}, ".o./o../.xx/"},
    {{3, 5}, "...o.x/....../....../..o.x./....../....../.o.x../....../....../o.x.../"},
    {{2, 1}, "ooooo/xxxxo/"},
    {{1, 1}, "oo/ox/ox/ox/ox/"},
    {{4, 10},
     "x...o/...../x..../...../x..../....o/x..../...../x..../...../"
     "x...o/...../x..../...../x..../....o/x..../...../x..../...../x...o/"},
    {{1, 1}, "..x/.x./x../"},
    {{1, 1}, "x../.x./..x/"},
    {{0, 0}, "../../"},
}};

// Odd ids lie flat and even ones stand. Id 6 has index 5 / 2 = 2 and so length 4, which makes it 1
// wide and 4 high; id 41 is a square of side 3.
Size brickSizeOf(int32_t id) {
  if (id >= kFirstSquare) return {id - kFirstSquare + 1, id - kFirstSquare + 1};
  const int32_t length = kLineLengths[(id - 1) / 2];
  return id % 2 == 1 ? Size{length, 1} : Size{1, length};
}

IpwResult makePattern(IPWState* state, const Pattern& pattern, STREL** slot) {
  // The first slash sits at the width, and each row takes one character more than that. For
  // ".x/x./" the width is 2 and the height 6 / 3 = 2.
  const auto width = static_cast<int32_t>(pattern.rows.find('/'));
  const auto height = static_cast<int32_t>(pattern.rows.size() / (width + 1));
  MRC_TRY(w_createStrel(state, {width, height}, slot, &kHeap));
  (*slot)->origin = pattern.origin;
  // The cells are written in one run, row after row. Slashes write nothing, so a row of another
  // length would shift all that follow it, or run past the buffer.
  StrelCell* cell = (*slot)->cells.data();
  for (const char mark : pattern.rows) {
    if (mark != '/') *cell++ = mark == 'x' ? kHit : mark == 'o' ? kMiss : kIgnore;
  }
  return kOk;
}

// The id must already lie between 1 and kLastPredefinedStrel, as it indexes the tables unchecked.
IpwResult makePredefined(IPWState* state, int32_t id, STREL** slot) {
  MRC_TRY(id < kFirstPattern ? i_makeCenteredBrickStrel(state, brickSizeOf(id), slot, &kHeap)
                             : makePattern(state, kPatterns[id - kFirstPattern], slot));
  if (id == kOffCenterLine) ++(*slot)->origin.y;
  (*slot)->type = id;
  return kOk;
}

// A line pattern is laid out along and across its line, and so serves both directions.
struct LineStrel {
  // The breadth arrives in 64 bits because callers compute it from a parameter, and it is narrowed
  // only after the range check. An occupied slot is refused, as w_createStrel would overwrite its
  // pointer.
  IpwResult create(IPWState* state, int32_t length, int64_t breadth, Point origin) const {
    if (!slot) return kNullPointer;
    if (*slot || !std::in_range<int32_t>(breadth)) return kInvalidParameter;
    const Point size = turned({length, static_cast<int32_t>(breadth)});
    MRC_TRY(w_createStrel(state, {size.x, size.y}, slot));
    (*slot)->origin = turned(origin);
    return kOk;
  }
  // Takes a point along and across the line and does not check it, so callers must stay within the
  // length and breadth they created.
  void set(Point at, StrelCell value) const { (*slot)->cell(turned(at).x, turned(at).y) = value; }
  Point turned(Point at) const { return vertical ? Point{at.y, at.x} : at; }

  STREL** slot;
  bool vertical;
};

IpwResult makeDotted(IPWState* state, int32_t clearance, LineStrel line) {
  constexpr int32_t kLength = 5;
  // With a clearance of 2 the grid is 5 by 5: hits at 0, 2 and 4 along the middle line, and misses
  // at the same places on both outer lines.
  MRC_TRY(line.create(state, kLength, 2 * int64_t{clearance} + 1, {kLength / 2, clearance}));
  for (int32_t along = 0; along < kLength; along += 2) {
    line.set({along, clearance}, kHit);
    line.set({along, 0}, kMiss);
    line.set({along, 2 * clearance}, kMiss);
  }
  return kOk;
}

IpwResult makeDashed(IPWState* state, int32_t length, int32_t breadth, LineStrel line) {
  // Tested before the breadth grows by 2, because a breadth of 0 or -1 would otherwise pass as a
  // valid size.
  if (length < 1 || breadth < 1) return kInvalidParameter;
  const Point origin = {length / 2, breadth / 2 + 1};
  MRC_TRY(line.create(state, length, int64_t{breadth} + 2, origin));
  // Hits take the odd places only: a length of 5 has them at 1 and 3, and a length of 1 has none.
  for (int32_t along = 1; along < length; along += 2) line.set({along, origin.y}, kHit);
  line.set({origin.x, 0}, kMiss);
  line.set({origin.x, breadth - 1}, kMiss);
  return kOk;
}

IpwResult checkManager(const IPWState* state) {
  if (!state) return kNullState;
  return state->strelManager && state->strelManager->shared ? kOk : kNoStrelManager;
}

}  // namespace

IpwResult w_getPredefinedStrel(IPWState* state, int32_t id) {
  IPW_TRY(state, checkManager(state));
  IPW_REQUIRE(state, id >= 1 && id <= kLastPredefinedStrel, kInvalidParameter);
  STRELMGR::Slot& own = state->strelManager->slots[id];
  STRELMGR::Slot& shared = state->strelManager->shared->slots[id];
  // The element is built on first use and then shared. This comes before either count changes, so
  // a failure leaves both as they were.
  if (!shared.element) IPW_STEP(state, makePredefined(state, id, &shared.element));
  own.element = shared.element;
  // Each call counts twice, once for the state and once for the process. If one state takes an id
  // twice and another once, their own counts are 2 and 1 and the shared count is 3.
  ++own.references;
  ++shared.references;
  return kOk;
}

IpwResult i_loadStrelSet(IPWState* state, const StrelSet& set) {
  MRC_TRY(checkManager(state));
  bool& loaded = state->strelManager->*set.loaded;
  // The flag belongs to this state's manager, so loading a set again takes no second round of
  // references.
  if (loaded) return kOk;

  // Counts the ids already held, and grows only after one has been taken. If the fourth fails, it
  // is 3 and the guard gives back exactly those three.
  size_t taken = 0;
  ScopeGuard giveBack([&] {
    // Each id is held, so only the yield procedure can object, and the element goes even then.
    for (const int32_t id : set.ids.first(taken)) {
      static_cast<void>(w_releaseStrel(state, nullptr, id));
    }
  });
  for (; taken < set.ids.size(); ++taken) {
    MRC_TRY(yieldStep(*state));
    MRC_TRY(w_getPredefinedStrel(state, set.ids[taken]));
  }
  giveBack.dismiss();
  loaded = true;
  return kOk;
}

IpwResult i_releaseStrelSet(IPWState* state, const StrelSet& set) {
  MRC_TRY(checkManager(state));
  for (const int32_t id : set.ids) {
    MRC_TRY(yieldStep(*state));
    MRC_TRY(w_releaseStrel(state, nullptr, id));
  }
  // Cleared only once every id of the set has been released.
  state->strelManager->*set.loaded = false;
  return kOk;
}

IpwResult i_makeCenteredBrickStrel(IPWState* state, Size size, STREL** emptySlot,
                                   const Allocator* from) {
  // w_createStrel begins by clearing the slot, which would lose an element still held there.
  if (*emptySlot) return kInvalidParameter;
  MRC_TRY(w_createStrel(state, size, emptySlot, from));
  STREL& brick = **emptySlot;
  // For an even side the origin is the cell before the middle: a side of 4 gives 1, and a side of
  // 5 gives 2.
  brick.origin = {(size.width - 1) / 2, (size.height - 1) / 2};
  std::fill(brick.cells.begin(), brick.cells.end(), kHit);
  return kOk;
}

IpwResult i_makeDottedHLineStrel(IPWState* state, int32_t clearance, STREL** emptySlot) {
  return makeDotted(state, clearance, {.slot = emptySlot, .vertical = false});
}

IpwResult i_makeDottedVLineStrel(IPWState* state, int32_t clearance, STREL** emptySlot) {
  return makeDotted(state, clearance, {.slot = emptySlot, .vertical = true});
}

// The grid comes out two rows higher than asked: a size of 7 by 3 makes one of 7 by 5.
IpwResult w_makeDashedHLineStrel(IPWState* state, Size size, STREL** emptySlot) {
  IPW_TRY(state,
          makeDashed(state, size.width, size.height, {.slot = emptySlot, .vertical = false}));
  return kOk;
}

IpwResult w_makeDashedVLineStrel(IPWState* state, Size size, STREL** emptySlot) {
  // Width and height change places, because the length now runs downwards. A size of 3 by 7 makes
  // a grid 5 wide and 7 high.
  IPW_TRY(state, makeDashed(state, size.height, size.width, {.slot = emptySlot, .vertical = true}));
  return kOk;
}

}  // namespace mrc
