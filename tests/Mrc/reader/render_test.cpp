// The pixels that a host receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tests/Mrc/reader/fixture.h"
#include "tests/support/surgeon.h"

namespace mrc::test {
namespace {

using enum QK_RESULT;
using Rgb = std::array<int, 3>;

// More than two bands high, and no multiple of any word.
constexpr Size kPage = {117, 150};
// The white of a page in RGB, which expectations use where nothing is drawn.
constexpr Rgb kWhite = {255, 255, 255};

// Builds an RGB picture from a function that gives a whole colour per pixel. The function runs
// once per channel, so three times for a pixel, and must return the same colour each time.
template <typename ColorAt>
Picture painted(Size size, ColorAt colorAt) {
  return Picture::of(size.width, size.height, 8, 3,
                     [&](int x, int y, int c) { return colorAt(x, y)[c]; });
}

// The one-channel counterpart of painted. The values must fit the given depth, since they are the
// stored samples: levels of gray, bits or palette indices.
template <typename ValueAt>
Picture oneChannel(Size size, int depth, ValueAt valueAt) {
  return Picture::of(size.width, size.height, depth, 1,
                     [&](int x, int y, int) { return valueAt(x, y); });
}

// Reads a pixel as RGB whatever the picture's form. One channel is stretched to 0..255, so a 4-bit
// 8 becomes 8 * 255 / 15 = 136, and a single bit is inverted because a set bit means black.
// Palette indices would pass for grays here, so they must go through throughPalette first.
Rgb colorAt(const Picture& picture, int x, int y) {
  if (picture.channels == 3) return {picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2)};
  const int value = picture.at(x, y) * 255 / picture.maxValue();
  const int gray = picture.depth == 1 ? 255 - value : value;
  return {gray, gray, gray};
}

// Brings pictures of different depths to one form, so that a bitonal, a gray and a colour result
// can be compared sample by sample.
Picture inColor(const Picture& picture) {
  return painted({picture.width, picture.height},
                 [&](int x, int y) { return colorAt(picture, x, y); });
}

// The palette is a run of RGB triples: index 2 takes its green from byte 3 * 2 + 1 = 7. It must
// hold an entry for any index that occurs in the picture.
Picture throughPalette(const Picture& indices, const ByteString& palette) {
  return Picture::of(indices.width, indices.height, 8, 3,
                     [&](int x, int y, int c) { return palette[3 * indices.at(x, y) + c]; });
}

// Keeps the indices as the samples of the image and only attaches the colours, so the same indices
// can be written with different palettes.
Image withPalette(const Picture& indices, const ByteString& palette) {
  Image image = imageOf(indices);
  image.palette = palette;
  return image;
}

// The colours of the two palette formats.
ByteString paletteOf(uint32_t format) {
  ByteString palette(kPaletteBytes);
  if (format == kFormatPalette8) {
    // The 8-bit palette is asked of the reader itself rather than repeated here. The page that is
    // opened for this is arbitrary, and the format is chosen before the palette is fetched.
    Reader reader;
    EXPECT_EQ(reader.open(documentOf({imageOf(noise(8, 8, 1))}).write()), kOk);
    EXPECT_EQ(reader->SetOutputFormat(format), kOk);
    EXPECT_EQ(reader->GetPalette(palette.data()), kOk);
    return palette;
  }
  palette.resize(16 * 3);
  // Bit c of the entry number switches channel c on, at 128 in the first eight entries and at 255
  // in the others. Entry 9 is binary 1001, so its red is 255 and its green and blue are 0.
  for (int i = 0; i < 16 * 3; ++i) palette[i] = (i / 3 >> i % 3 & 1) * (i / 3 < 8 ? 128 : 255);
  // The two grays break the pattern and must be set after the loop, which gives entry 7 the value
  // 128 in each channel and entry 8 plain black. They become 192 and 128.
  std::fill_n(&palette[7 * 3], 3, 192);
  std::fill_n(&palette[8 * 3], 3, 128);
  return palette;
}

// Computes by brute force the indices that a page without dither should get: for each pixel, the
// entry with the least squared distance over the three channels. The input must have three
// channels.
Picture nearestEntries(const Picture& colors, uint32_t format) {
  const ByteString palette = paletteOf(format);
  return oneChannel(
      {colors.width, colors.height}, format == kFormatPalette8 ? 8 : 4, [&](int x, int y) {
        std::vector<int> distances(palette.size() / 3);
        for (size_t i = 0; i < palette.size(); ++i) {
          const int difference = palette[i] - colors.at(x, y, i % 3);
          // Palette bytes 3i to 3i + 2 belong to entry i, so the three squares add up in one slot.
          // The largest sum, 3 * 255 * 255 = 195075, fits an int.
          distances[i / 3] += difference * difference;
        }
        // The first of equal minima wins, so when two entries are equally near, the lower index is
        // expected.
        return std::min_element(distances.begin(), distances.end()) - distances.begin();
      });
}

// From 0 to 15, for the 3 x 3 pixels around one. Outside the picture all is white.
int whitenessAround(const Picture& bits, int x, int y) {
  int white = 0;
  for (int i = 0; i < 9; ++i) {
    // Counts i through the square row by row: 0 is the upper left neighbour, 4 the pixel itself
    // and 8 the lower right one.
    const Point at = {x - 1 + i % 3, y - 1 + i / 3};
    // The test for being inside comes first, so that no sample outside the picture is read. A
    // clear bit is white.
    white += !bits.contains(at.x, at.y) || !bits.at(at.x, at.y);
  }
  // The division rounds down: five white pixels of nine give 75 / 9 = 8, and only nine of nine
  // reach 15.
  return 15 * white / 9;
}

// Renders a page that is expected to succeed. A failure is recorded without ending the test,
// because a gtest ASSERT cannot be used in a function that returns a value.
Picture shown(const ByteString& file, const RenderOptions& options = {}) {
  const Rendered rendered = renderPage(file, options);
  EXPECT_EQ(rendered.result, kOk);
  return rendered.picture;
}

// Holds a mask at full resolution and two colour layers at a third of it, and derives from them
// both the file and the expected page. These are computed from the members at the time of the
// call, so a test may replace a member, but bytes written earlier keep the old one. Googletest
// makes a new fixture for each test, so such changes do not spread.
class Rendering : public ::testing::Test {
 protected:
  // The layer has 100 dots per inch, so one of its pixels covers 3 x 3 of the page. Its place is
  // given in pixels of the page, not of the layer: {15, 60} is column 5, row 20 of the layer's own
  // grid.
  static Image layer(const Picture& picture, int number, Point at = {}) {
    return imageOf(picture).inLayer(number, 100, at);
  }

