// Mapping between pixel grids.
#include "Mrc/src/qd/coordinates.h"

#include <gtest/gtest.h>

#include <limits>

namespace mrc::test {
namespace {

TEST(MapCoord, GivesTheFinePixelsThatMapBackToTheCoarseOne) {
  for (uint32_t fine = 1; fine <= 12; ++fine) {
    for (uint32_t coarse = 1; coarse <= fine; ++coarse) {
      for (int32_t pixel = 0; pixel < 40; ++pixel) {
        // MapCoord takes the target size before the source size. With 3 fine and 2 coarse pixels,
        // fine pixel 1 falls in coarse pixel 0, which maps back to 0 and 1.
        const CoordRange down = MapCoord(pixel, coarse, fine);
        ASSERT_EQ(down.first, static_cast<int32_t>(pixel * coarse / fine));
        ASSERT_EQ(down.last, down.first);
        const CoordRange up = MapCoord(down.first, fine, coarse);
        ASSERT_TRUE(up.first <= pixel && pixel <= up.last);
        // The next coarse pixel's range begins right after this one, without a gap or an overlap.
        ASSERT_EQ(MapCoord(down.first + 1, fine, coarse).first, up.last + 1);
      }
    }
  }
}

TEST(MapCoord, NeitherWrapsNorDividesByZero) {
  constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
  // The shifted sizes make the product exceed 32 bits, while the ratio stays 3 to 2.
  EXPECT_EQ(MapCoord(300, 300 << 16, 200 << 16), (CoordRange{450, 451}));
  EXPECT_EQ(MapCoord(218, 300 << 16, 100 << 16), (CoordRange{654, 656}));  // Only 219 overflows.
  EXPECT_EQ(MapCoord(kLargest, ~0u, 1), (CoordRange{kLargest, kLargest}));
  EXPECT_EQ(MapCoord(7, 0, 3), CoordRange{});
  EXPECT_EQ(MapCoord(7, 3, 0), CoordRange{});
  EXPECT_EQ(MultiplyFraction({32767u << 16, 1 << 16}, {kLargest, 7}).timesRoundedDown(9), kLargest);
}

TEST(Rectangles, MapSnapAlignAndJoin) {
  // An empty box still counts as one pixel, here 5 across and rows 30 to 32.
  EXPECT_EQ(MapRect({10, 10, 0, 0}, Resolution{100, 300}, {200, 100}), (Box{5, 30, 1, 3}));
  // Across, one coarse pixel spans 3, so 5 to 8 widens to 3 to 8. Down, the other grid is finer
  // and nothing moves.
  EXPECT_EQ(SnapRect({5, 5, 4, 4}, {300, 300}, {100, 600}), (Box{3, 5, 6, 4}));
  EXPECT_EQ(AlignRectToGrid({20, 4, 5, 4}, {3, 4}), (Box{18, 4, 9, 4}));
  EXPECT_EQ(ClampRectToSize({8, 12, 5, 5}, {10, 10}), (Box{8, 12, 2, 0}));
  // A box without width adds nothing, whatever its height.
  EXPECT_EQ(Rect::Union({0, 0, 0, 9}, {3, 4, 1, 1}), (Box{3, 4, 1, 1}));
  EXPECT_EQ(Rect::Union({0, 5, 2, 2}, {3, 4, 1, 1}), (Box{0, 4, 4, 3}));
  EXPECT_FALSE(Rect::Intersect({0, 0, 3, 3}, {3, 0, 3, 3}));
}

}  // namespace
}  // namespace mrc::test
