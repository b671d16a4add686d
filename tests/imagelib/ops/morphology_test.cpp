// Structuring elements, their managers and binary morphology.
#include "imagelib/ops/morphology.h"

#include "imagelib/core/drawing.h"
#include "imagelib/ops/predefined_strels.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using enum StrelCell;

// "x,y" of the origin, then the rows.
std::string sketch(const STREL& strel) {
  std::string text = std::to_string(strel.origin.x) + "," + std::to_string(strel.origin.y);
  for (int y = 0; y < strel.height; ++y) {
    text += ' ';
    // The cell's numeric value picks its character: a dot for ignore, x for hit and o for miss.
    // Changing the order of the enumerators would change every expected sketch.
    for (int x = 0; x < strel.width; ++x) text += ".xo"[static_cast<int>(strel.cell(x, y))];
  }
  return text;
}

// Whether `holds(cell, source pixel)` is true of every cell, the offsets taken `sign` times.
template <typename Holds>
bool allCells(const Picture& source, const STREL& strel, Point at, int sign, Holds holds) {
  for (int j = 0; j < strel.height; ++j) {
    for (int i = 0; i < strel.width; ++i) {
      const int x = at.x + sign * (i - strel.origin.x);
      const int y = at.y + sign * (j - strel.origin.y);
      // Pixels outside the source count as clear. The scan stops at the first cell that fails the
      // predicate, and an element where no cell objects gives true.
      if (!holds(strel.cell(i, j), source.contains(x, y) && source.at(x, y))) return false;
    }
  }
  return true;
}

// A pixel is set when at least one hit cell lies on a set pixel, which is written as the negation
// of "no hit cell does". The sign of -1 mirrors the element about its origin. Miss and ignore
// cells have no influence, so an element without hits gives a clear picture.
Picture dilated(const Picture& source, const STREL& strel) {
  const auto unmet = [](StrelCell cell, bool set) { return cell != kHit || !set; };
  return Picture::of(source.width, source.height, 1, 1, [&](int x, int y, int) {
    return !allCells(source, strel, {x, y}, -1, unmet);
  });
}

// Every hit cell needs a set pixel and every miss cell a clear one, while ignore cells accept
// both. Off the edge, hits therefore fail and misses succeed. An element with neither, such as 66,
// sets every pixel.
Picture eroded(const Picture& source, const STREL& strel) {
  const auto met = [](StrelCell cell, bool set) { return cell != (set ? kMiss : kHit); };
  return Picture::of(source.width, source.height, 1, 1, [&](int x, int y, int) {
    return allCells(source, strel, {x, y}, 1, met);
  });
}

class MorphologyTest : public ImagelibTest {
 protected:
  // Every call adds a reference in the state, even if the element is already loaded. The pointer
  // belongs to the manager, so tests do not destroy it.
  STREL* predefined(int id) {
    STREL* strel = nullptr;
    EXPECT_EQ(w_getPredefinedStrel(state, id), kOk);
    EXPECT_EQ(w_getStrel(state, id, &strel), kOk);
    return strel;
  }

  // Only looks the element up and does not load it, so the result shows whether the given state
  // holds the id.
  static IpwResult lookUp(IPWState* in, int id) {
    STREL* strel = nullptr;
    return w_getStrel(in, id, &strel);
  }

  // References are counted on two levels: here for this state alone, and below in the shared
  // manager for all states together.
  int references(int id) const { return state->strelManager->slots[id].references; }
  int sharedReferences(int id) const { return state->strelManager->shared->slots[id].references; }

  Picture apply(decltype(w_open)* operation, const Picture& source, STREL* strel, bool inPlace) {
    OwnedPixr in = rasterOf(source);
    OwnedPixr made(state);
    // Binding the output to the input's own slot makes the operation read and write one raster.
    // Otherwise it starts from an empty slot and must create the result.
    OwnedPixr& out = inPlace ? in : made;
    EXPECT_EQ(operation(state, in.get(), strel, out.slot()), kOk);
    EXPECT_TRUE(surroundIsClear(*out));
    return pictureOf(*out);
  }
};

