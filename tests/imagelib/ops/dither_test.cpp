// Ordered dither, against the rule for one pixel and the matrix written out.
#include "imagelib/ops/dither.h"

#include <numeric>

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// Rows are picked by y plus phase and columns by x plus phase, both modulo 16, so the pattern
// repeats every 16 output pixels. Entries reach from 0 (row 8, column 8) to 255 (row 6, column 7),
// and dithered() divides them by 8 to get thresholds 0 to 31.
constexpr int kMatrix[16][16] = {
    {1, 235, 59, 219, 15, 231, 55, 215, 2, 232, 56, 216, 12, 228, 52, 212},
    {129, 65, 187, 123, 143, 79, 183, 119, 130, 66, 184, 120, 140, 76, 180, 116},
    {33, 193, 17, 251, 47, 207, 31, 247, 34, 194, 18, 248, 44, 204, 28, 244},
    {161, 97, 145, 81, 175, 111, 159, 95, 162, 98, 146, 82, 172, 108, 156, 92},
    {9, 225, 49, 209, 5, 239, 63, 223, 10, 226, 50, 210, 6, 236, 60, 220},
    {137, 73, 177, 113, 133, 69, 191, 127, 138, 74, 178, 114, 134, 70, 188, 124},
    {41, 201, 25, 241, 37, 197, 21, 255, 42, 202, 26, 242, 38, 198, 22, 252},
    {169, 105, 153, 89, 165, 101, 149, 85, 170, 106, 154, 90, 166, 102, 150, 86},
    {3, 233, 57, 217, 13, 229, 53, 213, 0, 234, 58, 218, 14, 230, 54, 214},
    {131, 67, 185, 121, 141, 77, 181, 117, 128, 64, 186, 122, 142, 78, 182, 118},
    {35, 195, 19, 249, 45, 205, 29, 245, 32, 192, 16, 250, 46, 206, 30, 246},
    {163, 99, 147, 83, 173, 109, 157, 93, 160, 96, 144, 80, 174, 110, 158, 94},
    {11, 227, 51, 211, 7, 237, 61, 221, 8, 224, 48, 208, 4, 238, 62, 222},
    {139, 75, 179, 115, 135, 71, 189, 125, 136, 72, 176, 112, 132, 68, 190, 126},
    {43, 203, 27, 243, 39, 199, 23, 253, 40, 200, 24, 240, 36, 196, 20, 254},
    {171, 107, 155, 91, 167, 103, 151, 87, 168, 104, 152, 88, 164, 100, 148, 84},
};

// The source index for each of `count` pixels, by a running sum from `start`.
std::vector<int> positions(double start, int length, int count) {
  std::vector<int> indices;
  // The step is added again and again in double, so rounding error builds up along the row and
  // depends on the size of start. The loop ends on the number of indices, not on the value of the
  // sum, so a rounded sum cannot yield one index too many or too few.
  for (double at = start; std::ssize(indices) < count; at += static_cast<double>(length) / count) {
    // The sum is cut to an integer before the start comes off. Length 20 over 7 pixels steps by
    // about 2.857 and gives 0, 2, 5, 8, 11, 14, 17.
    indices.push_back(static_cast<int>(at) - static_cast<int>(start));
  }
  return indices;
}

class DitherTest : public ImagelibTest {
 protected:
  // Identity curves pass each sample through unchanged, so a test that leaves them alone sees only
  // the quantizing and the matrix.
  DitherTest() {
    for (ByteString& curve : curves) std::iota(curve.begin(), curve.end(), 0);
  }
  ~DitherTest() override { state->records().release(table); }

  // The levels are kept even when the call fails, because dithered() must use the same cube as the
  // table. The table pointer has to be null on entry; a second call is refused.
  IpwResult makeTable(CubeLevels cube) {
    levels = cube;
    return w_makeOrderedDitherTable(state, cube,
                                    {curves[0].data(), curves[1].data(), curves[2].data()}, &table);
  }

  // Computes the expected indices pixel by pixel without the library's table. Columns sum from
  // kFrame + area.x but rows from 0, and that start affects the rounding. The phase moves the
  // matrix over the output, not over the source.
  Picture dithered(const Picture& source, Box area, Point phase, Size size) const {
    const std::vector<int> columns = positions(kFrame + area.x, area.width, size.width);
    const std::vector<int> rows = positions(0, area.height, size.height);
    return Picture::of(size.width, size.height, 8, 1, [&](int x, int y, int) {
      const int threshold = kMatrix[(phase.y + y) % 16][(phase.x + x) % 16] / 8;
      int index = 0;
      for (int c = 0; c < 3; ++c) {
        // The two low bits are dropped before the lookup, so only every fourth curve entry is
        // read. With an identity curve, sample 203 reads entry 200 and gives tone 50 of 0 to 63.
        const int tone = curves[c][source.at(area.x + columns[x], area.y + rows[y], c) & ~3] / 4;
        const int top = levels[c] - 1;
        // The index is a mixed-radix number with channel 0 most significant. With six levels, tone
        // 50 gives 255 / 64 = 3 at threshold 0 and (255 + 62) / 64 = 4 at threshold 31.
        index = index * levels[c] + std::min(((tone + 1) * top + 2 * threshold) / 64, top);
      }
      return index;
    });
  }

  std::vector<ByteString> curves{3, ByteString(256)};
  CubeLevels levels = {};
  OrderedDitherTable* table = nullptr;
};

