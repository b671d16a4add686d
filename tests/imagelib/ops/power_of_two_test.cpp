// Expansion and subsampling.
#include "imagelib/core/properties.h"
#include "imagelib/ops/color.h"
#include "imagelib/ops/expand.h"
#include "imagelib/ops/subsample.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using PowerOfTwoTest = ImagelibTest;

// Whole factors keep the top left pixel of each block, and pixels that do not fill a block are
// dropped. Width 35 at factor 32 gives one column, and width 1 gives none.
Picture subsampled(const Picture& in, int factor) {
  if (factor != kTwoThirds) {
    return Picture::of(in.width / factor, in.height / factor, in.depth, in.channels,
                       [&](int x, int y, int c) { return in.at(x * factor, y * factor, c); });
  }
  return Picture::of(
      in.width * 2 / 3, in.height * 2 / 3, in.depth, in.channels, [&](int x, int y, int c) {
        // For two thirds, each 3 x 3 block becomes 2 x 2, and every result pixel belongs to one
        // corner of its block. Columns 2 and 3 share center 4 and use corners 3 and 5.
        const Point center = {x / 2 * 3 + 1, y / 2 * 3 + 1};
        const Point corner = {center.x + (x % 2 ? 1 : -1), center.y + (y % 2 ? 1 : -1)};
        const int p = in.at(corner.x, corner.y, c);
        const int q = in.at(center.x, corner.y, c);
        const int r = in.at(corner.x, center.y, c);
        // The corner weighs half and its two neighbours toward the middle of the edges a quarter
        // each. At 8 bits every term is cut on its own, so three samples of 3 give 1 + 0 + 0 = 1;
        // at lower depths the sum is cut once and gives 12 / 4 = 3.
        return in.depth == 8 ? p / 2 + q / 4 + r / 4 : (2 * p + q + r) / 4;
      });
}

TEST_F(PowerOfTwoTest, ExpansionRepeatsEveryPixel) {
  for (const int depth : {1, 2, 4, 8}) {
    for (const int factor : {2, 4, 8, 16, 32}) {
      for (const int width : {1, 19}) {
        SCOPED_TRACE(testing::Message() << depth << " bits, " << width << " x " << factor);
        // The one-pixel width runs with three channels and the wider one with a single channel,
        // which covers both layouts without another loop.
        const Picture in = noise(width, 2, depth, width == 1 ? 3 : 1);
        OwnedPixr out(state);
        ASSERT_EQ(w_expand(state, rasterOf(in).get(), factor, out.slot()), kOk);
        ASSERT_EQ(pictureOf(*out), Picture::of(width * factor, 2 * factor, depth, in.channels,
                                               [&](int x, int y, int c) {
                                                 return in.at(x / factor, y / factor, c);
                                               }));
        // The resolution grows with the factor, so the picture keeps its physical size.
        EXPECT_EQ(shapeOf(*out).resolution, Resolution::fromDpi(300 * factor, 300 * factor));
        EXPECT_TRUE(surroundIsClear(*out));
      }
    }
  }
}

TEST_F(PowerOfTwoTest, ExpansionRefusesWhatItCannotDo) {
  const OwnedPixr source = rasterOf(noise(3, 2, 8), Resolution::fromDpi(3000, 100));
  OwnedPixr out(state);
  // Only powers of two from 2 to 32 are accepted, so a factor of 1 is refused and not treated as a
  // copy.
  for (const int factor : {-2, 0, 1, 3, 64}) {
    EXPECT_EQ(w_expand(state, source.get(), factor, out.slot()), kInvalidParameter);
  }
  EXPECT_EQ(w_expand(state, blank({3, 2, 16}).get(), 2, out.slot()), kDepthNotSupported);
  EXPECT_EQ(w_expand(state, blank({0, 2, 8}).get(), 2, out.slot()), kInvalidParameter);
  const OwnedPixr wide = blank({1, 1, 1});
  ASSERT_EQ(w_setPixrWidth(state, wide.get(), (1 << 27) + 1), kOk);  // Times 32 would wrap to 32.
  EXPECT_EQ(w_expand(state, wide.get(), 32, out.slot()), kInvalidParameter);
  expectCleanOutOfMemory(
      [&] { return w_expand(state, source.get(), 32, OwnedPixr(state).slot()); });

  ASSERT_EQ(w_expand(state, source.get(), 32, out.slot()), kOk);
  // Resolutions are held in 16.16 fixed point. 3000 * 32 = 96000 does not fit in the upper 16 bits
  // and saturates, while 100 * 32 = 3200 still fits.
  EXPECT_EQ(shapeOf(*out).resolution, (Resolution{UINT32_MAX, 3200u << 16}));
}