TEST_F(MorphologyTest, AnElementRefusesCellsAndOriginsOutsideIt) {
  STREL* strel = nullptr;
  ASSERT_EQ(w_createStrel(state, {3, 2}, &strel), kOk);
  EXPECT_EQ(strel->type, kCustomStrel);
  EXPECT_EQ(w_setStrelElement(state, {2, 1}, kMiss, strel), kOk);
  EXPECT_EQ(w_setStrelElement(state, {2, 1}, StrelCell{3}, strel), kInvalidParameter);
  EXPECT_EQ(w_setStrelElement(state, {3, 0}, kHit, strel), kOutOfBounds);
  EXPECT_EQ(w_setStrelOrigin(state, {1, 1}, strel), kOk);
  EXPECT_EQ(w_setStrelOrigin(state, {0, 2}, strel), kOutOfBounds);
  // Only the accepted calls have left a trace: the origin 1,1 and the one miss. Refused cells and
  // origins change nothing.
  EXPECT_EQ(sketch(*strel), "1,1 ... ..o");
  StrelCell cell = kIgnore;
  EXPECT_EQ(w_getStrelElement(state, {2, 1}, strel, &cell), kOk);
  EXPECT_EQ(cell, kMiss);
  EXPECT_EQ(w_getStrelElement(state, {0, -1}, strel, &cell), kOutOfBounds);
  EXPECT_EQ(w_destroyStrel(state, &strel), kOk);
  // The second call receives the pointer as the first one left it and must still succeed.
  EXPECT_EQ(w_destroyStrel(state, &strel), kOk);
}

