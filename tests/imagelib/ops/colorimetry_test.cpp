// CIELUV, CIELAB and the chroma set.
#include "imagelib/ops/colorimetry/colorimetry.h"

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using ColorimetryTest = ImagelibTest;

// One row, with the colour at position x in the list becoming pixel x, so results can be written
// down as colour lists.
Picture lineOf(const std::vector<ColorSamples>& colors) {
  return Picture::of(static_cast<int>(colors.size()), 1, 8, 3,
                     [&](int x, int, int c) { return colors[x][c]; });
}

ColorSamples colorAt(const Picture& picture, int x, int y) {
  return {picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2)};
}

// The tolerance matches the four decimals of the expected values; the streamed index tells which
// component is off.
void expectNear(std::array<double, 3> actual, std::array<double, 3> expected) {
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4) << i;
}

TEST_F(ColorimetryTest, SingleColorsReachLuv) {
  LuvContext* context = nullptr;
  // A negative component is refused, and the context has to stay null, or the creation after it
  // would answer kExpectedNull.
  EXPECT_EQ(w_createLuvContext(state, {-15, 1, 0}, &context), kInvalidParameter);
  ASSERT_EQ(w_createLuvContext(state, {}, &context), kOk);
  EXPECT_EQ(w_createLuvContext(state, {}, &context), kExpectedNull);
  // Samples count up to 255 here. The last colour is dark enough for the linear part of L: with
  // the weights 0.252939, 0.684458 and 0.062603 its relative luminance is 0.009535, and 903.3
  // times that is 8.6133. The cube root formula would give about 8.598.
  const std::pair<ColorSamples, std::array<double, 3>> cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{255, 255, 255}, {100.0000, -0.0286, -0.0074}},
      {{200, 30, 90}, {61.7407, 85.9899, -16.7998}},
      {{1, 3, 2}, {8.6133, -4.7209, 1.6765}}};
  for (const auto& [rgb, expected] : cases) {
    Luv luv;
    ASSERT_EQ(w_colorToLuv(state, rgb, context, &luv), kOk);
    expectNear({luv.l, luv.u, luv.v}, expected);
  }
  EXPECT_EQ(w_destroyLuvContext(state, &context), kOk);
}

TEST_F(ColorimetryTest, SingleColorsReachLab) {
  LabContext* context = nullptr;
  EXPECT_EQ(w_createLabContext(state, {0, 100, 82.49}, &context), kInvalidParameter);
  ASSERT_EQ(w_createLabContext(state, {}, &context), kOk);
  // Unlike the Luv call, this one takes samples as percentages: 100 in each channel is white with
  // L = 100. For {2, 0, 1} the luminance is 0.005685, and 903.3 times that gives L = 5.1351.
  const std::pair<ColorSamples, std::array<double, 3>> cases[] = {
      {{100, 100, 100}, {100.0000, -0.0501, 0.0158}},
      {{80, 10, 40}, {61.2935, 59.2363, -10.4435}},
      {{2, 0, 1}, {5.1351, 20.6340, -5.0749}}};
  for (const auto& [rgb, expected] : cases) {
    Lab lab;
    ASSERT_EQ(w_colorToLab(state, rgb, context, &lab), kOk);
    expectNear({lab.l, lab.a, lab.b}, expected);
  }
  EXPECT_EQ(w_destroyLabContext(state, &context), kOk);
}

