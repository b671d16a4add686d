// Colour maps, colour to gray, and palette look-up.
#include "imagelib/ops/color.h"

#include <cmath>

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// Each product is floored before the sum, so white gives 76 + 149 + 29 = 254 although the weights
// add up to 1.
int standardGray(int r, int g, int b) {
  return static_cast<int>(std::floor(0.299 * r) + std::floor(0.587 * g) + std::floor(0.114 * b));
}
// Each product is rounded to the nearest integer before the sum, so white gives 64 + 175 + 16 =
// 255.
int luminance(int r, int g, int b) {
  return static_cast<int>(std::floor(0.252939 * r + 0.5) + std::floor(0.684458 * g + 0.5) +
                          std::floor(0.062603 * b + 0.5));
}
// Integer shares of 1/4, 5/8 and 1/8, each division truncating: white gives 63 + 127 + 31 + 31 =
// 252.
int fastGray(int r, int g, int b) { return r / 4 + g / 2 + g / 2 / 4 + b / 8; }

Picture grayOf(const Picture& color, int (*rule)(int, int, int)) {
  return Picture::of(color.width, color.height, 8, 1, [&](int x, int y, int) {
    return rule(color.at(x, y, 0), color.at(x, y, 1), color.at(x, y, 2));
  });
}

class ColorTest : public ImagelibTest {
 protected:
  // This also runs after tests that create no map, so destroying through a null pointer has to
  // answer kOk.
  ~ColorTest() override { EXPECT_EQ(w_destroyColorMap(state, &map), kOk); }

  ByteString entry(int index) const {
    return {map->entries[index].red, map->entries[index].green, map->entries[index].blue};
  }

  CMAP* map = nullptr;
};

TEST_F(ColorTest, EachGrayConversionFollowsItsWeights) {
  const struct {
    decltype(w_colorToGray)* convert;
    int (*rule)(int, int, int);
    int white;
  } cases[] = {{w_colorToGray, standardGray, 254},
               {w_colorToLuminance, luminance, 255},
               {w_colorToGrayFast, fastGray, 252}};
  Picture color = noise(259, 4, 8, 3);
  // The three channels of a pixel lie next to each other, so pixels 0 to 255 of the top row become
  // a gray ramp with x in all channels. Pixel 255 is thus white, and the remaining pixels keep
  // their noise.
  for (int i = 0; i < 3 * 256; ++i) color.samples[i] = static_cast<uint8_t>(i / 3);
  const OwnedPixr source = rasterOf(color);
  for (const auto& c : cases) {
    OwnedPixr made(state);
    // A destination that already exists sets the size of the result: this one receives the upper
    // left 241 x 2 pixels.
    OwnedPixr small = rasterOf(Picture(241, 2, 8));
    ASSERT_EQ(c.convert(state, source.get(), made.slot()), kOk);
    ASSERT_EQ(c.convert(state, source.get(), small.slot()), kOk);
    EXPECT_EQ(pictureOf(*made), grayOf(color, c.rule));
    EXPECT_EQ(pictureOf(*made).at(255, 0), c.white);
    EXPECT_EQ(pictureOf(*small), pictureOf(*made).cropped(0, 0, 241, 2));
    EXPECT_TRUE(surroundIsClear(*made) && surroundIsClear(*small));
    EXPECT_EQ(c.convert(state, rasterOf(noise(5, 2, 4, 3)).get(), made.slot()), kDepthNotSupported);
  }
}

TEST_F(ColorTest, OnlyTheFastConversionYieldsAfterEachLine) {
  const OwnedPixr source = rasterOf(noise(5, 3, 8, 3));
  ASSERT_EQ(i_setIPWStateYield(state, {1000, [](void*) { return 77; }}), kOk);
  // The countdown stands far above the three lines of the image, so kAborted shows that the fast
  // form asks the callback without waiting for a thousand lines. The callback's own 77 does not
  // come back.
  state->yieldCountdown = 1000;
  EXPECT_EQ(w_colorToGrayFast(state, source.get(), OwnedPixr(state).slot()), kAborted);
  EXPECT_EQ(w_colorToGray(state, source.get(), OwnedPixr(state).slot()), kOk);
}

TEST_F(ColorTest, ARasterTurnsGrayInPlaceOrStaysInColorWhenAborted) {
  const Picture color = noise(13, 5, 8, 3);
  // Each round lets the callback step in one count later, on a fresh raster, until a conversion
  // finishes first. An error other than kAborted ends the loop at the assertion.
  for (uint32_t steps = 1;; ++steps) {
    const OwnedPixr pixr = rasterOf(color);
    state->yield = {steps, [](void*) { return 14; }};
    state->yieldCountdown = steps;
    const IpwResult result = w_colorToGrayInPlace(state, pixr.get());
    state->yield = {};
    if (result == kAborted) continue;  // The fixture sees any leak.
    ASSERT_EQ(result, kOk);
    EXPECT_EQ(pictureOf(*pixr), grayOf(color, standardGray));
    EXPECT_EQ(shapeOf(*pixr).colorModel, ColorModel::kOneChannel);
    EXPECT_EQ(w_colorToGrayInPlace(state, pixr.get()), kPixrChannels);
    break;
  }
}

