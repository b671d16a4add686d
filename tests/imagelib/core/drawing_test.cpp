// Fills, copies, extracts and logic operations on whole rasters.
#include "imagelib/core/drawing.h"

#include "imagelib/core/destination.h"
#include "imagelib/core/pixr_buffer.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using DrawingTest = ImagelibTest;

// `base` with sample(x, y, channel) in place of what lies inside `area`.
template <typename Function>
Picture painted(const Picture& base, Box area, Function sample) {
  return Picture::of(base.width, base.height, base.depth, base.channels, [&](int x, int y, int c) {
    return area.contains({x, y, 1, 1}) ? sample(x - area.x, y - area.y, c) : base.at(x, y, c);
  });
}

Picture pasted(const Picture& base, const Picture& piece, Point corner) {
  return painted(base, boxAt(corner, {piece.width, piece.height}),
                 [&](int x, int y, int c) { return piece.at(x, y, c); });
}

TEST_F(DrawingTest, AFillIsClippedAndItsValuesStayInTheirPixels) {
  const FillValues values = {0xFE, 0x21, 0x34};
  for (const int depth : {1, 2, 4, 8}) {
    // The second box covers columns 0 to 40 and rows 0 and 1. The right edge of the third does not
    // fit into an int, and the last two touch no pixel, which is still kOk.
    for (const Box area : {Box{5, 2, 3, 4}, Box{-9, -99, 50, 101}, Box{60, 5, INT32_MAX, 9},
                           Box{3, 3, 0, 2}, Box{-50, 900, 5, 5}}) {
      const Picture before = noise(70, 9, depth, 3);
      const OwnedPixr pixr = rasterOf(before);
      const RectRec rect = {area};
      ASSERT_EQ(w_fillPixrRect(state, pixr.get(), &rect, values), kOk);
      EXPECT_EQ(pictureOf(*pixr), painted(before, area, [&](int, int, int c) {
                  // At depth 1 any value other than zero sets the pixel, even 0xFE with its low
                  // bit clear. Deeper pixels keep the low bits: at depth 4, 0xFE becomes 14 and
                  // 0x21 becomes 1.
                  return depth == 1 ? 1 : values[c] & before.maxValue();
                }));
      EXPECT_TRUE(surroundIsClear(*pixr));
    }
  }
  const RectRec negative = {{0, 0, -1, 1}};
  EXPECT_EQ(w_fillPixrRect(state, blank({9, 9, 8}).get(), &negative, values), kInvalidParameter);
}

TEST_F(DrawingTest, FrameAndImageAreWrittenSeparately) {
  const OwnedPixr pixr = rasterOf(noise(10, 5, 8));
  const PlaneView plane = viewOf(*pixr);
  ASSERT_EQ(w_setFrameBits(state, pixr.get(), true), kOk);
  EXPECT_EQ(pictureOf(*pixr), noise(10, 5, 8));
  ASSERT_EQ(w_clearPixr(state, pixr.get()), kOk);
  // A view of the raster with its frame of 32 pixels on each side. Image and frame are 10 + 64 =
  // 74 wide, and the row is 76 bytes because ten pixels are padded to twelve.
  const PlaneView framed = {plane.row(-32) - 32, plane.stride, 76, 69, 8};
  // The two padding columns at the right stay 0 here.
  const Picture ring = pasted(Picture(74, 69, 8, 1, 255), Picture(10, 5, 8), {32, 32});
  EXPECT_EQ(pictureOf(framed), pasted(Picture(76, 69, 8), ring, {}));

  // This fill works on whole bytes and covers the two padding columns too. The clearing below
  // stops at column 74 and leaves the 7 in them.
  ASSERT_EQ(w_fillPixrFrameBytes(state, plane, 7), kOk);
  EXPECT_EQ(pictureOf(framed), pasted(Picture(76, 69, 8, 1, 7), Picture(10, 5, 8), {32, 32}));
  i_clearPixrFrame(plane);
  EXPECT_EQ(pictureOf(framed), pasted(Picture(76, 69, 8, 1, 7), Picture(74, 69, 8), {}));
  // A raster without a frame is refused.
  EXPECT_EQ(w_setFrameBits(state, blank({9, 9, 1, {}, 0}).get(), true), kPixrFrame);
}

TEST_F(DrawingTest, InversionWorksIntoANewRasterAndInPlace) {
  for (const Picture& picture : {noise(33, 4, 1), noise(21, 4, 8, 3)}) {
    const OwnedPixr source = rasterOf(picture);
    OwnedPixr result(state);
    ASSERT_EQ(w_createInvertedPixr(state, source.get(), result.slot()), kOk);
    EXPECT_EQ(pictureOf(*result), picture.inverted());
    // Source and result are the same raster here, and inverting it again must bring back the
    // original.
    ASSERT_EQ(w_createInvertedPixr(state, result.get(), result.slot()), kOk);
    EXPECT_EQ(pictureOf(*result), picture);
    EXPECT_TRUE(surroundIsClear(*result));
  }
}