TEST_F(ColorimetryTest, ImagesGoToLabAndBack) {
  const Picture rgb =
      lineOf({{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {10, 200, 90}, {3, 1, 2}, {0, 0, 255}});
  OwnedPixr lab(state);
  OwnedPixr back(state);
  ASSERT_EQ(w_colorImageToLab(state, rasterOf(rgb).get(), lab.slot()), kOk);
  ASSERT_EQ(w_labImageToColor(state, lab.get(), back.slot()), kOk);
  // L is stretched from 0..100 to 0..255, and a and b are shifted by 128, so neutral colours have
  // 128 twice. Pure red has L = 57.4, which is stored as 146.
  EXPECT_EQ(pictureOf(*lab), lineOf({{255, 128, 128},
                                     {0, 128, 128},
                                     {146, 205, 195},
                                     {204, 69, 146},
                                     {13, 134, 126},
                                     {77, 191, 19}}));
  // Rounding to bytes costs up to one level per channel on the way there and back, so the result
  // is pinned exactly instead of being compared with the input.
  EXPECT_EQ(
      pictureOf(*back),
      lineOf({{255, 254, 255}, {0, 0, 0}, {254, 0, 0}, {9, 200, 90}, {2, 1, 2}, {1, 0, 255}}));
  EXPECT_EQ(shapeOf(*lab).colorModel, ColorModel::kLab);
  EXPECT_EQ(shapeOf(*back).colorModel, ColorModel::kRgb);
  expectCleanOutOfMemory(
      [&] { return w_colorImageToLab(state, back.get(), OwnedPixr(state).slot()); });
  EXPECT_EQ(w_colorImageToLab(state, rasterOf(noise(9, 2, 4, 3)).get(), OwnedPixr(state).slot()),
            kDepthNotSupported);
}

TEST_F(ColorimetryTest, TablesAndFormulasAgreeOnAnyLabPixel) {
  // Noise also brings up Lab triples that no RGB colour produces, so the two ways have to agree on
  // out-of-range results as well, to within four levels per channel.
  const Picture lab = noise(64, 64, 8, 3);
  OwnedPixr out(state);
  ASSERT_EQ(w_labImageToColor(state, rasterOf(lab).get(), out.slot()), kOk);
  const Picture computed = Picture::of(
      64, 64, 8, 3, [&](int x, int y, int c) { return ip_labToColorPixel(colorAt(lab, x, y))[c]; });
  EXPECT_LE(maxDifference(pictureOf(*out), computed), 4);
}

TEST_F(ColorimetryTest, TheMaskedConversionTouchesOnlyItsPixels) {
  LabTables* tables = nullptr;
  ASSERT_EQ(w_createLabTables(state, &tables), kOk);
  // A pointer that is already set answers kNullPointer here, where the Luv context answers
  // kExpectedNull.
  EXPECT_EQ(w_createLabTables(state, &tables), kNullPointer);
  const OwnedPixr source = rasterOf(lineOf({{0, 0, 0}, {9, 9, 9}, {255, 255, 255}}));
  // The mask may be larger than the source. It leaves out column 1 alone.
  const OwnedPixr mask = rasterOf(Picture::of(5, 2, 1, 1, [](int x, int, int) { return x != 1; }));
  OwnedPixr out(state);
  // One mask is a column too narrow and the other has no rows; both fail to cover the 3 x 1
  // source.
  for (const Size size : {Size{2, 1}, {3, 0}}) {
    const OwnedPixr small = blank({size.width, size.height, 1});
    EXPECT_EQ(w_colorImageToLabMasked(state, tables, source.get(), small.get(), out.slot()),
              kDimensionsDiffer);
  }
  ASSERT_EQ(w_colorImageToLabMasked(state, tables, source.get(), mask.get(), out.slot()), kOk);
  // Black gets L = 2 on this path, while the whole-image conversion above gives 0, so the two are
  // not interchangeable. The pixel left out stays 0 in the new raster.
  EXPECT_EQ(pictureOf(*out), lineOf({{2, 128, 128}, {0, 0, 0}, {255, 128, 128}}));
  EXPECT_EQ(w_destroyLabTables(state, &tables), kOk);
  EXPECT_EQ(w_destroyLabTables(state, &tables), kNullPointer);
}

TEST_F(ColorimetryTest, TheChromaMaskMarksStrongColors) {
  ChromaSet* set = nullptr;
  ASSERT_EQ(w_createChromaSet(state, 900, 0.5, &set), kOk);
  // The exact count pins the cells chosen for these two parameters; a change to the rule that adds
  // or drops even one shows here.
  EXPECT_EQ(set->cells.count(), 3151u);
  const auto inSet = [&](ColorSamples rgb) {
    bool found = false;
    EXPECT_EQ(w_isInChromaSet(state, set, rgb, &found), kOk);
    return found;
  };
  EXPECT_TRUE(inSet({255, 15, 0}));
  EXPECT_FALSE(inSet({130, 140, 135}));

  const Picture rgb = noise(33, 5, 8, 3);
  OwnedPixr out(state);
  ASSERT_EQ(w_chromaMask(state, set, rasterOf(rgb).get(), out.slot()), kOk);
  // Every mask bit must equal the answer of the single-colour query. At 33 pixels each line runs
  // one bit into a second word, whose unused bits are checked next.
  EXPECT_EQ(pictureOf(*out),
            Picture::of(33, 5, 1, 1, [&](int x, int y, int) { return inSet(colorAt(rgb, x, y)); }));
  EXPECT_TRUE(surroundIsClear(*out));
  EXPECT_EQ(w_destroyChromaSet(state, &set), kOk);
}

}  // namespace
}  // namespace mrc::test