  // The order matters to callers: several tests replace or insert an image by its index, with the
  // mask at 0, the background at 1 and the foreground at 2.
  std::vector<Image> layers() const {
    return {imageOf(mask), layer(background, kBackground), layer(foreground, kForeground)};
  }
  ByteString threeLayers() const { return fileOf(layers()); }

  // The reference for the composition: a set mask bit picks the foreground, a clear one the
  // background. Dividing by 3 replicates layer pixels, so page column 116 reads column 38, the
  // last of 39.
  Rgb pageAt(int x, int y) const {
    return colorAt(mask.at(x, y) ? foreground : background, x / 3, y / 3);
  }
  // Enlargement by a whole factor repeats pixels, so the colour of an output pixel is found by
  // dividing its coordinates by the zoom.
  Picture page(int zoom = 1) const {
    return painted({kPage.width * zoom, kPage.height * zoom},
                   [&](int x, int y) { return pageAt(x / zoom, y / zoom); });
  }

  // One bit per page pixel. Its size is exactly three times that of the layers below, which pageAt
  // relies on to stay inside them.
  Picture mask = blots(kPage.width, kPage.height);
  Picture background = noise(39, 50, 8, 3, 2);
  Picture foreground = noise(39, 50, 8, 3, 3);
};

TEST_F(Rendering, ThePageShowsTheForegroundWhereTheMaskIsBlack) {
  EXPECT_EQ(shown(threeLayers()), page());
  EXPECT_EQ(shown(fileOf(layers(), Container::kQdcf3)), page());
  EXPECT_EQ(shown(threeLayers(), {.size = Size{234, 300}}), page(2));
  // The member changes before threeLayers and page are called again, so file and expectation both
  // have the gray layer, which colorAt spreads over three channels.
  foreground = noise(39, 50, 8);
  EXPECT_EQ(shown(threeLayers()), page()) << "a gray foreground";
}

TEST_F(Rendering, ALayerThatIsNotAskedForIsWhiteOrBlack) {
  // Written once, before the members change: from here on the new members alter only what page
  // expects, not the file.
  const ByteString file = threeLayers();
  // With neither layer drawn, the background counts as white and the foreground as black, which is
  // the mask itself.
  EXPECT_EQ(shown(file, {.flags = 0}), inColor(mask));
  // A picture of zeros stands for the black ink that is expected when the foreground is left out.
  // The real one is kept, since the last check needs it again.
  const Picture ink = std::exchange(foreground, Picture(39, 50, 8));
  EXPECT_EQ(shown(file, {.flags = kRenderBackground}), page());
  foreground = ink;
  background = Picture(39, 50, 8, 1, 255);
  EXPECT_EQ(shown(file, {.flags = kRenderForeground}), page());
}

TEST_F(Rendering, AReducedMaskBlendsTheLayers) {
  const Picture reduced = shown(threeLayers(), {.size = Size{39, 50}});
  EXPECT_EQ(reduced, Picture::of(39, 50, 8, 3, [&](int x, int y, int c) -> int {
              const auto weight = [&](int column) {
                // Weights from 0 to 255 come from sixteen levels, as 17 * 15 = 255. Column 39 pads
                // the row to 40 and weighs 0, so the last group of eight columns can never count
                // as blank.
                return column < 39 ? 17 * whitenessAround(mask, 3 * column, 3 * y) : 0;
              };
              bool blank = true;
              for (int column = x / 8 * 8; column < x / 8 * 8 + 8; ++column) {
                blank &= weight(column) == 255;
              }
              // A group of eight columns that is white throughout shows the background unchanged.
              // Elsewhere even a full weight loses a little: a background of 200 becomes 255 * 200
              // / 256 = 199. The expectation has to follow both cases to match exactly.
              if (blank) return background.at(x, y, c);
              // The two products are divided separately, each rounding down. Dividing their sum
              // instead could give a level more.
              return weight(x) * background.at(x, y, c) / 256 +
                     (255 - weight(x)) * foreground.at(x, y, c) / 256;
            }));
}

TEST_F(Rendering, AClipIsThatPartOfTheWhole) {
  const ByteString file = threeLayers();
  // Off the layers' grid, across bands, inside the last band, a single pixel, and one too large.
  for (const Box& clip :
       {Box{10, 20, 100, 90}, {35, 140, 50, 10}, {116, 149, 1, 1}, {7, 1, 111, 150}}) {
    for (int zoom : {1, 2}) {
      const Size size = {kPage.width * zoom, kPage.height * zoom};
      // The clip is measured in output pixels and is cut to the page. The box of 111 x 150 at {7,
      // 1} keeps 110 x 149 at zoom 1, but fits entirely at zoom 2.
      const Box part = intersect(clip, boxOf(size));
      EXPECT_EQ(shown(file, {.size = size, .clip = clip}),
                page(zoom).cropped(part.x, part.y, part.width, part.height));
    }
  }
  // In one bit per pixel the clip starts in the middle of a byte, at column 5, so the bits have to
  // be shifted. It ends with the last row of the page, 70 + 80 = 150.
  EXPECT_EQ(shown(fileOf({imageOf(mask)}), {.format = kFormatBitonal, .clip = Box{5, 70, 99, 80}}),
            mask.cropped(5, 70, 99, 80));
}

TEST_F(Rendering, RowsDoNotDependOnHowManyAreAskedForAtATime) {
  Reader reader;
  ASSERT_EQ(reader.load(threeLayers()), kOk);
  // A dithered format and a size that is no whole fraction of the page, so that rows do not fall
  // evenly on source rows or bands.
  RenderOptions options = {.format = kFormatPalette8, .size = Size{101, 137}};
  const Rendered first = reader.render(options);
  ASSERT_EQ(first.result, kOk);
  // One row at a time, counts that do not divide 137, and more rows than there are. The first
  // picture is the reference, so this shows that the renderings agree, not that their pixels are
  // right.
  for (int rows : {1, 7, 65, 1000}) {
    options.rowsPerCall = rows;
    EXPECT_EQ(reader.render(options).picture, first.picture) << rows;
  }
}

TEST_F(Rendering, ARowIsPaddedToAWordWithNothingOfThePage) {
  constexpr size_t kStride = 8;
  Reader reader;
  ASSERT_EQ(reader.load(fileOf({imageOf(Picture(40, 2, 8, 3, 255))})), kOk);
  // A single pixel inside a white page. Its right neighbour is white too, so any part of it that
  // slipped into the padding would show as a byte other than 0.
  const uint32_t clip[] = {4, 0, 1, 1};
  ASSERT_EQ(reader->SetOutputSize(2, 40, 0, 0, clip), kOk);
  // One pixel fills at most three bytes, and zeros complete the word of four. In 4-bit gray the
  // pixel is the high half of the byte and the low half is padding. White turns into 254 in 8-bit
  // gray, since the weighted parts are rounded down one by one: 76 + 149 + 29.
  const std::pair<uint32_t, ByteString> cases[] = {{kFormatGray4, {0xF0, 0, 0, 0, 7, 7, 7, 7}},
                                                   {kFormatGray8, {254, 0, 0, 0, 7, 7, 7, 7}},
                                                   {kFormatBgr24, {255, 255, 255, 0, 7, 7, 7, 7}}};
  for (const auto& [format, expected] : cases) {
    // Filled with 7 beforehand, so that the zeros are known to be written and the second word,
    // which belongs to the stride but not to the row, is known to be left alone.
    ByteString row(kStride, 7);
    ASSERT_EQ(reader->SetOutputFormat(format), kOk);
    ASSERT_EQ(reader->StartRender(kStride), kOk);
    ASSERT_EQ(reader->RenderNext(row.data(), 0, 1), kOk);
    EXPECT_EQ(row, expected) << format;
  }
}

TEST_F(Rendering, EachRowOfAnUnevenReductionComesOnceDownToTheLast) {
  // The level rises slowly with the row and reaches 255 near the end, so the level of an output
  // row tells which source row it came from. The reduction is by 3.3, so the source rows per
  // output row cannot be constant.
  const Picture ramp = oneChannel({6, 3300}, 8, [](int, int y) { return y * 256 / 3300; });
  const Picture reduced = shown(fileOf({imageOf(ramp)}), {kFormatGray8, Size{2, 1000}});
  // Each row lies within a level of its place; one that came twice would shift all the rest.
  EXPECT_LE(
      maxDifference(reduced, oneChannel({2, 1000}, 8, [](int, int y) { return y * 256 / 1000; })),
      1);
  // Levels of 255 begin at source row 3288, so the last output row has this value only if the
  // reduction has advanced to the end of the page.
  EXPECT_EQ(reduced.at(0, 999), 255);
}

TEST_F(Rendering, ColorBecomesGrayByWeightsAndAPaletteByDither) {
  const Picture gray = oneChannel(kPage, 8, [&](int x, int y) {
    const Rgb color = pageAt(x, y);
    // Each product is divided before the sum, as the exact comparison requires: rounding once at
    // the end would give white 255 instead of 254.
    return color[0] * 299 / 1000 + color[1] * 587 / 1000 + color[2] * 114 / 1000;
  });
  EXPECT_EQ(shown(threeLayers(), {kFormatGray8}), gray);
  // The 4-bit level is the upper half of the 8-bit one: 254 / 16 = 15, so white remains the
  // highest level.
  EXPECT_EQ(shown(threeLayers(), {kFormatGray4}),
            oneChannel(kPage, 4, [&](int x, int y) { return gray.at(x, y) / 16; }));

  // Not among the sixteen colours, so in that format it can be approached only by mixing entries
  // over an area.
  constexpr Rgb kOrange = {230, 120, 30};
  const ByteString flat = fileOf({imageOf(painted({32, 32}, [&](int, int) { return kOrange; }))});
  for (uint32_t format : {kFormatPalette4, kFormatPalette8}) {
    const Picture dithered = throughPalette(shown(flat, {format}), paletteOf(format));
    // Dither is judged by its average, not by its pixels. The square has 32 * 32 = 1024 pixels,
    // and the samples lie channel by channel, so dividing each by 1024 yields the mean of a
    // channel.
    std::array<double, 3> mean = {};
    for (size_t i = 0; i < dithered.samples.size(); ++i)
      mean[i % 3] += dithered.samples[i] / 1024.0;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], kOrange[c], 8) << format;
  }
}