TEST_F(DrawingTest, ACopyKeepsTheRestOfALargerDestinationAndOverflowsASmallerOne) {
  const Picture picture = noise(37, 9, 1), background = noise(45, 12, 1, 1, 2);
  const OwnedPixr source = rasterOf(picture);
  OwnedPixr larger = rasterOf(background), smaller = blank({30, 7, 1, k300Dpi});
  ASSERT_EQ(w_copyPixr(state, source.get(), larger.slot()), kOk);
  EXPECT_EQ(pictureOf(*larger), pasted(background, picture, {}));

  // The source is 7 columns and 2 rows larger than the destination, and the excess lands in the
  // frame. It stays there until wp_clearDestOverflow is told how much to remove.
  ASSERT_EQ(w_copyPixr(state, source.get(), smaller.slot()), kOk);
  EXPECT_FALSE(surroundIsClear(*smaller));
  ASSERT_EQ(wp_clearDestOverflow(state, smaller.get(), {7, 2}), kOk);
  EXPECT_TRUE(surroundIsClear(*smaller));
  EXPECT_EQ(pictureOf(*smaller), picture.cropped(0, 0, 30, 7));
  // 33 columns are more than the frame of 32 can hold.
  EXPECT_EQ(wp_clearDestOverflow(state, smaller.get(), {33, 0}), kInvalidParameter);
}

TEST_F(DrawingTest, AnUnframedCopyUsesEachSidesOwnStride) {
  // The source has no frame, while the copy is allocated by the call itself, so rows cannot be
  // assumed to lie equally far apart on both sides.
  const OwnedPixr source = rasterOf(noise(9, 5, 8, 3), k300Dpi, 0);
  state->useMmx = true;
  OwnedPixr copy(state);
  ASSERT_EQ(w_copyPixr(state, source.get(), copy.slot()), kOk);
  EXPECT_EQ(pictureOf(*copy), noise(9, 5, 8, 3));
}

// The destination may be smaller by up to the frame's 32 pixels: 90 columns for 100 give an
// overflow of 10, while 67 would need 33. More rows than needed are fine and count as no overflow.
// A resolution 8 dpi off is accepted, 9 dpi off is not. Depth, frame, colour model and colour map
// must match.
TEST_F(DrawingTest, ADestinationMustNearlyMatchTheResult) {
  const PixrShape result = {100, 50, 8, k300Dpi};
  CMAP map;
  const struct {
    PixrShape destination;
    IpwResult answer;
  } cases[] = {
      {{90, 82, 8, Resolution::fromDpi(308, 292)}, kOk},
      {{67, 50, 8, k300Dpi}, kWrongDimensions},
      {{100, 50, 8, Resolution::fromDpi(300, 309)}, kWrongDimensions},
      {{100, 50, 4, k300Dpi}, kWrongDimensions},
      {{100, 50, 8, k300Dpi, 0}, kWrongDimensions},
      {{100, 50, 8, k300Dpi, kFrame, 1, ColorModel::kLab}, kWrongDimensions},
      {{100, 50, 8, k300Dpi, kFrame, 1, ColorModel::kOneChannel, &map}, kWrongDimensions},
  };
  for (const auto& c : cases) {
    Overflow overflow;
    EXPECT_EQ(wp_checkDestination(state, result, blank(c.destination).get(), &overflow), c.answer);
    EXPECT_EQ(overflow.columns, c.answer == kOk ? 10 : 0);
    EXPECT_EQ(overflow.rows, 0);
  }
}

TEST_F(DrawingTest, AnExtractIsClippedToTheSource) {
  const Picture picture = noise(100, 50, 4, 3);
  const OwnedPixr source = rasterOf(picture);
  for (const Box area : {Box{13, 7, 41, 9}, Box{-10, -10, 20, 20}, Box{90, 45, INT32_MAX, 99}}) {
    const RectRec rect = {area};
    // The boxes shrink to 41 x 9, 10 x 10 and 10 x 5.
    const Box kept = intersect(area, {0, 0, 100, 50});
    expectCleanOutOfMemory([&] {
      // Declared inside the lambda, so that every run starts with an empty slot.
      OwnedPixr piece(state);
      MRC_TRY(w_extractPixrRect(state, source.get(), &rect, piece.slot()));
      EXPECT_EQ(pictureOf(*piece), picture.cropped(kept.x, kept.y, kept.width, kept.height));
      EXPECT_TRUE(surroundIsClear(*piece));
      return kOk;
    });
  }
}

