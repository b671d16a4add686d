// Replication, resolution conversion and area mapping, against per-pixel statements of their rules.
#include "imagelib/ops/rescale.h"

#include <climits>

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using RescaleTest = ImagelibTest;

// Holds nearest-pixel rescaling, resolution conversion and area mapping against results worked out
// pixel by pixel. The helper here is the reference for the copying operations: a target pixel
// takes the source pixel at its index times source over target, rounded down, so with a ratio of 7
// to 3 column 23 takes column 69 / 7 = 9. Most tests turn a picture into a raster, pass it with
// the shared state and an output slot to the library, and read the slot back as a picture. Refused
// or aborted calls must leave that slot empty.
Picture replicated(const Picture& source, Scaling scaling, Size size) {
  return Picture::of(size.width, size.height, source.depth, source.channels,
                     [&](int x, int y, int c) {
                       return source.at(x * scaling.x.source / scaling.x.target,
                                        y * scaling.y.source / scaling.y.target, c);
                     });
}

// Narrow rows and strong reductions go pixel by pixel; the rest take from one to eight picks, and
// widened bytes go two blocks at a time where they can, so some rows have an odd number of blocks.
TEST_F(RescaleTest, EveryPixelIsACopyOfTheRightOne) {
  for (const int depth : {1, 4, 8}) {
    for (const int from : {1, 3, 31, 130, 1003}) {
      // The source 130 pixels wide has three channels and the others one, so every depth is also
      // tried on several planes.
      const Picture picture = noise(from, 7, depth, from == 130 ? 3 : 1);
      const OwnedPixr source = rasterOf(picture);
      for (const Size size :
           {Size{1, 1}, {5, 7}, {33, 20}, {50, 4}, {130, 7}, {160, 3}, {390, 9}, {911, 2}}) {
        SCOPED_TRACE(testing::Message() << depth << " bits, " << from << " to " << size.width);
        OwnedPixr out(state);
        ASSERT_EQ(w_rescale(state, source.get(), size, out.slot()), kOk);
        ASSERT_EQ(pictureOf(*out), replicated(picture, scalingBetween({from, 7}, size), size));
        ASSERT_TRUE(surroundIsClear(*out));
      }
    }
  }
}

// The sanitizer watches the ends of these rows, which have neither frame nor slack. Columns that
// follow one another from a word's start are copied.
TEST_F(RescaleTest, AColumnMapStaysWithinBareRowsAndCanBeRebuilt) {
  using ColumnOf = int32_t (*)(int32_t);
  // One map serves all 24 combinations, so each build has to replace what a wider, deeper or
  // different one left behind. Width 0 follows width 300 several times.
  ColumnMap map;
  // The first rule repeats each column three times and starts inside a word. The second starts at
  // 96, which is a whole number of 32-bit words at 1, 4 and 8 bits per pixel.
  for (const ColumnOf columnOf : {ColumnOf{[](int32_t x) { return 101 + x / 3; }},
                                  ColumnOf{[](int32_t x) { return 96 + x; }}}) {
    for (const int depth : {1, 4, 8}) {
      for (const int width : {0, 9, 47, 300}) {
        const Picture picture = noise(150, 1, depth);
        const OwnedPixr source = rasterOf(picture, k300Dpi, 0);
        const OwnedPixr out = blank({width, 1, depth, k300Dpi, 0});
        ASSERT_EQ(map.build(memory.allocator(), viewOf(*source), width, columnOf), kOk);
        map.mapRow(viewOf(*source).origin, viewOf(*out).origin);
        // Columns past the source repeat its last one, 149. Only width 300 gets that far: the
        // first rule asks for columns up to 200 and the second up to 395.
        EXPECT_EQ(pictureOf(*out), Picture::of(width, 1, depth, 1, [&](int x, int, int) {
                    return picture.at(std::min(columnOf(x), 149), 0);
                  }));
      }
    }
  }
}