TEST_F(DitherTest, WhiteIsAlwaysWhiteButBlackIsLiftedAtTheHighestThresholds) {
  ASSERT_EQ(makeTable({6, 6, 6}), kOk);
  for (const uint8_t value : {0, 255}) {
    OwnedPixr out(state);
    const OwnedPixr source = rasterOf(Picture(16, 16, 8, 3, value));
    ASSERT_EQ(w_orderedDither24To8(state, source.get(), nullptr, {}, table, out.slot()), kOk);
    EXPECT_EQ(pictureOf(*out), Picture::of(16, 16, 8, 1, [&](int x, int y, int) {
                // White has tone 63 and reaches level 5 at every threshold, so the index is 5 * 36
                // + 5 * 6 + 5 = 215. Black has tone 0 and reaches level 1 only when 5 + 2 *
                // threshold is at least 64, thus from threshold 30 or matrix value 240, and 36 + 6
                // + 1 = 43.
                return value ? 215 : kMatrix[y][x] >= 240 ? 43 : 0;
              }));
  }
}

TEST_F(DitherTest, EachChannelHasItsOwnCurveAndLevels) {
  // Two noise curves beside one identity curve, with three different level counts, make any mix-up
  // of channels show in the index.
  curves = {noise(256, 1, 8, 1, 1).samples, noise(256, 1, 8, 1, 2).samples, curves[2]};
  ASSERT_EQ(makeTable({5, 7, 3}), kOk);
  const Picture picture = noise(70, 40, 8, 3);
  const RectRec rect{{5, 3, 61, 35}};
  OwnedPixr out(state);
  ASSERT_EQ(w_orderedDither24To8(state, rasterOf(picture).get(), &rect, {21, 7}, table, out.slot()),
            kOk);
  // The chosen rectangle lands at the top left of a result as large as the whole source, and the
  // rest stays 0. A phase of 21 exceeds the matrix and wraps to 5.
  const Picture corner = dithered(picture, rect, {21, 7}, rect.size());
  EXPECT_EQ(pictureOf(*out), Picture::of(70, 40, 8, 1, [&](int x, int y, int) {
              return corner.contains(x, y) ? corner.at(x, y) : 0;
            }));
}

// Thirds and tenths do not add up exactly, so several of these differ from integer scaling.
TEST_F(DitherTest, ScalingFollowsRunningSumsAtBothDepths) {
  ASSERT_EQ(makeTable({2, 2, 2}), kOk);
  // A 2 x 2 x 2 cube yields indices 0 to 7, so eight entries are enough to turn each into a 4-bit
  // value.
  const ByteString indexMap = {0, 12, 10, 14, 9, 13, 11, 15};
  const Picture picture = noise(107, 21, 8, 3);
  const OwnedPixr source = rasterOf(picture);
  const RectRec rect{{7, 1, 100, 20}};
  for (const Size size : {Size{100, 20}, {100, 7}, {40, 60}, {300, 200}, {5, 1}, {11, 18}}) {
    Picture expected = dithered(picture, rect, {3, 30}, size);
    // The destination starts as noise, so a pixel the call failed to write would show up.
    const OwnedPixr bytes = rasterOf(noise(size.width, size.height, 8));
    ASSERT_EQ(w_orderedDitherScaled24To8(state, source.get(), &rect, {3, 30}, table, bytes.get()),
              kOk);
    EXPECT_EQ(pictureOf(*bytes), expected);

    expected.depth = 4;
    // The expectation is rewritten in place for the 4-bit call, which is why the 8-bit comparison
    // has to come first.
    for (uint8_t& sample : expected.samples) sample = indexMap[sample];
    const OwnedPixr nibbles = rasterOf(noise(size.width, size.height, 4));
    ASSERT_EQ(w_orderedDitherScaled24To4(state, source.get(), &rect, {3, 30}, table,
                                         indexMap.data(), nibbles.get()),
              kOk);
    EXPECT_EQ(pictureOf(*nibbles), expected);
    EXPECT_TRUE(surroundIsClear(*bytes) && surroundIsClear(*nibbles));
  }
}

TEST_F(DitherTest, BadArgumentsAnswerTheirCodes) {
  // The refused call must leave the table null, or the next makeTable() would be turned away.
  EXPECT_EQ(w_makeOrderedDitherTable(state, {6, 6, 6}, {}, &table), kNullPointer);
  ASSERT_EQ(makeTable({6, 6, 6}), kOk);
  EXPECT_EQ(makeTable({6, 6, 6}), kExpectedNull);

  const OwnedPixr source = rasterOf(noise(10, 10, 8, 3));
  const OwnedPixr out = blank({4, 4, 8, k300Dpi});
  const auto dither = [&](const PIXR* from, Box box) {
    const RectRec rect{box};
    return w_orderedDitherScaled24To8(state, from, &rect, {}, table, out.get());
  };
  EXPECT_EQ(dither(nullptr, {0, 0, 1, 1}), kNullPointer);
  EXPECT_EQ(dither(out.get(), {0, 0, 1, 1}), kPixrChannels);
  // Column 1 plus width 10 ends at 11, one past the ten columns of the source.
  EXPECT_EQ(dither(source.get(), {1, 0, 10, 10}), kOutOfBounds);
  EXPECT_EQ(dither(source.get(), {1, 1, 0, 5}), kInvalidParameter);
  expectCleanOutOfMemory([&] { return dither(source.get(), {0, 0, 10, 10}); });
}

}  // namespace
}  // namespace mrc::test
