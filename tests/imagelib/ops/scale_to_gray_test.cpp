// Scale-to-gray, against a weighted sum over each window.
#include "imagelib/ops/scale_to_gray.h"

#include <cmath>

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// Checks the reduction of bilevel images to 4-bit gray against a floating-point sum over the
// source pixels each output pixel covers. The fixture owns two tables, one for the scaling and one
// for a range of output columns; the second is built from the first, so they are made in that
// order. Planning frees the old pair and builds a new one, and the comparison helper then reduces
// a band and sets it beside the reference. This limit is the window size most tests allow.
constexpr Size kUsualLimit = {8, 3};

// In floating point and row by row, where the library counts in integers.
Picture reduced(const Picture& source, Size output, Size limit, Box part) {
  const double stepX = 1 / (static_cast<double>(output.width) / source.width);
  const double stepY = 1 / (static_cast<double>(output.height) / source.height);
  // A window is as large as the step rounded up, within the limit. From 500 x 90 to 151 x 27 the
  // steps are 3.31 and 3.33, so it has 4 columns but only 3 of 4 rows.
  const int columns = std::min<int>(std::ceil(stepX), limit.width);
  const int rows = std::min<int>(std::ceil(stepY), limit.height);
  return Picture::of(part.width, part.height, 4, 1, [&](int x, int y, int) {
    // The small addend keeps a product that should be whole, but came out just below, from being
    // floored to the column before. Half the window then lies to the left.
    const int left = std::floor((part.x + x) * stepX + 0.00001) - (columns >> 1);
    const int top = std::floor((part.y + y) * stepY + 0.00001) - (rows >> 1);
    int sum = 0;
    for (int v = top; v < top + rows; ++v) {
      double white = 0;
      for (int u = left; u < left + columns; ++u) {
        // Source pixels that are 0 count as white, and so does everything outside the source.
        if (!source.contains(u, v) || !source.at(u, v)) white += 1.0 / (columns * rows);
      }
      // Each row is cut to an integer with 24 fractional bits. Without the 0.9, an all-white row
      // could lose one unit to rounding, and the final shift would give 14 instead of 15.
      sum += static_cast<int>(white * 15 * (1 << 24) + 0.9);
    }
    return sum >> 24;
  });
}

class ScaleToGrayTest : public ImagelibTest {
 protected:
  // This runs before the base class is destroyed, while the state that the tables are freed
  // through still exists.
  ~ScaleToGrayTest() override { release(); }

  void release() {
    EXPECT_EQ(w_freeScaleToGrayTable(state, &table), kOk);
    EXPECT_EQ(w_freeArbScaleToGrayColumns(state, &columns), kOk);
  }

  // If the first table is refused, the function returns before the second is tried, and both
  // pointers stay null.
  IpwResult plan(const PIXR& source, Size output, Size limit, int32_t first, int32_t count) {
    release();
    MRC_TRY(w_makeArbScaleToGrayTable(state, output, shapeOf(source).size(), 4, limit, &table));
    return w_makeArbScaleToGrayColumns(state, table, first, count, output.width, &source, &columns);
  }

  void expectPart(const Picture& picture, Size output, Size limit, Box part) {
    SCOPED_TRACE(testing::Message()
                 << picture.width << " to " << output.width << " x " << output.height);
    const OwnedPixr source = rasterOf(picture);
    // The output starts as noise, so a pixel that the library fails to write shows up in the
    // comparison.
    const OwnedPixr out = rasterOf(noise(part.width, part.height, 4));
    // Three more columns are planned than the raster has, which must do no harm.
    ASSERT_EQ(plan(*source, output, limit, part.x, part.width + 3), kOk);
    ASSERT_EQ(w_scaleToGrayBand(state, source.get(), part.y, table, columns, out.get()), kOk);
    EXPECT_EQ(pictureOf(*out), reduced(picture, output, limit, part));
    EXPECT_TRUE(surroundIsClear(*out));
  }

  ArbScaleToGrayTab* table = nullptr;
  ArbScaleToGrayColTab* columns = nullptr;
};

// Every window up to 8 x 3, both by shuffles and, for narrow sources and long steps, without.
TEST_F(ScaleToGrayTest, EachPixelIsTheWhiteShareOfItsWindow) {
  for (const Picture& picture : {noise(90, 24, 1), noise(611, 24, 1), blots(611, 24)}) {
    for (const double step : {1.0, 1.1, 2.0, 3.0, 3.3, 4.5, 5.9, 6.5, 7.7, 12.5, 14.0, 45.0}) {
      // Height 30 exceeds the 24 source rows: the step is 0.8, the window one row high, and some
      // rows are read twice.
      for (const int height : {30, 24, 13, 8, 5}) {
        const Size output = {static_cast<int>(picture.width / step), height};
        expectPart(picture, output, kUsualLimit, boxOf(output));
      }
    }
  }
  expectPart(noise(640, 64, 1), {20, 2}, {32, 32}, {0, 0, 20, 2});
  expectPart(noise(640, 64, 1), {80, 8}, {32, 32}, {0, 0, 80, 8});
}