TEST_F(Rendering, ABitonalPageIsBlackAndWhiteInEveryFormatAndGrayWhenReduced) {
  const ByteString file = fileOf({imageOf(mask)});
  EXPECT_EQ(shown(file, {kFormatBitonal}), mask);
  // Width and height are enlarged by different factors, 351 / 117 = 3 and 300 / 150 = 2, and the
  // result is still bitonal.
  EXPECT_EQ(shown(file, {kFormatBitonal, Size{351, 300}}),
            oneChannel({351, 300}, 1, [&](int x, int y) { return mask.at(x / 3, y / 2); }));
  for (uint32_t format : {kFormatGray4, kFormatGray8, kFormatBgr24}) {
    // Both sides go through inColor, so one expectation serves three formats. White must come out
    // as 255 here, even in 8-bit gray, where a white colour page gives 254.
    EXPECT_EQ(inColor(shown(file, {format})), inColor(mask)) << format;
    // At a third of the size the page has sixteen levels. In the deeper formats they must be
    // spread over the full range, level 8 as 136.
    EXPECT_EQ(inColor(shown(file, {format, Size{39, 50}})),
              inColor(oneChannel(
                  {39, 50}, 4, [&](int x, int y) { return whitenessAround(mask, 3 * x, 3 * y); })));
  }
  for (uint32_t format : {kFormatPalette4, kFormatPalette8}) {
    // Black and white are expected exactly, so no dither may appear in the palette formats for
    // such a page.
    EXPECT_EQ(throughPalette(shown(file, {format}), paletteOf(format)), inColor(mask)) << format;
  }
}