TEST_F(MorphologyTest, PredefinedElementsHaveTheirShapes) {
  // Hits and misses need not add up to the area, as the remaining cells are ignored. Element 49
  // has 36 cells, of which 20 are misses and 16 are ignored.
  const struct {
    int id;
    Size size;
    Point origin;
    int hits;
    int misses;
  } cases[] = {
      {1, {2, 1}, {0, 0}, 2, 0},     {22, {1, 15}, {0, 7}, 15, 0},  {23, {19, 1}, {9, 0}, 19, 0},
      {24, {1, 19}, {0, 10}, 19, 0}, {38, {1, 50}, {0, 24}, 50, 0}, {39, {1, 1}, {0, 0}, 1, 0},
      {41, {3, 3}, {1, 1}, 9, 0},    {42, {4, 4}, {1, 1}, 16, 0},   {44, {2, 2}, {0, 0}, 2, 0},
      {49, {6, 6}, {2, 2}, 0, 20},   {54, {7, 7}, {3, 3}, 16, 0},   {55, {9, 9}, {4, 4}, 5, 6},
      {56, {9, 9}, {4, 4}, 5, 6},    {57, {40, 1}, {19, 0}, 14, 0}, {58, {1, 40}, {0, 19}, 14, 0},
      {60, {6, 10}, {3, 5}, 4, 4},   {63, {5, 21}, {4, 10}, 11, 5}, {66, {2, 2}, {0, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    const STREL& strel = *predefined(c.id);
    SCOPED_TRACE(sketch(strel));
    EXPECT_EQ(strel.type, c.id);
    // Origin and size are packed into one box, so a single comparison covers all four numbers.
    EXPECT_EQ((Box{strel.origin.x, strel.origin.y, strel.width, strel.height}),
              boxAt(c.origin, c.size));
    EXPECT_EQ(std::count(strel.cells.begin(), strel.cells.end(), kHit), c.hits);
    EXPECT_EQ(std::count(strel.cells.begin(), strel.cells.end(), kMiss), c.misses);
  }
}

TEST_F(MorphologyTest, LinePatternsComeInBothDirections) {
  STREL* strel = nullptr;
  // The maker runs while the arguments are evaluated, so strel is already filled when the body
  // reads it. The body destroys it again, which leaves the shared variable ready for the next
  // maker.
  const auto expectMade = [&](IpwResult result, const char* expected) {
    ASSERT_EQ(result, kOk);
    EXPECT_EQ(sketch(*strel), expected);
    EXPECT_EQ(i_makeDottedHLineStrel(state, 1, &strel), kInvalidParameter);
    EXPECT_EQ(w_destroyStrel(state, &strel), kOk);
  };
  // The distance sets how far the misses lie from the line of hits, on both sides. Distance 2
  // gives 2 * 2 + 1 = 5 rows, and the vertical pattern with distance 1 gives 3 columns.
  expectMade(i_makeDottedHLineStrel(state, 2, &strel), "2,2 o.o.o ..... x.x.x ..... o.o.o");
  expectMade(i_makeDottedVLineStrel(state, 1, &strel), "1,2 oxo ... oxo ... oxo");
  expectMade(w_makeDashedVLineStrel(state, {3, 6}, &strel),
             "2,3 ..... ..x.. ..... o.o.. ..... ..x..");
  expectMade(w_makeDashedHLineStrel(state, {4, 2}, &strel), "2,2 ..o. ..o. .x.x ....");
  EXPECT_EQ(w_makeDashedHLineStrel(state, {4, 0}, &strel), kInvalidParameter);
}

TEST_F(MorphologyTest, StatesShareElementsThatOutliveTheirMaker) {
  CountingAllocator otherMemory;
  OwnedState other;
  ASSERT_EQ(
      w_createIPWState(otherMemory.allocator(), otherMemory.allocator(), {}, {}, other.slot()),
      kOk);
  ASSERT_EQ(w_loadStrelSet1(other.get()), kOk);
  // An element loaded by one state stays unknown to another until that one asks for it too.
  EXPECT_EQ(lookUp(state, kSquare3Strel), kStrelNotLoaded);
  ASSERT_EQ(w_loadStrelSet1(state), kOk);
  // Loading the set a second time must not count again; the loop below still expects one reference
  // for each element.
  ASSERT_EQ(w_loadStrelSet1(state), kOk);
  for (int id = 1; id <= kLastPredefinedStrel; ++id) {
    // The first set consists of ids 1 to 45 plus 64 and 65. With two states holding it, the shared
    // count is twice the count of one state.
    const int held = id <= 45 || id == 64 || id == 65;
    EXPECT_EQ(references(id), held) << id;
    EXPECT_EQ(sharedReferences(id), 2 * held) << id;
  }

  // A null manager means the state's own, so the element disappears for this state only.
  EXPECT_EQ(w_releaseStrel(other.get(), nullptr, kSquare3Strel), kOk);
  EXPECT_EQ(lookUp(other.get(), kSquare3Strel), kStrelNotLoaded);
  other.reset();
  // No block of the other state's allocator remains, yet the elements it loaded first can still be
  // read through this state.
  EXPECT_EQ(otherMemory.liveBlocks(), 0u);
  EXPECT_EQ(sketch(*state->strelManager->slots[kSquare3Strel].element), "1,1 xxx xxx xxx");
  EXPECT_EQ(w_releaseStrelSet1(state), kOk);
  EXPECT_EQ(sharedReferences(1), 0);
  EXPECT_FALSE(state->strelManager->set1Loaded);
}

// Reading the element handed out lets the address sanitizer see one that was freed.
TEST_F(MorphologyTest, AnElementReleasedThroughTheProcessIsHandedOutByNoState) {
  // Gives the element as a sketch or, if the lookup fails, the numeric result code as text, so one
  // string comparison covers both outcomes.
  const auto fetch = [](IPWState* in) {
    STREL* strel = nullptr;
    const IpwResult result = w_getStrel(in, kSquare3Strel, &strel);
    return result == kOk ? sketch(*strel) : std::to_string(static_cast<int>(result));
  };
  CountingAllocator otherMemory;
  OwnedState other;
  ASSERT_EQ(
      w_createIPWState(otherMemory.allocator(), otherMemory.allocator(), {}, {}, other.slot()),
      kOk);
  STRELMGR* const shared = state->strelManager->shared;
  for (IPWState* holder : {state, other.get()}) {
    ASSERT_EQ(w_getPredefinedStrel(holder, kSquare3Strel), kOk);
  }
  // Passing the shared manager takes away one shared reference without going through the state's
  // own. One of the two is left, so the element can still be fetched.
  ASSERT_EQ(w_releaseStrel(state, shared, kSquare3Strel), kOk);
  EXPECT_EQ(fetch(state), "1,1 xxx xxx xxx");
  ASSERT_EQ(w_releaseStrel(other.get(), shared, kSquare3Strel), kOk);
  EXPECT_EQ(sharedReferences(kSquare3Strel), 0);
  for (IPWState* holder : {state, other.get()}) {
    EXPECT_EQ(fetch(holder), "4004");
    // Both states took a reference of their own earlier. These must be back at zero once the
    // shared element is gone, or a later release would count down twice.
    EXPECT_EQ(holder->strelManager->slots[kSquare3Strel].references, 0);
  }

  // The counts stay whole, so the element can be loaded and let go again.
  ASSERT_EQ(w_getPredefinedStrel(other.get(), kSquare3Strel), kOk);
  // Destroying the state returns the reference it has just taken, which brings the shared count
  // back to exactly 0.
  other.reset();
  EXPECT_EQ(sharedReferences(kSquare3Strel), 0);
  EXPECT_EQ(fetch(state), "4004");
}

TEST_F(MorphologyTest, AFailedAttachIsNotCounted) {
  const uint32_t attached = state->strelManager->shared->attachedStates;
  expectCleanOutOfMemory([&] {
    // The state lives inside the lambda, so even an attempt that succeeds is detached again before
    // the counts are compared.
    OwnedState other;
    return w_createIPWState(memory.allocator(), memory.allocator(), {}, {}, other.slot());
  });
  EXPECT_EQ(state->strelManager->shared->attachedStates, attached);
}

TEST_F(MorphologyTest, IdsAreCheckedBeforeTheyIndex) {
  // The same bad id gets a different code depending on the call: loading reports an invalid
  // parameter, while release and lookup report an id out of range.
  for (const int id : {-1, 0, 68, 1000}) {
    EXPECT_EQ(w_getPredefinedStrel(state, id), kInvalidParameter);
    EXPECT_EQ(w_releaseStrel(state, nullptr, id), kStrelIdOutOfRange);
    EXPECT_EQ(lookUp(state, id), kStrelIdOutOfRange);
  }
  EXPECT_EQ(w_getPredefinedStrel(state, kCustomStrel), kInvalidParameter);
  EXPECT_EQ(w_loadStrelSet1(nullptr), kNullState);
  // This set was never loaded, so there is nothing to release. The report has to name the set.
  EXPECT_EQ(w_releaseStrelSet11(state), kInternalError);
  EXPECT_NE(reports.back().find("strel11"), std::string::npos);
}

TEST_F(MorphologyTest, AnAbortedLoadGivesBackJustWhatItTook) {
  // One reference to 56 exists before the set is loaded. Undoing an aborted load must leave this
  // one in place.
  predefined(56);
  // Each round allows one more step before the callback aborts, so the abort moves through the
  // load until a round gets to the end.
  for (uint32_t steps = 1;; ++steps) {
    ASSERT_EQ(i_setIPWStateYield(state, {steps, [](void*) { return 14; }}), kOk);
    // The countdown is set directly so that every round starts with its full number of steps,
    // whatever the previous round left over.
    state->yieldCountdown = steps;
    const IpwResult result = w_loadStrelSet11(state);
    if (result == kOk) break;
    ASSERT_EQ(result, kAborted);
    // The comparison is used as a number: 1 for element 56 and 0 for the other ten.
    for (int id = 46; id <= 56; ++id) ASSERT_EQ(sharedReferences(id), id == 56) << steps;
  }
  EXPECT_EQ(references(46), 1);
  // One reference comes from the test and one from the set.
  EXPECT_EQ(references(56), 2);
}

TEST_F(MorphologyTest, EveryElementFollowsThePixelRule) {
  // Long elements reach beyond the small pictures altogether.
  const Picture sources[] = {blots(67, 23), noise(33, 9, 1), Picture(5, 3, 1, 1, 1),
                             Picture(32, 4, 1), Picture(0, 0, 1)};
  for (int id = 1; id <= kLastPredefinedStrel; ++id) {
    STREL* strel = predefined(id);
    for (const Picture& source : sources) {
      SCOPED_TRACE(testing::Message() << "id " << id << ", width " << source.width);
      const Picture thick = dilated(source, *strel);
      const Picture thin = eroded(source, *strel);
      // One id in three works in place, so both ways are covered without doubling the run.
      const bool inPlace = id % 3 == 2;
      ASSERT_EQ(apply(w_dilate, source, strel, inPlace), thick);
      ASSERT_EQ(apply(w_erode, source, strel, inPlace), thin);
      // Opening is erosion followed by dilation, and closing is the reverse. Both expectations
      // reuse the intermediate pictures, which are cut to the source size, so whatever a dilation
      // would set beyond the edge is lost before the second step.
      ASSERT_EQ(apply(w_open, source, strel, inPlace), dilated(thin, *strel));
      ASSERT_EQ(apply(w_close, source, strel, inPlace), eroded(thick, *strel));
    }
    EXPECT_FALSE(strel->compile);
  }
}

TEST_F(MorphologyTest, AnIdleSingleCellWritesNothingYetANewResultIsDefined) {
  STREL* idle = nullptr;
  ASSERT_EQ(w_createStrel(state, {1, 1}, &idle), kOk);
  const Picture source = noise(40, 3, 1);
  // The pixel rule is not used here: for an element without hits and misses, eroded() would set
  // every pixel. The single idle cell leaves an existing destination alone and gives a clear
  // picture when the result is new.
  for (auto* operation : {w_dilate, w_erode}) {
    EXPECT_EQ(apply(operation, source, idle, true), source);
    EXPECT_EQ(apply(operation, source, idle, false), Picture(40, 3, 1));
  }
  EXPECT_EQ(w_destroyStrel(state, &idle), kOk);
}

TEST_F(MorphologyTest, TheClearingSwitchEmptiesALargerDestinationAndItsFrame) {
  OwnedPixr out = rasterOf(Picture(20, 9, 1, 1, 1));
  // The source is blank, so any bit still set afterwards, in the picture or in its frame, must
  // come from the old destination.
  ASSERT_EQ(w_setFrameBits(state, out.get(), true), kOk);
  state->clearDest = true;
  ASSERT_EQ(
      w_dilate(state, rasterOf(Picture(9, 4, 1)).get(), predefined(kSquare3Strel), out.slot()),
      kOk);
  EXPECT_EQ(pictureOf(*out), Picture(20, 9, 1));
  EXPECT_TRUE(surroundIsClear(*out));
}

TEST_F(MorphologyTest, TheSafeClosingKeepsTheEdges) {
  const Picture black(35, 6, 1, 1, 1);
  const Picture source = Picture::of(35, 6, 1, 1, [](int x, int, int) { return x != 20; });
  STREL* square = predefined(kSquare3Strel);
  // The plain closing fills the gap at column 20 but loses pixels along the border, where the
  // erosion finds clear pixels outside the picture.
  ASSERT_NE(apply(w_close, source, square, false), black);

  const OwnedPixr in = rasterOf(source);
  expectCleanOutOfMemory([&] {
    OwnedPixr out(state);
    const IpwResult result = w_closeSafe(state, in.get(), square, {}, out.slot());
    // A failed attempt may leave no result, so the picture is read only after success.
    EXPECT_TRUE(failed(result) || pictureOf(*out) == black);
    return result;
  });

  OwnedPixr out(state);
  // With a null element the size decides: 4 x 4 and 3 x 5 are recognized but not implemented,
  // while a zero width counts as no element at all.
  EXPECT_EQ(w_closeSafe(state, in.get(), nullptr, {4, 4}, out.slot()), kNotImplemented);
  EXPECT_EQ(w_closeSafe(state, in.get(), nullptr, {3, 5}, out.slot()), kNotImplemented);
  EXPECT_EQ(w_closeSafe(state, in.get(), nullptr, {0, 5}, out.slot()), kNullPointer);
  EXPECT_EQ(w_open(state, in.get(), nullptr, out.slot()), kNullPointer);
  EXPECT_EQ(w_open(state, rasterOf(noise(4, 4, 8)).get(), square, out.slot()), kPixrDepth);
  // None of the refused calls may have put a raster into the slot.
  EXPECT_FALSE(out);
}

}  // namespace
}  // namespace mrc::test
