// Reducing a colour image under a mask.
#include "imagelib/ops/masked_reduce/masked_reduce.h"

#include <climits>

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using enum ReduceMode;

// The colour image starts on row 1 and the guide on row 2. Both are wider than the mask.
class MaskedReduceTest : public ImagelibTest {
 protected:
  // Works out one output sample from the inked pixels of a cell, which is cut off at the right and
  // bottom edges of the mask. The sample comes from the mean or from the pixel that the guide
  // favours.
  int reduced(int factor, ReduceMode mode, Point cell, int channel) const {
    std::vector<std::pair<int, int>> chosen;  // Guide value and sample.
    const int right = std::min((cell.x + 1) * factor, ink.width);
    for (int y = cell.y * factor; y < std::min((cell.y + 1) * factor, ink.height); ++y) {
      for (int x = cell.x * factor; x < right; ++x) {
        // Mask row y belongs to guide row y + 2 and colour row y + 1, matching the first rows
        // given in the image member.
        if (ink.at(x, y)) chosen.emplace_back(values.at(x, y + 2), colors.at(x, y + 1, channel));
      }
    }
    const int count = static_cast<int>(chosen.size());
    // A cell without ink averages to 0. The other two modes fall back on the colour at the right
    // end of the cell's first row, after clipping.
    if (count == 0)
      return mode == kAverage ? 0 : colors.at(right - 1, cell.y * factor + 1, channel);
    // Starting at half the count rounds the mean to nearest, with halves going up: samples 3 and 4
    // give (1 + 3 + 4) / 2 = 4.
    int sum = count / 2;
    auto best = chosen[0];
    for (const auto& pixel : chosen) {
      sum += pixel.second;
      // Both comparisons accept equality, so among equal guide values the last pixel in row order
      // wins.
      if (mode == kLeast ? pixel.first <= best.first : pixel.first >= best.first) best = pixel;
    }
    return mode == kAverage ? sum / count : best.second;
  }

  // Leaving out the skipped rows, colour has 12 - 1 and guide 13 - 2 rows, which is exactly the 11
  // rows of the mask.
  const Picture ink = noise(71, 11, 1);
  const Picture colors = noise(75, 12, 8, 3);
  // The guide takes only the values 0, 99 and 198, so ties within a cell are common and the tie
  // rule is really exercised.
  const Picture values =
      Picture::of(73, 13, 8, 1, [](int x, int y, int) { return x * y % 3 * 99; });
  const OwnedPixr mask = rasterOf(ink);
  const OwnedPixr color = rasterOf(colors);
  const OwnedPixr guide = rasterOf(values);
  // Built from raw pointers into the three rasters above, so it must be declared after them;
  // members are initialized in order of declaration.
  const MaskedImage image = {mask.get(), {color.get(), 1}, {guide.get(), 2}};
};

TEST_F(MaskedReduceTest, CellsFollowThePixelRule) {
  for (const int factor : {2, 3}) {
    for (const ReduceMode mode : {kLeast, kAverage, kGreatest}) {
      for (const int room : {0, 2}) {  // Without and with room for the cells that are cut.
        // This cell mask is smaller than the output. Cells beyond its edge are still expected to
        // be written, just like cells whose bit is set.
        const Picture cells = noise(69 / factor - 1, 9 / factor, 1, 1, 4);
        // One extra row comes first because output starts at row 1. With factor 2 and room 2 the
        // picture is 37 wide: column 35 is a cell one pixel wide, and column 36 lies outside the
        // mask and keeps its old content.
        const Picture before = noise(71 / factor + room, 1 + 11 / factor + room, 8, 3, 5);
        const OwnedPixr out = rasterOf(before);
        ASSERT_EQ(
            w_maskedColorReduce(state, factor, mode, image, rasterOf(cells).get(), out.get(), 1),
            kOk);
        const auto expected = [&](int x, int row, int c) {
          const int y = row - 1;
          // A cell counts as soon as its first pixel is inside the mask. Row 0 gives y = -1, which
          // lies outside, so that row must stay untouched.
          const bool written =
              ink.contains(x * factor, y * factor) && (!cells.contains(x, y) || cells.at(x, y));
          return written ? reduced(factor, mode, {x, y}, c) : before.at(x, row, c);
        };
        EXPECT_EQ(pictureOf(*out), Picture::of(before.width, before.height, 8, 3, expected))
            << factor << ' ' << static_cast<int>(mode);
        EXPECT_TRUE(surroundIsClear(*out));
      }
    }
  }
}