TEST_F(Rendering, APalettePageShowsItsOwnColorsOrTheNearest) {
  for (int depth : {4, 8}) {
    const Picture indices = noise(40, 70, depth);
    // One row of noise with an RGB triple per possible index: 48 bytes for 4 bits, 768 for 8.
    const ByteString palette = noise(1 << depth, 1, 8, 3, 5).samples;
    const ByteString file = fileOf({withPalette(indices, palette)});
    const Picture colors = throughPalette(indices, palette);
    EXPECT_EQ(shown(file), colors);
    // Colours are mapped to the nearest entry here, whereas a colour page is dithered. The indices
    // of the file cannot be passed on, as they refer to its own palette.
    EXPECT_EQ(shown(file, {kFormatPalette4}), nearestEntries(colors, kFormatPalette4));
    EXPECT_EQ(shown(file, {kFormatPalette8}), nearestEntries(colors, kFormatPalette8));

    const uint32_t ownFormat = depth == 4 ? kFormatPalette4 : kFormatPalette8;
    // Asking for smoothing changes nothing at full size when the format has the depth of the page.
    // A 4-bit page in the 8-bit format fails instead, as
    // RoutesThatNeedAMissingOperationFailAndTheOthersDoNot expects.
    EXPECT_EQ(shown(file, {.format = ownFormat, .mode = kModeSmoothAll}),
              nearestEntries(colors, ownFormat));
    // A palette becomes gray by the plain mean, not by the weights of a colour page. The added 1
    // rounds to the nearest level: a sum of 5 gives 2, a sum of 4 gives 1.
    const Picture mean = oneChannel({40, 70}, 8, [&](int x, int y) {
      return (colors.at(x, y, 0) + colors.at(x, y, 1) + colors.at(x, y, 2) + 1) / 3;
    });
    // With 8-bit indices the mean must be met exactly, while 4-bit ones may be up to 24 levels
    // away.
    EXPECT_LE(maxDifference(shown(file, {kFormatGray8}), mean), depth == 4 ? 24 : 0);
  }
}

TEST_F(Rendering, PaletteLayersKeepAPaletteEach) {
  // Both layers share these indices, so they differ in nothing but their palettes, and a palette
  // used for the wrong layer would show.
  const Picture indices = noise(39, 50, 8);
  const ByteString paper = noise(256, 1, 8, 3, 5).samples;
  const ByteString ink = noise(256, 1, 8, 3, 6).samples;
  const ByteString file =
      fileOf({imageOf(mask), withPalette(indices, paper).inLayer(kBackground, 100),
              withPalette(indices, ink).inLayer(kForeground, 100)});
  // The decoded colours take the place of the members, so page and threeLayers now describe the
  // same page in true colour.
  background = throughPalette(indices, paper);
  foreground = throughPalette(indices, ink);
  EXPECT_EQ(shown(file), page());
  EXPECT_EQ(shown(file, {kFormatPalette8}), nearestEntries(page(), kFormatPalette8));
  // For the uneven reduction there is no computed expectation: the palette layers must render as
  // the same layers do when stored as RGB.
  EXPECT_EQ(shown(file, {.size = Size{50, 64}}), shown(threeLayers(), {.size = Size{50, 64}}));
}

TEST_F(Rendering, APartialLayerLiesAtItsPlaceOnWhite) {
  const Picture photo = noise(12, 9, 8, 3);
  const Picture indices = noise(30, 7, 8);  // Reaches beyond the page.
  const ByteString palette = noise(256, 1, 8, 3, 5).samples;
  // Extends a part to a full layer of 39 x 50, which pageAt can then read like any other. What
  // reaches beyond is dropped: 30 columns from column 20 on leave 19.
  const auto onWhite = [](const Picture& part, Point at) {
    return painted({39, 50}, [&](int x, int y) {
      return part.contains(x - at.x, y - at.y) ? colorAt(part, x - at.x, y - at.y) : kWhite;
    });
  };
  background = onWhite(photo, {5, 20});
  foreground = onWhite(throughPalette(indices, palette), {20, 30});
  // The places are in page pixels, three times those on the layer's grid above: {15, 60} for {5,
  // 20} and {60, 90} for {20, 30}.
  EXPECT_EQ(shown(fileOf({imageOf(mask), layer(photo, kBackground, {15, 60}),
                          withPalette(indices, palette).inLayer(kForeground, 100, {60, 90})})),
            page());
}

TEST_F(Rendering, AShortLayerRepeatsItsEdge) {
  const Picture part = background.cropped(0, 0, 37, 48);
  // The layer ends two columns and two rows early. Columns 37 and 38 repeat column 36, rows 48 and
  // 49 repeat row 47, so no white margin appears, unlike beside a layer that is placed in the
  // middle.
  background = painted(
      {39, 50}, [&](int x, int y) { return colorAt(part, std::min(x, 36), std::min(y, 47)); });
  EXPECT_EQ(
      shown(fileOf({imageOf(mask), layer(part, kBackground), layer(foreground, kForeground)})),
      page());
}

TEST_F(Rendering, FurtherItemsLieOverThePageInOrderAndWhiteFillsTheRest) {
  const Picture stamp = noise(20, 30, 8, 3, 7);
  const Picture label = blots(60, 40, 8);
  constexpr Box kStamp = {30, 62, 60, 90};  // Its last row of pixels lengthens the page by two.
  std::vector<Image> images = layers();
  images.push_back(layer(stamp, kItemLayer, kStamp.corner()));
  // Added last, so it lies on top of the stamp where the two overlap, which is why the expectation
  // asks for it first. Its white pixels cover what is beneath as well.
  images.push_back(imageOf(label).inLayer(kItemLayer, 300, {50, 40}));
  const Picture whole = shown(fileOf(images), {.size = Size{117, 152}});
  EXPECT_EQ(whole, painted({117, 152}, [&](int x, int y) {
              if (label.contains(x - 50, y - 40)) return colorAt(label, x - 50, y - 40);
              if (!kStamp.contains({x, y, 1, 1}))
                return mask.contains(x, y) ? pageAt(x, y) : kWhite;
              // Each band, of 63 rows, replicates afresh the rows of the item that it meets.
              const int top = std::max(y / 63 * 63, kStamp.y);
              // For rows 63 to 125 the band starts at 63 and meets item rows 0 to 21, so 22 rows
              // are spread over 63. Row 65 then shows item row 2 * 22 / 63 = 0, where plain
              // division by 3 would give 1.
              const int rows = std::min(y / 63 * 63 + 63, 152) - top;
              const int first = (top - kStamp.y) / 3;
              const int count = (top + rows - 1 - kStamp.y) / 3 - first + 1;
              return colorAt(stamp, (x - kStamp.x) / 3, first + (y - top) * count / rows);
            }));
  // Without the flag for items they are not drawn, and the default size is that of the page alone
  // again, 150 rows and not 152.
  EXPECT_EQ(shown(fileOf(images), {.flags = kRenderBackground | kRenderForeground}), page());
}