TEST_F(DrawingTest, ACenteredCopyCropsOrSurroundsEachAxisOnItsOwn) {
  const Picture picture = noise(10, 21, 8);
  const OwnedPixr destination = blank({21, 10, 8});
  ASSERT_EQ(w_copyPixrCentered(state, rasterOf(picture).get(), destination.get()), kOk);
  // Half the difference is rounded towards zero: (21 - 10) / 2 = 5 and (10 - 21) / 2 = -5. So five
  // columns stay blank on the left and six on the right, and five rows are cut off above and six
  // below.
  EXPECT_EQ(pictureOf(*destination), pasted(Picture(21, 10, 8), picture, {5, -5}));
}

TEST_F(DrawingTest, AnOutlineFillsItsRectangleOnceItIsThickEnough) {
  const RectRec rect = {{2, 1, 10, 5}};
  const Picture solid = pasted(Picture(20, 9, 8), Picture(10, 5, 8, 1, 9), {2, 1});
  const OwnedPixr pixr = blank({20, 9, 8});
  EXPECT_EQ(w_drawPixrRectOutline(state, pixr.get(), &rect, 0, 9), kInvalidParameter);
  // The value is cut to the pixel's eight bits, so 0x109 draws 9. A thickness of 2 on each side
  // leaves a hole of 6 x 1 in the 10 x 5 rectangle, at (4, 3).
  ASSERT_EQ(w_drawPixrRectOutline(state, pixr.get(), &rect, 2, 0x109), kOk);
  EXPECT_EQ(pictureOf(*pixr), pasted(solid, Picture(6, 1, 8), {4, 3}));
  ASSERT_EQ(w_drawPixrRectOutline(state, pixr.get(), &rect, 30, 9), kOk);
  EXPECT_EQ(pictureOf(*pixr), solid);
}

TEST_F(DrawingTest, LogicOperationsCoverWhatBothRastersHave) {
  const Picture from = noise(35, 5, 2), before = noise(50, 7, 2, 1, 2);
  const OwnedPixr source = rasterOf(from);
  for (uint32_t op = 1; op <= 6; ++op) {
    const OwnedPixr destination = rasterOf(before);
    ASSERT_EQ(w_logicalOp(state, source.get(), LogicOp{op}, destination.get()), kOk);
    // Copying also clears the destination outside the source's 35 x 5 pixels. The other operations
    // leave that part as it was.
    const Picture base = LogicOp{op} == LogicOp::kCopy ? Picture(50, 7, 2) : before;
    EXPECT_EQ(pictureOf(*destination), painted(base, {0, 0, 35, 5}, [&](int x, int y, int) {
                const int s = from.at(x, y), d = before.at(x, y);
                // In the order of the operation numbers from 1 to 6; 3 - s inverts a pixel of two
                // bits.
                return std::array{d | s, d & s, d ^ s, d & ~s, s, 3 - s}[op - 1];
              }));
  }
  EXPECT_EQ(w_logicalOp(state, source.get(), LogicOp{7}, source.get()), kInvalidParameter);
  EXPECT_EQ(w_logicalOp(state, source.get(), LogicOp::kOr, blank({9, 9, 8}).get()),
            kDimensionsDiffer);
  EXPECT_EQ(w_rasterop(state, rasterOf(noise(9, 9, 2, 3)).get(), {}, kRopOr, source.get()),
            kChannelsDiffer);
  EXPECT_EQ(w_logicalOpRescaled(state, source.get(), LogicOp::kOr, source.get()), kNotImplemented);
}

TEST_F(DrawingTest, PixelsAndLinesRespectTheImagesEdge) {
  const OwnedPixr pixr = blank({9, 9, 1});
  uint32_t value = 0;
  // Setting a pixel outside the image succeeds without effect, whereas reading one, as further
  // down, is kOutOfBounds.
  ASSERT_EQ(w_setPixrPixel(state, pixr.get(), {-1, 0}, 1), kOk);
  ASSERT_EQ(w_setPixrPixel(state, pixr.get(), {8, 3}, 2), kOk);
  ASSERT_EQ(w_getPixrPixel(state, pixr.get(), {8, 3}, &value), kOk);
  EXPECT_EQ(value, 1u);
  // Column 0 is the top bit of the word, so column 8 is bit 23. The value 2 was stored as 1.
  EXPECT_EQ(viewOf(*pixr).words(3)[0], 0x00800000u);
  EXPECT_TRUE(surroundIsClear(*pixr));
  EXPECT_EQ(w_getPixrPixel(state, pixr.get(), {9, 3}, &value), kOutOfBounds);
  // This line runs wholly to the left of the image, which is no error. The next one spans more
  // than an int can hold in both directions and is turned down.
  EXPECT_EQ(w_drawPixrLine(state, pixr.get(), {-5, -5}, {-1, 10}, 1), kOk);
  EXPECT_EQ(w_drawPixrLine(state, pixr.get(), {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, 1),
            kNotImplemented);
}

}  // namespace
}  // namespace mrc::test