TEST_F(MaskedReduceTest, EveryArgumentIsChecked) {
  // Six rows are just enough for the five whole cell rows of factor 2 when output starts at row 1.
  // Starting at row 2 leaves four, which is refused below.
  const OwnedPixr out = rasterOf(Picture(36, 6, 8, 3));
  const struct {
    int factor;
    MaskedImage image;
    int firstOutRow;
    IpwResult expected;
  } cases[] = {
      {4, image, 0, kInvalidParameter},
      {2, {image.mask, image.guide, image.guide}, 0, kInvalidParameter},
      {2, {nullptr, image.color, image.guide}, 0, kNullPointer},
      {2, {image.mask, image.color, {}}, 0, kNullPointer},
      {2, {guide.get(), image.color, image.guide}, 0, kPixrDepth},
      {2, {image.mask, {color.get(), 2}, image.guide}, 0, kDimensionsDiffer},
      {2, {image.mask, image.color, {guide.get(), INT_MAX}}, 0, kDimensionsDiffer},
      {2, image, 2, kDimensionsDiffer},
      {2, image, -1, kDimensionsDiffer},
  };
  // Each case spoils one argument of an otherwise usable call. The streamed pointer difference
  // names the failing case by its index.
  for (const auto& c : cases) {
    EXPECT_EQ(
        w_maskedColorReduce(state, c.factor, kLeast, c.image, mask.get(), out.get(), c.firstOutRow),
        c.expected)
        << &c - cases;
  }
  EXPECT_EQ(w_maskedColorReduce(state, 2, kLeast, image, mask.get(), guide.get(), 0),
            kPixrChannels);
  // The newest report is read, so this has to follow the call whose message it checks.
  EXPECT_NE(reports.back().find("rescale1"), std::string::npos);
}

TEST_F(MaskedReduceTest, TheDivisionTableOnlyGrows) {
  // Copies the first six means for a count. The table for that count must exist, since stepping
  // six entries into an empty range is invalid.
  const auto firstMeans = [](int count) {
    return ByteString(meansOf(count).begin(), meansOf(count).begin() + 6);
  };
  bool created = false;
  ASSERT_EQ(i_makeDivisionTable(2, &created), kOk);
  // Reading the flag also clears it, so the later check shows that none of the three calls in
  // between reported a new table.
  EXPECT_TRUE(std::exchange(created, false));
  ASSERT_EQ(i_makeDivisionTable(3, &created), kOk);
  ASSERT_EQ(i_makeDivisionTable(2, &created), kOk);
  EXPECT_EQ(i_makeDivisionTable(INT_MAX, &created), kOutOfMemory);
  EXPECT_FALSE(created);
  // Each entry is the sum plus half the count, divided by the count. For two samples a sum of 3
  // gives (3 + 1) / 2 = 2; for three samples a sum of 2 gives (2 + 1) / 3 = 1.
  EXPECT_EQ(firstMeans(2), (ByteString{0, 1, 1, 2, 2, 3}));
  EXPECT_EQ(firstMeans(3), (ByteString{0, 0, 1, 1, 1, 2}));
  EXPECT_EQ(meansOf(3).back(), 255);
  // These calls take no state, so the test frees the table itself instead of leaving it to the
  // fixture's state.
  EXPECT_EQ(i_freeDivisionTable(), kOk);
  EXPECT_TRUE(meansOf(2).empty());
}

TEST_F(MaskedReduceTest, OtherRatiosGetAsFarAsTheRunFinder) {
  const OwnedPixr out = rasterOf(Picture(17, 5, 8, 3));
  MaskedReduceTable* table = nullptr;
  const auto make = [&] {
    return w_makeMaskedReduceTable(state, 6, mask.get(), color.get(), {0.25f, 0.5f}, 2, out.get(),
                                   &table);
  };
  expectCleanOutOfMemory([&] {
    const IpwResult result = make();
    // The table is freed after every attempt, failed ones included, so make() starts from the same
    // position each time.
    EXPECT_EQ(w_freeMaskedReduceTable(state, &table), kOk);
    return result;
  });
  ASSERT_EQ(make(), kOk);
  // At scale 0.5, mask row y goes to row 1 + y / 2, held at 4, the last of the five output rows.
  // Row 7 gives 4, and row 10 would give 6 but also stays at 4.
  EXPECT_EQ(std::vector(table->rowMap.begin(), table->rowMap.end()),
            (std::vector{1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4}));
  // At scale 0.25, column 7 falls on 1.75 and is cut to 1. Column 70 would fall on 17.5 but is
  // held at 16, the last of 17 columns.
  EXPECT_EQ(table->columnMap[7], rasterByte(1));
  EXPECT_EQ(table->columnMap[70], rasterByte(16));

  const OwnedPixr coarse = rasterOf(colors, Resolution::fromDpi(100, 100));
  const MaskedImage unguided = {mask.get(), {coarse.get()}};
  const uint16_t label = 0;
  EXPECT_EQ(w_maskedScaleReduce(state, unguided, kAverage, out.get()), kNotImplemented);
  // Without a guide, averaging gets further than picking the least. The variant that takes a table
  // answers the same lack with a different code, kNullPointer.
  EXPECT_EQ(w_maskedScaleReduce(state, unguided, kLeast, out.get()), kInvalidParameter);
  EXPECT_EQ(w_maskedScaleReduceWithTable(state, table, image, kLeast, out.get()), kNotImplemented);
  EXPECT_EQ(w_maskedScaleReduceWithTable(state, table, unguided, kLeast, out.get()), kNullPointer);
  EXPECT_EQ(w_paintMaskComponents(state, mask.get(), &label, out.get()), kNotImplemented);
  EXPECT_EQ(w_freeMaskedReduceTable(state, &table), kOk);
}

}  // namespace
}  // namespace mrc::test