// Only a mask selects the foreground, so without one the page is its background.
TEST_F(Rendering, APageWithoutAMaskIsItsBackgroundUnderTheFurtherItems) {
  const Picture photo = page();
  const Picture stamp = noise(20, 30, 8, 3, 7);
  constexpr Point kAt = {30, 60};
  const Image base = imageOf(photo);
  const Image item = imageOf(stamp).inLayer(kItemLayer, 300, kAt);
  // At 300 dots per inch the item has the resolution of the page, so its pixels are taken one to
  // one.
  const Picture stamped = painted(kPage, [&](int x, int y) {
    const bool inside = stamp.contains(x - kAt.x, y - kAt.y);
    return inside ? colorAt(stamp, x - kAt.x, y - kAt.y) : colorAt(photo, x, y);
  });
  EXPECT_EQ(shown(fileOf({base, item})), stamped);
  EXPECT_EQ(shown(fileOf({base, item}), {.flags = kRenderBackground}), photo);
}

// Without its mask the page would show its background alone, as if it had no text.
TEST_F(Rendering, AForegroundWithoutAMaskIsNoPage) {
  const Image paper = imageOf(page()).inLayer(kBackground);
  const Image ink = layer(foreground, kForeground);
  constexpr uint16_t kDescription = 270;
  // The entry claims a million characters, more than the file holds, so this IFD cannot be read
  // and the mask is lost.
  const Image lost = imageOf(mask).withTag({kDescription, Tag::kAscii, {'a', 0}, 1'000'000});
  // The same images with a readable mask do render, even though the mask is not the first of them.
  EXPECT_EQ(shown(fileOf({paper, imageOf(mask), ink})), page());
  // Leaving out the foreground does not help: the page fails even if just the background is
  // wanted. An unreadable mask and an absent one are told apart by their results.
  for (const uint32_t flags : {kRenderBackground | kRenderForeground, kRenderBackground}) {
    EXPECT_EQ(renderPage(fileOf({paper, lost, ink}), {.flags = flags}).result, kBadFileFormat);
    EXPECT_EQ(renderPage(fileOf({paper, ink}), {.flags = flags}).result, kInternalError);
  }
  EXPECT_EQ(renderPage(fileOf({paper, lost})).result, kBadFileFormat);
}