// Only the width of a window is bound to a word; its height is what the caller allows.
TEST_F(ScaleToGrayTest, AWindowMayBeTallerThanAWordIsWide) {
  expectPart(noise(240, 800, 1), {80, 10}, {8, 80}, {0, 0, 80, 10});
  expectPart(noise(256, 1024, 1), {8, 8}, {32, 128}, {0, 0, 8, 8});
  expectPart(blots(256, 1024), {8, 8}, {32, 128}, {0, 0, 8, 8});
}

TEST_F(ScaleToGrayTest, ABandMayStartAnywhereAndIsWhiteBeyondTheSource) {
  const Picture picture = noise(500, 90, 1);
  expectPart(picture, {151, 27}, kUsualLimit, {37, 11, 61, 5});
  // The part runs far past the 151 x 27 output, so most of its windows lie outside the source and
  // must be white.
  expectPart(picture, {151, 27}, kUsualLimit, {140, 20, 200, 64});
  expectPart(picture, {10, 2}, kUsualLimit, {-3, -3, 40, 64});
}

TEST_F(ScaleToGrayTest, TablesThatCannotBeMadeLeaveTheirSlotsEmpty) {
  const OwnedPixr source = rasterOf(noise(300, 30, 1));
  // A width above the source's is refused, although a greater height is allowed.
  for (const Size output : {Size{301, 30}, {0, 30}, {100, 0}}) {
    EXPECT_EQ(plan(*source, output, kUsualLimit, 0, 1), kInvalidParameter);
  }
  // A window row has to fit in a 32-bit word, so 33 columns are too many.
  for (const Size limit : {Size{0, 3}, {8, 0}, {33, 3}}) {
    EXPECT_EQ(plan(*source, {5, 5}, limit, 0, 1), kInvalidParameter);
  }
  EXPECT_EQ(w_makeArbScaleToGrayTable(state, {1, 1}, {1, 0}, 4, kUsualLimit, &table),
            kInvalidParameter);
  EXPECT_EQ(w_makeArbScaleToGrayTable(state, {1, 1}, {1, 1}, 2, kUsualLimit, &table),
            kInvalidParameter);
  EXPECT_FALSE(table);
  // The scaling table succeeds here and only the column table fails, so the next call has a table
  // to work with.
  EXPECT_EQ(plan(*source, {100, 10}, kUsualLimit, 0, 0), kInternalError);
  EXPECT_EQ(w_makeArbScaleToGrayColumns(state, table, 0, 1, 0, source.get(), &columns),
            kInvalidParameter);
  // The slot still holds that table, and a filled slot is refused.
  EXPECT_EQ(w_makeArbScaleToGrayTable(state, {1, 1}, {1, 1}, 4, kUsualLimit, &table),
            kInvalidParameter);
  EXPECT_FALSE(columns);

  release();
  expectCleanOutOfMemory([&] {
    const IpwResult result = plan(*source, {100, 10}, kUsualLimit, 0, 100);
    // The tables are freed inside the callable, so whatever a run managed to build is gone before
    // it ends.
    release();
    return result;
  });
}

TEST_F(ScaleToGrayTest, TablesMustFitBothRasters) {
  const OwnedPixr source = rasterOf(noise(300, 30, 1));
  // Only 50 of the 100 output columns are planned, so a raster 51 wide is refused below.
  ASSERT_EQ(plan(*source, {100, 10}, kUsualLimit, 0, 50), kOk);
  const auto reduce = [&](const OwnedPixr& from, int32_t rows, int32_t width) {
    return w_scaleToGrayWithTable(state, from.get(), 0, rows, table, columns,
                                  blank({width, 10, 4, k300Dpi}).get());
  };
  EXPECT_EQ(reduce(source, 10, 50), kOk);
  EXPECT_EQ(reduce(source, 11, 50), kInvalidParameter);
  EXPECT_EQ(reduce(source, 10, 51), kInvalidParameter);
  EXPECT_EQ(reduce(rasterOf(noise(299, 30, 1)), 10, 50), kInvalidParameter);
  EXPECT_EQ(reduce(rasterOf(noise(300, 29, 1)), 10, 50), kInvalidParameter);
  release();
  EXPECT_EQ(reduce(source, 10, 50), kNullPointer);
}

TEST_F(ScaleToGrayTest, FixedFactorsAreLeftOut) {
  const OwnedPixr source = rasterOf(noise(40, 40, 1));
  for (const int32_t tenths : {15, 20, 40, 80, 30, 0}) {
    // The other factors are recognised but not implemented, while 30 and 0 are not valid factors
    // at all.
    const IpwResult expected = tenths == 30 || tenths == 0 ? kInvalidParameter : kNotImplemented;
    OwnedPixr out(state);
    EXPECT_EQ(w_scaleToGray(state, source.get(), tenths, out.slot()), expected);
    EXPECT_FALSE(out);
    EXPECT_EQ(w_makeScaleToGrayTable(state, tenths), expected);
  }
}

}  // namespace
}  // namespace mrc::test