TEST_F(ColorTest, IndicesTakeTheirEntryOrBlack) {
  // Fewer than 16, so that the 4-bit indices 13, 14 and 15 have no entry and must give black.
  constexpr int kEntries = 13;
  ASSERT_EQ(w_createColorMap(state, kEntries, &map), kOk);
  const Picture palette = noise(kEntries, 1, 8, 3);
  for (int i = 0; i < kEntries; ++i) {
    map->entries[i] = {palette.at(i, 0, 0), palette.at(i, 0, 1), palette.at(i, 0, 2), 0};
  }
  for (const int depth : {4, 8}) {
    // The values stay within 4 bits for both depths, which keeps most of them inside the map. The
    // sample set to maxValue() guarantees one outside: 15 at 4 bits, 255 at 8.
    Picture indices = noise(43, 7, 4);
    indices.depth = depth;
    indices.at(9, 3) = indices.maxValue();
    const OwnedPixr source = rasterOf(indices);
    const Picture expected = Picture::of(43, 7, 8, 3, [&](int x, int y, int c) {
      return indices.at(x, y) < kEntries ? palette.at(indices.at(x, y), 0, c) : 0;
    });
    for (const Box area : {Box{0, 0, 43, 7}, {3, 1, 21, 5}, {8, 6, 35, 1}, {42, 0, 1, 2}}) {
      const RectRec rect{area};
      OwnedPixr out(state);
      // The area that starts at x = 0 is the whole image and goes in as a null rectangle; the
      // wider destination below gets it as an explicit one.
      ASSERT_EQ(w_paletteToColor(state, source.get(), area.x ? &rect : nullptr, map, out.slot()),
                kOk);
      EXPECT_EQ(pictureOf(*out), expected.cropped(area.x, area.y, area.width, area.height));
      EXPECT_TRUE(surroundIsClear(*out));

      // A wider destination keeps what lies beyond the result, even within its last word.
      const Picture before(area.width + 6, area.height, 8, 3, 9);
      OwnedPixr wider = rasterOf(before);
      ASSERT_EQ(w_paletteToColor(state, source.get(), &rect, map, wider.slot()), kOk);
      EXPECT_EQ(pictureOf(*wider),
                Picture::of(before.width, area.height, 8, 3, [&](int x, int y, int c) {
                  return x < area.width ? expected.at(area.x + x, area.y + y, c) : 9;
                }));
    }
    // Columns 40 to 43 reach one past the last column, 42. The empty rectangle lies inside the
    // image and still answers a different code.
    const RectRec overhanging{{40, 0, 4, 1}};
    const RectRec empty{{1, 1, 0, 1}};
    PIXR* out = nullptr;
    EXPECT_EQ(w_paletteToColor(state, source.get(), &overhanging, map, &out), kInvalidParameter);
    EXPECT_EQ(w_paletteToColor(state, source.get(), &empty, map, &out), kOutOfBounds);
  }
}

TEST_F(ColorTest, AMapLivesUntilItsLastReferenceGoes) {
  EXPECT_EQ(w_createColorMap(state, 65536, &map), kInvalidParameter);
  expectCleanOutOfMemory([&] {
    // The map is given back within the step, because the creation that follows needs a null
    // pointer again.
    MRC_TRY(w_createColorMap(state, 256, &map));
    return w_destroyColorMap(state, &map);
  });
  ASSERT_EQ(w_createColorMap(state, 256, &map), kOk);
  EXPECT_EQ(w_createColorMap(state, 16, &map), kExpectedNull);
  // Releasing this reference clears only its own pointer. The entries stay readable through map,
  // whose reference goes in the fixture's destructor.
  CMAP* second = retainColorMap(map);
  EXPECT_EQ(w_destroyColorMap(state, &second), kOk);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(entry(255), (ByteString{0, 0, 0}));
}

TEST_F(ColorTest, ACubeRunsThroughBlueFirst) {
  ASSERT_EQ(w_createColorMap(state, 220, &map), kOk);
  // The 216 colours would end at entry 220, one past the map; from offset 4 they end exactly at
  // entry 219.
  EXPECT_EQ(w_fillColorCube(state, {6, 6, 6}, 5, map, nullptr), kInvalidParameter);
  // The product is 2^32, which wraps to 0 in 32 bits, so a size check on the wrapped value would
  // let it pass.
  EXPECT_EQ(w_fillColorCube(state, {65536, 65536, 1}, 0, map, nullptr), kInvalidParameter);
  ASSERT_EQ(w_fillColorCube(state, {6, 6, 6}, 4, map, nullptr), kOk);
  // Red level 1, green level 2 and blue level 4, with blue running fastest; six levels lie 255 / 5
  // = 51 apart.
  EXPECT_EQ(entry(4 + 36 + 2 * 6 + 4), (ByteString{51, 102, 204}));
  EXPECT_EQ(entry(219), (ByteString{255, 255, 255}));

  const Picture negative = Picture::of(256, 1, 8, 1, [](int x, int, int) { return 255 - x; });
  ASSERT_EQ(w_fillColorCube(state, {2, 1, 3}, 0, map, negative.samples.data()), kOk);
  // Red level 1 is 255 and becomes 0, the single green level is 0 and becomes 255, and the middle
  // blue level is 128 and becomes 127 through the table.
  EXPECT_EQ(entry(4), (ByteString{0, 255, 127}));

  // The float step is added once per level, so its rounding adds up: fifteen levels give 128 at
  // level 7, where 7 x 255 / 14 alone would give 127.
  ASSERT_EQ(w_fillColorCube(state, {15, 1, 1}, 0, map, nullptr), kOk);
  ByteString reds;
  for (int i = 0; i < 15; ++i) reds.push_back(entry(i)[0]);
  EXPECT_EQ(reds, (ByteString{0, 18, 36, 55, 73, 91, 109, 128, 146, 164, 182, 200, 219, 237, 255}));
}

}  // namespace
}  // namespace mrc::test