// The page opens without the layer, and the rest decodes; but the page would pass for whole.
TEST_F(Rendering, APageThatLeftOutALayerOfItsFileDoesNotRender) {
  constexpr uint16_t kBitsPerSample = 258;
  constexpr uint16_t kSamplesPerPixel = 277;
  const Tag pastTheEnd = {270, Tag::kAscii, {'a', 0}, 1'000'000};
  const Tag bits16 = {kBitsPerSample, Tag::kShort, {16}};
  constexpr uint16_t kNoFieldType = 99;  // TIFF 6.0 has 12.
  const Picture gray = noise(39, 50, 8);
  // Layers that are well described but of an unsupported kind yield kNoSupport. Those with an
  // entry that cannot be read yield kBadFileFormat.
  const struct {
    int layer;
    Image image;
    QK_RESULT result;
  } cases[] = {
      {kBackground,
       layer(background, kBackground).withTag({kBitsPerSample, Tag::kShort, {12, 12, 12}}),
       kNoSupport},
      {kBackground, layer(gray, kBackground).withTag(bits16), kNoSupport},
      {kBackground, layer(gray, kBackground).withTag({kBitsPerSample, Tag::kShort, {2}}),
       kNoSupport},
      {kBackground,
       layer(gray, kBackground)
           .withTag({kSamplesPerPixel, Tag::kShort, {2}})
           .withTag({kBitsPerSample, Tag::kShort, {8, 8}}),
       kNoSupport},
      {kBackground, layer(background, kBackground).withTag(pastTheEnd), kBadFileFormat},
      {kBackground, layer(gray, kBackground).withTag({kBitsPerSample, kNoFieldType, {8}}),
       kBadFileFormat},
      {kForeground,
       layer(foreground, kForeground).withTag({kBitsPerSample, Tag::kShort, {16, 16, 16}}),
       kNoSupport},
      {kForeground, layer(foreground, kForeground).withTag(pastTheEnd), kBadFileFormat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    std::vector<Image> images = layers();
    // The indices follow the order of layers: the background is 1 and the foreground 2.
    images[c.layer == kBackground ? 1 : 2] = c.image;
    Reader reader;
    ASSERT_EQ(reader.load(fileOf(images)), kOk);
    EXPECT_EQ(
        reader->GetLayerItemCount(c.layer == kBackground ? kLayerBackground : kLayerForeground),
        0u);
    EXPECT_EQ(reader.render().result, c.result);
    // A lost foreground fails this rendering too, although the flags ask only for the background.
    EXPECT_EQ(reader.render({.flags = kRenderBackground}).result, c.result);
  }
}

// A reduced-resolution copy is no layer, however it is stored.
TEST_F(Rendering, APreviewBesideTheLayersIsNoneOfThem) {
  // Tag 254 with the value 1 declares a reduced-resolution image, and tag 34732, which would name
  // a layer, is removed.
  const Image preview =
      imageOf(noise(20, 25, 8, 3)).withTag({254, Tag::kLong, {1}}).withoutTag(34732);
  for (const Tag& spoiled :
       {Tag{258, Tag::kShort, {16, 16, 16}}, Tag{270, Tag::kAscii, {'a', 0}, 1'000'000}}) {
    std::vector<Image> images = layers();
    // Placed between the mask and the background, so the reader has to pass it to reach the
    // layers.
    images.insert(images.begin() + 1, preview);
    EXPECT_EQ(shown(fileOf(images)), page());
    // The same defects in a layer would make the page fail. In a preview they must not matter,
    // since nothing of it is drawn.
    images[1] = preview.withTag(spoiled);
    EXPECT_EQ(shown(fileOf(images)), page());
  }
}

// As an MRC page was read before its first IFD was required to say so.
TEST_F(Rendering, APageIsInLayersWhenOnlyItsSubIfdsSaySo) {
  std::vector<Image> images = layers();
  // The first image loses both marks, while the background and the foreground that follow keep
  // theirs.
  images[0] = images[0].withoutTag(254).withoutTag(34732);
  EXPECT_EQ(shown(fileOf(images)), page());
}

// Marks are looked for past a SubIFD that cannot be read, as the layers are listed: a page that a
// later IFD marks has its layers, and goes without the one that cannot be read, so it does not
// render. A page that nothing marks is still its first image.
TEST_F(Rendering, ASubIfdThatCannotBeReadHidesNoLayerMarkedAfterIt) {
  constexpr uint16_t kNoFieldType = 99;  // TIFF 6.0 has 12.
  constexpr uint32_t kReduced = 1;
  const auto unmarked = [](const Image& image) { return image.withoutTag(254).withoutTag(34732); };
  // Moves the marks from the IFD of the image into its global parameters, so that the IFD by
  // itself says nothing about layers.
  const auto markedThroughGlobals = [&](const Image& image, uint32_t layer) {
    Image global = unmarked(image);
    global.globalTags = {{254, Tag::kLong, {0x10}}, {34732, Tag::kLong, {layer, 1}}};
    return global;
  };
  const Image preview = imageOf(noise(13, 17, 8)).withTag({254, Tag::kLong, {kReduced}});
  const Image text = unmarked(imageOf(mask));
  const std::vector<Image> marked = {text, layer(background, kBackground),
                                     layer(foreground, kForeground)};
  // The same three images with no mark anywhere, for which the first one alone is the page.
  const std::vector<Image> plain = {text, unmarked(marked[1]), unmarked(marked[2])};
  const std::vector<Image> withPreview = {text, preview.withoutTag(34732), marked[1], marked[2]};

  // The first SubIFD is past the end of the file, and the rest of the chain follows.
  const auto pastTheEndFirst = [](std::vector<Image> images) {
    // The file is written twice. The first writing tells where the chain of SubIFDs begins, and
    // the second uses that offset, so the chain must land at the same place again. The margin of
    // 64 bytes keeps the bad offset past the end although the second file may be a little longer.
    const Surgeon written = {fileOf(images)};
    const uint32_t chain = written.valueOf(written.firstIfd(), 330);
    const auto pastTheEnd = static_cast<uint32_t>(written.file.size() + 64);
    images[0] = images[0].withTag({330, Tag::kLong, {pastTheEnd, chain}});
    return fileOf(images);
  };
  // The preview is a chain of its own, whose link leads past the end of the file.
  const auto previewLeadingNowhere = [&] {
    std::vector<Image> images = withPreview;
    const Surgeon written = {fileOf(images)};
    const uint32_t previewIfd = written.valueOf(written.firstIfd(), 330);
    // The first image now names two SubIFDs: the preview, and the one its link led to. The layers
    // stay reachable by the second entry when the link of the preview is overwritten below.
    images[0] =
        images[0].withTag({330, Tag::kLong, {previewIfd, written.u32(written.linkOf(previewIfd))}});
    Surgeon cut = {fileOf(images)};
    cut.set32(cut.linkOf(previewIfd), static_cast<uint32_t>(cut.file.size() + 64));
    return cut.file;
  };
  using Counts = std::array<uint32_t, 3>;
  // Each case gives what the reader should list and how rendering should end. The first three list
  // all layers and yet fail, because an unreadable IFD might have been a layer too.
  const struct {
    const char* name;
    ByteString file;
    Counts counts;  // Background, mask, foreground.
    QK_RESULT result;
  } cases[] = {
      {"a SubIFD past the end of the file", pastTheEndFirst(marked), {1, 1, 1}, kBadFileFormat},
      {"a preview whose NewSubfileType has no field type",
       fileOf({text, preview.withoutTag(34732).withTag({254, kNoFieldType, {kReduced}}), marked[1],
               marked[2]}),
       {1, 1, 1},
       kBadFileFormat},
      {"a preview whose link leads past the end",
       previewLeadingNowhere(),
       {1, 1, 1},
       kBadFileFormat},
      {"a preview whose ImageLayer has no field type, which is still a preview",
       fileOf({text, preview.withTag({34732, kNoFieldType, {1, 1}}), marked[1], marked[2]}),
       {1, 1, 1},
       kOk},
      {"layers marked only through GlobalParametersIFDs",
       fileOf({text, markedThroughGlobals(marked[1], kBackground),
               markedThroughGlobals(marked[2], kForeground)}),
       {1, 1, 1},
       kOk},
      {"no marks after a SubIFD past the end", pastTheEndFirst(plain), {0, 1, 0}, kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader;
    // Loading succeeds in every case, so the damage comes to light only in the rendering.
    ASSERT_EQ(reader.load(c.file), kOk);
    EXPECT_EQ(
        (Counts{reader->GetLayerItemCount(kLayerBackground), reader->GetLayerItemCount(kLayerMask),
                reader->GetLayerItemCount(kLayerForeground)}),
        c.counts);
    const Rendered rendered = reader.render();
    EXPECT_EQ(rendered.result, c.result);
    if (c.result == kOk) {
      // A background in the counts means that the layers were found. Without one the page is its
      // first image, the mask in black and white.
      EXPECT_EQ(rendered.picture, c.counts[0] ? page() : inColor(mask));
    }
  }
}

TEST_F(Rendering, AnItemDoesNotMoveThePageBeneathIt) {
  // Adds an item of a single pixel, so any wider change must come from the altered size or
  // resolution of the page.
  const auto withItem = [&](int dpi, Point at) {
    std::vector<Image> images = layers();
    images.push_back(imageOf(noise(1, 1, 8, 3)).inLayer(kItemLayer, dpi, at));
    return fileOf(images, Container::kQdcf3);
  };
  // One that lengthens the page, and one that doubles its resolution.
  EXPECT_EQ(shown(withItem(50, {0, 147}), {.size = Size{39, 51}, .clip = Box{0, 0, 39, 49}}),
            shown(threeLayers(), {.size = Size{39, 50}, .clip = Box{0, 0, 39, 49}}));
  // At 600 dots per inch the page itself has 234 x 300 pixels. The clip leaves out the first three
  // columns, where the item lies in the corner.
  EXPECT_EQ(shown(withItem(600, {}), {.size = Size{234, 300}, .clip = Box{3, 0, 231, 300}}),
            page(2).cropped(3, 0, 231, 300));
}

TEST_F(Rendering, AMaskedItemShowsOnlyWhereItsMaskIsSet) {
  const Picture shape = blots(48, 72, 4);
  const Image cutOut = imageOf(shape);
  const Picture stamp = noise(48, 72, 8, 3);
  const ByteString file =
      fileOf({imageOf(mask), imageOf(stamp).inLayer(kItemLayer, 300, {12, 24}).withMask(cutOut)},
             Container::kQdcf3);
  // Outside the shape, and where its bit is clear, the page shows through. Elsewhere the stamp
  // replaces it, light pixels included.
  EXPECT_EQ(shown(file), painted(kPage, [&](int x, int y) {
              const bool inside = shape.contains(x - 12, y - 24) && shape.at(x - 12, y - 24);
              return inside ? colorAt(stamp, x - 12, y - 24) : colorAt(mask, x, y);
            }));

  // On a bitonal page it only adds black.
  const Picture ink = noise(48, 72, 1);
  const ByteString bitonal =
      fileOf({imageOf(mask), imageOf(ink).inLayer(kItemLayer, 300, {12, 24}).withMask(cutOut)},
             Container::kQdcf3);
  // Here the item is merged by OR: a white pixel of the ink does not erase black that the page
  // already has.
  EXPECT_EQ(shown(bitonal, {kFormatBitonal}), oneChannel(kPage, 1, [&](int x, int y) {
              const bool inside = shape.contains(x - 12, y - 24) && shape.at(x - 12, y - 24);
              return mask.at(x, y) || (inside && ink.at(x - 12, y - 24));
            }));
}

TEST_F(Rendering, ABitonalItemIsReducedToGrayInItsOwnPlace) {
  const Picture label = blots(30, 45, 8);
  // Output coordinates are tripled and moved by the place of the label. Neighbours beyond its edge
  // count as white, so its border is blended with white.
  const Picture expected = inColor(oneChannel({39, 50}, 4, [&](int x, int y) {
    const bool inside = label.contains(3 * x - 60, 3 * y - 90);
    return inside ? whitenessAround(label, 3 * x - 60, 3 * y - 90) : 15;
  }));
  // Over a bitonal page it is the second of its kind, and over a colour one the first.
  for (const Picture& blank : {Picture(117, 150, 1), Picture(117, 150, 8, 3, 255)}) {
    const ByteString file = fileOf(
        {imageOf(blank).inLayer(kMaskLayer), imageOf(label).inLayer(kItemLayer, 300, {60, 90})},
        Container::kQdcf3);
    EXPECT_EQ(shown(file, {.size = Size{39, 50}}), expected);
  }
}

TEST_F(Rendering, ACoarseBitonalItemGrowsOnAPageThatShrinks) {
  const Picture label = noise(8, 10, 1);
  const ByteString file =
      fileOf({imageOf(Picture(117, 150, 1)), imageOf(label).inLayer(kItemLayer, 50, {30, 60})},
             Container::kQdcf3);
  // A label pixel at 50 dots per inch covers six page pixels, and two after the reduction by
  // three. The clip is exactly the label: {30, 60} becomes {10, 20}, and 8 x 10 becomes 16 x 20.
  EXPECT_EQ(shown(file, {.size = Size{39, 50}, .clip = Box{10, 20, 16, 20}}),
            painted({16, 20}, [&](int x, int y) { return colorAt(label, x / 2, y / 2); }));
}

// A mask has one background behind it and one foreground to show through it. The others decode.
TEST_F(Rendering, UnderAMaskOnlyTheFirstBackgroundAndForegroundAreDrawn) {
  std::vector<Image> images = layers();
  images.push_back(layer(noise(39, 50, 8, 3, 8), kBackground));
  images.push_back(layer(noise(39, 50, 8, 3, 9), kForeground));
  Reader reader;
  ASSERT_EQ(reader.load(fileOf(images)), kOk);
  EXPECT_EQ(reader->GetLayerItemCount(kLayerBackground), 2u);
  EXPECT_EQ(reader->GetLayerItemCount(kLayerForeground), 2u);
  // The added layers are full-size noise, so drawing any of them over the first pair would change
  // the page.
  EXPECT_EQ(reader.render().picture, page());
}

TEST_F(Rendering, AMaskOfSeveralImagesSelectsAsOne) {
  std::vector<Image> images = layers();
  // The first image keeps its full size but is blank from row 70 on. The two pieces below fill
  // that part, meeting at column 50, in the middle of a byte.
  images[0] = imageOf(oneChannel(kPage, 1, [&](int x, int y) { return y < 70 && mask.at(x, y); }));
  images.push_back(imageOf(mask.cropped(0, 70, 50, 80)).inLayer(kMaskLayer, 300, {0, 70}));
  images.push_back(imageOf(mask.cropped(50, 70, 67, 80)).inLayer(kMaskLayer, 300, {50, 70}));
  EXPECT_EQ(shown(fileOf(images)), page());
}

TEST_F(Rendering, RoutesThatNeedAMissingOperationFailAndTheOthersDoNot) {
  const ByteString layered = threeLayers();
  const ByteString bitonal = fileOf({imageOf(mask)});
  const ByteString color = fileOf({imageOf(background)});
  // This background already has the resolution of the page, so smoothing it at full size needs no
  // scaling. The foreground still has a third of it.
  const ByteString backgroundAtFullResolution =
      fileOf({imageOf(mask), imageOf(page()).inLayer(kBackground), layer(foreground, kForeground)});
  const ByteString maskedItem =
      fileOf({imageOf(noise(48, 48, 1)),
              imageOf(noise(24, 24, 8, 3)).inLayer(kItemLayer).withMask(imageOf(noise(24, 24, 1)))},
             Container::kQdcf3);
  const ByteString bitonalItem =
      fileOf({imageOf(noise(48, 48, 8, 3)), imageOf(noise(8, 8, 1)).inLayer(kItemLayer, 150)},
             Container::kQdcf3);
  const ByteString palette = fileOf({withPalette(noise(8, 8, 4), noise(16, 1, 8, 3).samples)});
  // One column and two rows short of the layers' grid, so from page row 144 on there are only
  // repeated edges.
  const ByteString shortLayers =
      fileOf({imageOf(mask), layer(background.cropped(0, 0, 38, 48), kBackground),
              layer(foreground.cropped(0, 0, 38, 48), kForeground)});
  // Neighbouring cases often share a file and differ in one option, so that a failure can be
  // pinned on the route and not on the page. The table refers to the files above, which must
  // outlive it.
  const struct {
    const ByteString& file;
    RenderOptions options;
    QK_RESULT result;
  } cases[] = {
      {layered, {kFormatBitonal}, kInternalError},
      {bitonal, {kFormatBitonal, Size{39, 50}}, kInternalError},
      {bitonal, {.size = Size{39, 50}, .mode = kModeSmoothAll}, kOk},
      {layered, {.mode = kModeSmoothBackground}, kInternalError},
      {layered, {.size = Size{39, 50}, .mode = kModeSmoothAll}, kOk},
      {backgroundAtFullResolution, {.mode = kModeSmoothBackground}, kOk},
      {backgroundAtFullResolution, {.mode = kModeSmoothAll}, kInternalError},
      {color, {.size = Size{40, 50}, .mode = kModeSmoothBackground}, kInternalError},
      {color, {.format = kFormatPalette8, .mode = kModeSmoothBackground}, kOk},
      {color, {.format = kFormatPalette8, .mode = kModeSmoothAll}, kInternalError},
      {maskedItem, {.size = Size{24, 24}}, kInternalError},
      {maskedItem, {.size = Size{16, 16}}, kOk},
      {maskedItem, {.size = Size{12, 12}}, kInternalError},
      {bitonalItem, {.size = Size{12, 12}}, kInternalError},
      {bitonalItem, {.size = Size{18, 18}}, kOk},
      {palette, {.format = kFormatPalette8, .mode = kModeSmoothAll}, kInternalError},
      {palette, {.size = Size{9, 9}, .mode = kModeSmoothAll}, kOk},
      {bitonal, {.size = Size{118, 149}}, kInternalError},  // Wider, yet shorter.
      {bitonal, {.size = Size{116, 151}}, kOk},
      // Only the edges of the short layers lie in these rows, and they too would be resampled.
      {shortLayers, {.clip = Box{0, 147, 117, 3}, .mode = kModeSmoothBackground}, kInternalError},
      {shortLayers, {.clip = Box{0, 147, 117, 3}, .mode = kModeSmoothAll}, kInternalError},
      {shortLayers, {.clip = Box{0, 147, 117, 3}}, kOk},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(renderPage(each.file, each.options).result, each.result) << &each - cases;
  }
}

TEST_F(Rendering, LayersThatCannotBeCombinedFail) {
  const Image selector = imageOf(mask);
  // Each page loads, as its images are valid one by one. Only the rendering finds that their
  // depths or channels do not go together.
  const std::vector<Image> pages[] = {
      {selector, layer(noise(39, 50, 1), kBackground)},
      {selector, layer(noise(39, 50, 4), kForeground)},
      {selector,
       withPalette(noise(39, 50, 4), noise(16, 1, 8, 3).samples).inLayer(kBackground, 100)},
      {selector, layer(noise(39, 50, 8), kBackground), layer(noise(4, 4, 8, 3), kItemLayer)},
  };
  for (const auto& images : pages) {
    Reader reader;
    ASSERT_EQ(reader.load(fileOf(images)), kOk) << &images - pages;
    EXPECT_EQ(reader.render().result, kInternalError) << &images - pages;
  }
  // The levels of 4-bit gray weigh the layers, and the indices of a palette are no weights.
  const Picture levels = noise(kPage.width, kPage.height, 4);
  EXPECT_EQ(shown(fileOf(
                {imageOf(levels), layer(background, kBackground), layer(foreground, kForeground)},
                Container::kQdcf3)),
            Picture::of(kPage.width, kPage.height, 8, 3, [&](int x, int y, int c) {
              // Level 15 weighs 255 and shows the background, level 0 the foreground, and those
              // between mix the two.
              const int weight = 17 * levels.at(x, y);
              return weight * background.at(x / 3, y / 3, c) / 256 +
                     (255 - weight) * foreground.at(x / 3, y / 3, c) / 256;
            }));
  // The same samples as in the page that rendered, now with a palette, so the palette alone
  // accounts for the failure.
  const Image indices = withPalette(levels, noise(16, 1, 8, 3).samples);
  for (const Image& layered : {layer(background, kBackground), layer(foreground, kForeground)}) {
    Reader reader;
    ASSERT_EQ(reader.load(fileOf({indices, layered}, Container::kQdcf3)), kOk);
    EXPECT_EQ(reader.render().result, kInternalError);
  }
}

// A reader keeps the memory of large rasters for the next page, where T.6 draws only black runs.
TEST(RenderingInTurn, APageShowsNothingOfTheOneBefore) {
  constexpr Size kLarge = {1000, 1000};
  const Picture dense = noise(kLarge.width, kLarge.height, 1);
  const Picture sparse = blots(kLarge.width, kLarge.height);
  // One reader serves all four pages, as a new one for each would have no memory to carry over.
  Reader reader;
  // The dense page goes first, so that its black pixels are in the memory when the sparse one is
  // decoded. The second pass repeats this with memory that both have used.
  for (const Picture* picture : {&dense, &sparse, &dense, &sparse}) {
    ASSERT_EQ(reader.load(fileOf({imageOf(*picture, Coding::kT6)})), kOk);
    const Rendered rendered = reader.render({kFormatBitonal});
    ASSERT_EQ(rendered.result, kOk);
    EXPECT_EQ(rendered.picture, *picture);
  }
}

}  // namespace
}  // namespace mrc::test