TEST_F(RescaleTest, ResolutionsFollowTheSizeAndSaturate) {
  // Resolutions have 16 fractional bits, so the horizontal one is 300.5 and the vertical one is
  // the largest that fits.
  const OwnedPixr source = rasterOf(noise(3, 3, 8), {0x12C'8000, 0xFFFF'FFFF});
  OwnedPixr whole(state), fractional(state);
  ASSERT_EQ(w_rescale(state, source.get(), {5, 6}, whole.slot()), kOk);
  // Rescaling to a size works in whole dots per inch: 300.5 counts as 301, and 301 * 5 / 3 is cut
  // to 501. Doubling the vertical value would overflow, so it stays at the maximum.
  EXPECT_EQ(shapeOf(*whole).resolution, (Resolution{301 * 5 / 3 << 16, UINT32_MAX}));
  ASSERT_EQ(w_convertResolution(state, source.get(), {{1, 2}, {2, 1}}, false, fractional.slot()),
            kOk);
  // Converting by a ratio keeps the fraction: half of 300.5 is 150.25, which is 0x96 and a quarter
  // of 0x10000.
  EXPECT_EQ(shapeOf(*fractional).resolution, (Resolution{0x96'4000, UINT32_MAX}));
}

TEST_F(RescaleTest, ImpossibleSizesAreRefusedAndZeroGivesAnEmptyRaster) {
  const OwnedPixr source = rasterOf(noise(4, 4, 8));
  const OwnedPixr empty = blank({0, 4, 8, k300Dpi});
  OwnedPixr out(state);
  RescaleTable* table = nullptr;
  EXPECT_EQ(w_rescale(state, empty.get(), {2, 2}, out.slot()), kInvalidParameter);
  EXPECT_EQ(w_rescaleGray(state, empty.get(), {2, 2}, out.slot()), kInvalidParameter);
  EXPECT_EQ(w_makeRescaleTable(state, empty.get(), {2, 2}, &table), kInvalidParameter);
  // A table refuses an empty target, whereas direct rescaling accepts one, as the end of this test
  // shows.
  EXPECT_EQ(w_makeRescaleTable(state, source.get(), {0, 2}, &table), kInvalidParameter);
  EXPECT_EQ(w_rescale(state, source.get(), {-1, 2}, out.slot()), kInvalidParameter);
  // A zero term, a negative term and a term above 1 << 30 are each refused, on either axis and
  // with smoothing on or off.
  for (const ScaleRatio ratio : {ScaleRatio{0, 1}, {1, 0}, {-1, 1}, {(1 << 30) + 1, 1}}) {
    EXPECT_EQ(w_convertResolution(state, source.get(), {ratio, {}}, false, out.slot()),
              kInvalidParameter);
    EXPECT_EQ(w_convertResolution(state, source.get(), {{}, ratio}, true, out.slot()),
              kInvalidParameter);
  }
  EXPECT_EQ(w_rescale(state, rasterOf(noise(4, 4, 2)).get(), {2, 2}, out.slot()), kPixrDepth);
  EXPECT_EQ(w_rescale(state, rasterOf(noise(4, 4, 8), k300Dpi, 0).get(), {2, 2}, out.slot()),
            kPixrFrame);
  // This reads the newest report, the one from the frame error just above, so a failing call added
  // in between would change what is checked.
  EXPECT_NE(reports.back().find("rescale1"), std::string::npos);
  // Neither variable is reset between the refusals, so one check at the end covers them all.
  ASSERT_FALSE(out || table);

  ASSERT_EQ(w_rescale(state, source.get(), {0, 2}, out.slot()), kOk);
  EXPECT_EQ(shapeOf(*out).size(), (Size{0, 2}));
}

TEST_F(RescaleTest, ATableGivesAnyRectangleOfTheScaledImage) {
  const Picture picture = noise(50, 9, 4, 3);
  const OwnedPixr source = rasterOf(picture);
  const Picture whole = replicated(picture, scalingBetween({50, 9}, {125, 20}), {125, 20});
  RescaleTable* table = nullptr;
  ASSERT_EQ(w_makeRescaleTable(state, source.get(), {125, 20}, &table), kOk);
  OwnedPixr out(state);
  // Clearing the slot first makes each call create its own raster, so a result left by an earlier
  // box cannot pass for a new one.
  const auto cut = [&](const OwnedPixr& from, Box box) {
    const RectRec rect{box};
    out.reset();
    return w_rescaleWithTable(state, from.get(), &rect, table, out.slot());
  };

  for (const Box box : {Box{0, 0, 125, 20}, {37, 5, 51, 4}, {124, 19, 1, 1}}) {
    ASSERT_EQ(cut(source, box), kOk);
    EXPECT_EQ(pictureOf(*out), whole.cropped(box.x, box.y, box.width, box.height));
    // The resolution follows the whole scaled image and not the box: 300 * 125 / 50 is 750, and
    // 300 * 20 / 9 is cut to 666.
    EXPECT_EQ(shapeOf(*out).resolution, Resolution::fromDpi(750, 666));
  }
  // The box ends at column 126 of 125. In the next one, left edge plus width does not fit in an
  // int, so the bounds check must not rely on that sum.
  EXPECT_EQ(cut(source, {1, 0, 125, 20}), kInvalidParameter);
  EXPECT_EQ(cut(source, {INT_MAX, 0, 2, 2}), kInvalidParameter);
  // A table belongs to one source size; a source one column narrower or one row shorter is
  // refused.
  EXPECT_EQ(cut(rasterOf(noise(49, 9, 4)), {0, 0, 125, 20}), kInvalidParameter);
  EXPECT_EQ(cut(rasterOf(noise(50, 8, 4)), {0, 0, 125, 20}), kInvalidParameter);
  // An empty box succeeds without making a raster, unlike an empty size given to direct rescaling.
  EXPECT_EQ(cut(source, {0, 0, 0, 5}), kOk);
  EXPECT_FALSE(out);
  EXPECT_EQ(w_freeRescaleTable(state, &table), kOk);
  // Freeing also clears the caller's pointer, so the next use reports a null table.
  EXPECT_EQ(cut(source, {0, 0, 1, 1}), kNullPointer);
}

TEST_F(RescaleTest, ConversionRoundsUpAndRespectsTheRasterInTheSlot) {
  const Scaling scaling = {{7, 3}, {5, 2}};
  for (const int depth : {1, 4, 8}) {
    const Picture picture = noise(10, 3, depth);
    const OwnedPixr source = rasterOf(picture);
    // Sizes round up: 10 * 7 / 3 is 23.3 and gives 24 columns, and 3 * 5 / 2 is 7.5 and gives 8
    // rows.
    const Picture result = replicated(picture, scaling, {24, 8});
    OwnedPixr made(state);
    ASSERT_EQ(w_convertResolution(state, source.get(), scaling, false, made.slot()), kOk);
    EXPECT_EQ(pictureOf(*made), result);

    // The first raster is one column and one row too small for the result, which is then cut off.
    // The second is larger, and its pixels from column 24 and row 8 on must keep their old values.
    for (const Size size : {Size{23, 7}, {55, 11}}) {
      const Picture before = noise(size.width, size.height, depth, 1, 2);
      // The raster already in the slot carries the resolution that the conversion produces.
      OwnedPixr given = rasterOf(before, shapeOf(*made).resolution);
      ASSERT_EQ(w_convertResolution(state, source.get(), scaling, false, given.slot()), kOk);
      EXPECT_EQ(pictureOf(*given),
                Picture::of(size.width, size.height, depth, 1, [&](int x, int y, int) {
                  return (result.contains(x, y) ? result : before).at(x, y);
                }));
      EXPECT_TRUE(surroundIsClear(*given));
    }
  }
}

TEST_F(RescaleTest, OnePixelHalvedIsThatPixel) {
  const Picture picture(1, 1, 8, 3, 77);
  OwnedPixr out(state);
  ASSERT_EQ(
      w_convertResolution(state, rasterOf(picture).get(), {{1, 2}, {1, 2}}, false, out.slot()),
      kOk);
  // Half a pixel rounds up to one, so the image does not vanish, while its resolution is still
  // halved.
  EXPECT_EQ(pictureOf(*out), picture);
  EXPECT_EQ(shapeOf(*out).resolution, Resolution::fromDpi(150, 150));
}

TEST_F(RescaleTest, SmoothingSucceedsOnlyAsACopy) {
  struct Case {
    Scaling scaling;
    int depth;
    IpwResult expected;
  };
  // The first two cases leave a 20 x 10 image its size: equal terms do so directly, and 20 * 299 /
  // 300 = 19.93 rounds up to 20 again. The others would change the size, and the error depends on
  // ratio and depth.
  const Case cases[] = {
      {{{5, 5}, {7, 7}}, 1, kOk},
      {{{299, 300}, {299, 300}}, 8, kOk},
      {{{2, 1}, {4, 2}}, 1, kNotImplemented},  // At one bit, only a fixed ratio answers this.
      {{{3, 2}, {3, 2}}, 1, kNotImplemented},
      {{{1, 4}, {1, 1}}, 1, kNotImplemented},
      {{{2, 5}, {3, 7}}, 1, kNotImplemented},
      {{{2, 5}, {1, 2}}, 1, kDepthNotSupported},
      {{{3, 1}, {3, 1}}, 1, kDepthNotSupported},
      {{{3, 1}, {3, 1}}, 8, kNotImplemented},
      {{{3, 4}, {3, 4}}, 8, kNotImplemented},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    const Picture picture = noise(20, 10, c.depth);
    OwnedPixr out(state);
    ASSERT_EQ(w_convertResolution(state, rasterOf(picture).get(), c.scaling, true, out.slot()),
              c.expected);
    EXPECT_TRUE(c.expected == kOk ? pictureOf(*out) == picture : !out);
  }
  EXPECT_FALSE(i_isPowerOfTwoMultiple(8, 0));

  const Picture gray = noise(20, 10, 4, 3);
  OwnedPixr out(state);
  // The size would stay the same here, so the refusal comes from the depth alone.
  EXPECT_EQ(w_rescaleGray(state, rasterOf(noise(4, 4, 1)).get(), {4, 4}, out.slot()), kPixrDepth);
  EXPECT_EQ(w_rescaleGray(state, rasterOf(gray).get(), {40, 20}, out.slot()), kNotImplemented);
  ASSERT_EQ(w_rescaleGray(state, rasterOf(gray).get(), {20, 10}, out.slot()), kOk);
  EXPECT_EQ(pictureOf(*out), gray);
}

TEST_F(RescaleTest, OnlyGrayRowsCallTheYieldProcedure) {
  const OwnedPixr bilevel = rasterOf(noise(4, 4, 1));
  const OwnedPixr gray = rasterOf(noise(4, 4, 8));
  // A nonzero answer from the procedure stops the operation. It stays installed for both calls
  // below, so the bilevel one succeeds only because it does not ask.
  ASSERT_EQ(w_setIPWStateYield(state, {INT_MAX, [](void*) { return 99; }}), kOk);
  OwnedPixr out(state);
  EXPECT_EQ(w_rescale(state, gray.get(), {8, 8}, out.slot()), kAborted);
  EXPECT_FALSE(out);
  EXPECT_EQ(w_rescale(state, bilevel.get(), {8, 8}, out.slot()), kOk);
}

TEST_F(RescaleTest, AreaMappingWeighsPixelsByTheirOverlap) {
  // Three eighths across, and half down: 3 + 3 + 2, 1 + 3 + 3 + 1 and 2 + 3 + 3 eighths.
  alignas(uint32_t) uint8_t bytes[] = {8, 16, 32, 64, 128, 248, 0, 80, 0, 0, 0, 0, 0, 0, 0, 200};
  const OwnedPixr out = blank({3, 1, 8, k300Dpi});
  ASSERT_EQ(i_areaMap8bpp(*state, {{3, 8}, {1, 2}}, {bytes, 8, 8, 2, 8}, viewOf(*out)), kOk);
  // The first row gives 3 + 6 + 8 = 17, then 4 + 24 + 48 + 31 = 107, then 62 + 0 + 30 = 92. The
  // second row adds only 200 * 3 / 8 = 75 to the last pixel. Halving drops the fraction: 8, 53 and
  // 83.
  EXPECT_EQ(pictureOf(*out).samples, (ByteString{17 / 2, 107 / 2, (92 + 75) / 2}));
}

TEST_F(RescaleTest, RunningOutOfMemoryLeavesNothing) {
  const OwnedPixr source = rasterOf(noise(40, 4, 8, 3));
  expectCleanOutOfMemory([&] {
    // The slot lives inside the callable, so a raster that was made is freed before each run ends
    // and does not count as a leak.
    OwnedPixr out(state);
    return w_rescale(state, source.get(), {100, 9}, out.slot());
  });
  expectCleanOutOfMemory([&] {
    // Two planes of one raster serve as source and destination, which keeps other allocations out
    // of the run.
    return i_areaMap8bpp(*state, {{1, 2}, {1, 2}}, viewOf(*source, 0), viewOf(*source, 1));
  });
}

}  // namespace
}  // namespace mrc::test