TEST_F(PowerOfTwoTest, SubsamplingFollowsThePixelRule) {
  for (const int depth : {1, 4, 8}) {
    for (const int factor : {kTwoThirds, 2, 4, 8, 16, 32}) {
      // The 1 x 1 picture gives an empty result for every factor. The other sizes mostly leave a
      // remainder that has to be dropped.
      for (const Size size : {Size{1, 1}, {35, 32}, {100, 34}, {555, 33}}) {
        SCOPED_TRACE(testing::Message() << depth << " bits, " << size.width << " / " << factor);
        const Picture in = noise(size.width, size.height, depth, size.width == 35 ? 3 : 1);
        OwnedPixr out(state);
        const IpwResult result = w_subsample(state, rasterOf(in).get(), factor, out.slot());
        // One-bit pictures are subsampled only from factor 8 on. Below that, two thirds is an
        // invalid parameter and the factors 2 and 4 are not implemented.
        if (depth == 1 && factor < 8) {
          ASSERT_EQ(result, factor == kTwoThirds ? kInvalidParameter : kNotImplemented);
          continue;
        }
        ASSERT_EQ(result, kOk);
        ASSERT_EQ(pictureOf(*out), subsampled(in, factor));
        // Two thirds of 300 dpi is 200 dpi; the other factors divide the resolution directly.
        EXPECT_EQ(shapeOf(*out).resolution.x,
                  factor == kTwoThirds ? 200u << 16 : k300Dpi.x / factor);
        EXPECT_TRUE(surroundIsClear(*out));
      }
    }
  }
  EXPECT_EQ(w_subsample(state, blank({9, 9, 8}).get(), 3, OwnedPixr(state).slot()),
            kInvalidParameter);
}

// Also the pixels of the result's last word that lie beyond it.
TEST_F(PowerOfTwoTest, ALargerDestinationReceivesOnlyWhatTheSourceHas) {
  const Picture in = noise(48, 64, 8);
  // The destination already has the resolution that factor 16 produces. Its fill value 9 marks
  // every pixel outside the 48 / 16 = 3 columns and 64 / 16 = 4 rows that the source supplies.
  OwnedPixr out = rasterOf(Picture(35, 36, 8, 1, 9), {k300Dpi.x / 16, k300Dpi.y / 16});
  ASSERT_EQ(w_subsample(state, rasterOf(in).get(), 16, out.slot()), kOk);
  EXPECT_EQ(pictureOf(*out), Picture::of(35, 36, 8, 1, [&](int x, int y, int) {
              return x < 3 && y < 4 ? in.at(16 * x, 16 * y) : 9;
            }));
}

TEST_F(PowerOfTwoTest, ResultsShareTheColorMap) {
  CMAP* map = nullptr;
  ASSERT_EQ(w_createColorMap(state, 16, &map), kOk);
  OwnedPixr source = rasterOf(noise(8, 8, 4));
  ASSERT_EQ(w_setPixrColormap(state, source.get(), map), kOk);
  OwnedPixr larger(state);
  OwnedPixr smaller(state);
  ASSERT_EQ(w_expand(state, source.get(), 2, larger.slot()), kOk);
  ASSERT_EQ(w_subsample(state, source.get(), 2, smaller.slot()), kOk);
  // Dropping the source first shows that the results hold the map themselves; the two references
  // left are those of the larger and the smaller picture.
  source.reset();
  EXPECT_EQ(shapeOf(*larger).colormap, map);
  EXPECT_EQ(map->references, 2u);
}

}  // namespace
}  // namespace mrc::test
