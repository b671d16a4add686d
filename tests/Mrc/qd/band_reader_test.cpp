// The compositor and the region reader, against the plain operations of the image object.
#include <random>

#include "Mrc/src/qd/compositor.h"
#include "Mrc/src/qd/region_reader.h"
#include "tests/Mrc/qd/image_fixture.h"

namespace mrc::test {
namespace {

using enum ChildRole;

// Both layer flags are set, so a page that has layers is composed with them, while one without
// comes down to its own pixels.
constexpr uint32_t kPlainFlags = kDitherToBitonal | kUseForeground | kUseBackground;

// Rows come as a file holds them, with 1 for black.
RowLayout layoutFor(const RenderSettings& settings, uint32_t flags = 0) {
  // The stride follows the width of the region and not that of the output, since a task hands out
  // the region's rows alone.
  const int32_t bits = BitsPerPixelOfType(settings.pixelType);
  return {flags | (bits == 1 ? kTaskInvert : 0),
          static_cast<int32_t>(PaddedRowBytes(settings.region.width, bits, 1))};
}

// Reads the region in strips of 7 rows, a size unrelated to the task's own bands, so that strips
// begin and end in the middle of them. A height of 17 takes calls at rows 0, 7 and 14. The last of
// these asks for 7 rows where 3 are left, and the buffer ends with the region, so the task has to
// stop there by itself.
QK_RESULT readAll(BandReader& task, const RenderSettings& settings, ByteString* rows) {
  constexpr int kRowsPerCall = 7;
  const size_t stride = layoutFor(settings).stride;
  // The filler makes a row that the task left unwritten stand out in the comparison.
  rows->assign(stride * settings.region.height, 0xEE);
  for (int y = 0; y < settings.region.height; y += kRowsPerCall) {
    MRC_TRY(task.ReadStrip(rows->data() + y * stride, 0, kRowsPerCall));
  }
  EXPECT_EQ(task.ReadStrip(rows->data(), 0, 1), kEndOfData);
  return kOk;
}

// A page of one image, each band of it cropped, scaled, flattened and converted as whole images.
class PlainRenderer {
 public:
  PlainRenderer(Image& page, const RenderSettings& settings) : page_(page), settings_(settings) {}

  // Draws the bands of the page that the region touches into an image of the whole output size,
  // then cuts the region out. The grid is the number of page pixels that a band's edges must be
  // multiples of, and bandRows is the wanted height of a band in output rows.
  QK_RESULT render(int grid, int bandRows, Picture* picture) {
    const Size extent = page_.size();
    // MapRect takes the target grid before the source grid, so this goes from output pixels to
    // page pixels.
    const Box region = MapRect(settings_.region, extent, settings_.output);
    const Box aligned = ClampRectToSize(AlignRectToGrid(region, {grid, grid}), extent);
    // The page rows that make bandRows output rows, rounded to the nearest multiple of the grid
    // and to one grid step at least. With 90 page rows, 45 output rows, 16 band rows and a grid of
    // 3, the ideal is 32 and the height 33.
    const auto ideal =
        static_cast<int>(0.5 + 1.0 * extent.height * bandRows / settings_.output.height);
    const int height = std::max((ideal + grid / 2) / grid * grid, grid);

    OwnedImage whole;
    MRC_TRY(Image::Create(page_.owner(), settings_.pixelType, settings_.output, {}, &whole));
    // From the bottom up, so that a shared row is left as the upper band has it.
    for (int y = aligned.y + (aligned.height - 1) / height * height; y >= aligned.y; y -= height) {
      // The lowest band is cut off where the aligned area ends. An area of 50 rows in bands of 16
      // starts them at offsets 48, 32, 16 and 0, and the first one drawn has 2 rows.
      const Box band = intersect({aligned.x, y, aligned.width, height}, aligned);
      const Box shown = MapRect(band, settings_.output, extent);
      OwnedImage piece;
      MRC_TRY(renderBand(band, shown, &piece));
      MRC_TRY(piece->ConvertType(settings_.pixelType, settings_.flags));
      MRC_TRY(whole->Merge(shown, piece.get(), {}, MergeMode::kCopy));
    }
    // Output pixels outside the drawn bands still have their initial value, so the picture is
    // useful only inside the region.
    const Box& clip = settings_.region;
    *picture = pictureOf(*whole).cropped(clip.x, clip.y, clip.width, clip.height);
    return kOk;
  }

 private:
  // Gives the band's own pixels at output size, without the layers. A bitonal page that shrinks in
  // either direction is reduced to gray-4 as a whole and then cropped, so the piece may be deeper
  // than the page. Otherwise the band is cropped first and resized afterwards.
  QK_RESULT scaleOwnPixels(const Box& band, const Box& shown, OwnedImage* piece) {
    // Lives to the end of the function, so that it spans the crop and the scaling on both paths.
    const Image::HiddenLayers alone(page_);
    const Size output = settings_.output;
    if (page_.pixelType() == kBitonal &&
        (output.width < page_.GetWidth() || output.height < page_.GetHeight())) {
      OwnedImage reduced;
      MRC_TRY(page_.ScaleToGray4(output, &reduced));
      return reduced->Crop(shown, piece);
    }
    MRC_TRY(page_.Crop(band, piece));
    return (*piece)->ResizeSmooth(shown.size(), settings_.flags);
  }

  // Scales the part of a layer that lies under the band. The scaled raster may come out larger or
  // smaller than the wanted size, so its pixels are copied one by one into an image of exactly
  // that size.
  QK_RESULT scaleLayer(ChildRole role, const Box& band, Size size, OwnedImage* scaled) {
    Image& layer = *page_.child(role);
    const auto fine = static_cast<int32_t>(wholeDpi(page_.resolution()).x);
    const auto coarse = static_cast<int32_t>(wholeDpi(layer.resolution()).x);
    // Each pair is target, then source: output pixels per layer pixel. A 300 dpi page of width 100
    // that is shown at width 50, with a layer of 100 dpi, gives 15000 to 10000, so a layer pixel
    // becomes 1.5 output pixels.
    const Scaling scaling = {{fine * settings_.output.width, coarse * page_.GetWidth()},
                             {fine * settings_.output.height, coarse * page_.GetHeight()}};
    // The two layers differ here: the background is smoothed at a lower quality setting than the
    // foreground, which needs the best one.
    const bool smooth = role == kForeground ? wantsBest(settings_.flags) : smooths(settings_.flags);
    // The area grows until its scaled size, rounded down, reaches the wanted one. At 3 to 2, 10
    // layer pixels give 15, so a width of 16 takes an 11th.
    Box area = Image::MapRect(band, layer, page_);
    while (area.width * scaling.x.target / scaling.x.source < size.width) ++area.width;
    while (area.height * scaling.y.target / scaling.y.source < size.height) ++area.height;
    // Adds one row when smoothing, so that the band's last rows can blend with the row below them.
    area.height += smooth;

    OwnedImage piece;
    MRC_TRY(layer.Crop(area, &piece));
    OwnedPixr raster(page_.state());
    MRC_TRY(IpwToResult(
        w_convertResolution(page_.state(), piece->raster(), scaling, smooth, raster.slot())));
    const Size made = shapeOf(*raster).size();
    MRC_TRY(Image::Create(page_.owner(), layer.pixelType(), size, {}, scaled));
    for (int c = 0; c < layer.channels(); ++c) {
      const PlaneView from = viewOf(*raster, c);
      const PlaneView to = (*scaled)->plane(c);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          // The crop stops at the layer's edge even if the area runs past it, so the raster can be
          // too small. Its last column and row are then repeated: with 15 columns made, column 15
          // shows column 14.
          to.setPixel(x, y, from.pixel(std::min(x, made.width - 1), std::min(y, made.height - 1)));
        }
      }
    }
    return kOk;
  }

  // Makes one band at output size. The scaled page pixels become the selector, the scaled layers
  // are hung on it as children, and flattening picks between them. When the flags use no layer,
  // the scaled page pixels are the result.
  QK_RESULT renderBand(const Box& band, const Box& shown, OwnedImage* out) {
    MRC_TRY(scaleOwnPixels(band, shown, out));
    if (!page_.usesLayers(settings_.flags)) return kOk;
    // Moved out, because the same slot receives the flattened band below.
    const OwnedImage selector = std::move(*out);
    // Starts at gray-8, so that two gray layers give a gray band, and is merged with the type of
    // each layer present.
    PixelType type = kGray8;
    for (ChildRole role : kLayerRoles) {
      if (!page_.child(role)) continue;
      OwnedImage scaled;
      MRC_TRY(scaleLayer(role, band, shown.size(), &scaled));
      type = MergePixelType(type, scaled->pixelType());
      selector->setChild(role, std::move(scaled));
    }
    MRC_TRY(Image::Create(page_.owner(), type, shown.size(), selector->resolution(), out));
    // The selector holds this one band, so flattening covers all its rows, counted from 0.
    return selector->FlattenLayersBand(0, shown.height, **out);
  }

  Image& page_;
  RenderSettings settings_;
};

class Bands : public ImageTest {
 protected:
  // Both ends are included. The high end must not lie below the low one, or the divisor can become
  // 0.
  int pick(int low, int high) { return low + static_cast<int>(random_() % (high - low + 1)); }
  template <typename T>
  T oneOf(std::initializer_list<T> choices) {
    // A choice listed twice is taken about twice as often, which is how the tests weight their
    // cases.
    return choices.begin()[pick(0, static_cast<int>(choices.size()) - 1)];
  }

  int pickPercent() {
    // Two of the seven choices keep the size. The three random ones are drawn on each call,
    // whichever wins, so a call uses up the same count of random numbers.
    return oneOf({100, 100, 200, 50, pick(10, 99), pick(10, 99), pick(101, 350)});
  }

  // The same size, a whole ratio or any other, at times another for the height; the whole output or
  // a part of it.
  RenderSettings settingsFor(Size page, PixelType type) {
    const int across = pickPercent();
    // The height follows the width's percentage in two cases out of three.
    const int down = pick(0, 2) ? across : pickPercent();
    // A page 5 pixels wide at 10 percent would round down to 0, hence the lower limit of 1.
    const Size output = {std::max(page.width * across / 100, 1),
                         std::max(page.height * down / 100, 1)};
    Box region = boxOf(output);
    if (pick(0, 1)) {
      // The corner is picked first, so that the width and height can be limited to what is left of
      // the output and the region is never empty.
      region = {pick(0, output.width - 1), pick(0, output.height - 1)};
      region.width = pick(1, output.width - region.x);
      region.height = pick(1, output.height - region.y);
    }
    return {.pixelType = type, .flags = kPlainFlags, .output = output, .region = region};
  }

  QK_RESULT compose(std::span<LayerEntry> entries, const RenderSettings& settings, int bandRows,
                    ByteString* rows) {
    LayerCompositor task(*instance);
    MRC_TRY(task.Init({entries}, layoutFor(settings), bandRows, settings));
    return readAll(task, settings, rows);
  }

  // Gives whether the page rendered.
  bool expectPlainResult(Image& page, int grid, const RenderSettings& settings) {
    // Both renderers must get the same band height, since a band is scaled and converted by itself
    // and its edges show in the result. The grid has to be the one that the compositor derives
    // from the layers' resolutions.
    const int bandRows = pick(1, 40);
    Picture expected;
    const QK_RESULT plain = PlainRenderer(page, settings).render(grid, bandRows, &expected);
    LayerEntry entry = {{}, page.handle()};
    ByteString rows;
    const QK_RESULT result = compose({&entry, 1}, settings, bandRows, &rows);
    // The two may refuse a case with different codes, but they have to refuse the same cases.
    EXPECT_EQ(failed(result), failed(plain));
    EXPECT_TRUE(failed(plain) || rows == expected.packed());
    return !failed(result);
  }

  QK_RESULT readRegion(Image& image, const RenderSettings& settings, ByteString* rows,
                       uint32_t taskFlags = 0) {
    ImageRegionReader task(*instance);
    MRC_TRY(task.Init(image, layoutFor(settings, taskFlags), 0, settings));
    return readAll(task, settings, rows);
  }

 private:
  // Seeded by default and made anew with the fixture of each test, so a failing round comes back
  // in the next run.
  std::mt19937 random_;
};

TEST_F(Bands, ALayeredPageComesOutAsThePlainOperationsMakeIt) {
  int rendered = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const Size size = {pick(20, 150), pick(20, 90)};
    OwnedImage page = imageWith(kBitonal, blots(size.width, size.height, round));
    int coarsest = 300;
    for (ChildRole role : kLayerRoles) {
      // Leaves a layer out in one case of five, so that pages with one layer or none come up too.
      if (pick(0, 4) == 0) continue;
      const int dpi = oneOf({75, 100, 100, 150, 200, 300, 400});
      const Box area = MapRect(boxOf(size), Resolution::fromDpi(dpi, dpi), k300Dpi);
      page->setChild(role, noisy(oneOf({kGray8, kRgb}), area.size(), dpi));
      coarsest = std::min(coarsest, dpi);
    }
    RenderSettings settings =
        settingsFor(size, oneOf({kBitonal, kGray4, kGray8, kPalette4, kPalette8, kRgb, kRgb}));
    settings.flags |= oneOf({0, 0, 0, 0, 1, 3});
    // The grid is the number of page pixels per pixel of the coarsest layer if that is a whole
    // number: 4 for 75 dpi, 2 for 150. For 200 dpi it is not, and the grid is 1.
    rendered += expectPlainResult(*page, 300 % coarsest == 0 ? 300 / coarsest : 1, settings);
  }
  // Refused cases pass the comparison without comparing rows, so enough rounds must have rendered
  // for the test to mean anything.
  EXPECT_GT(rendered, 200);
}

TEST_F(Bands, APartialLayerShowsAsOnADrawnCanvas) {
  int rendered = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const Size size = {pick(20, 150), pick(20, 90)};
    // Declared before the page and so destroyed after it, because a page can go on using a layer
    // that was placed on it.
    OwnedImage layers[2];
    OwnedImage page = imageWith(kBitonal, blots(size.width, size.height, round));
    for (int i = 0; i < 2; ++i) {
      layers[i] = noisy(oneOf({kGray8, kPalette8, kRgb}), {pick(1, 70), pick(1, 50)},
                        oneOf({75, 100, 150, 200, 300, 400}));
      // The offsets may be negative or lie beyond the page, so a layer can stick out on any side
      // or miss the page altogether.
      ASSERT_EQ(page->placeLayer(kLayerRoles[i], *layers[i], {pick(-20, 99), pick(-20, 60)}), kOk);
    }
    RenderSettings settings = settingsFor(size, oneOf({kGray8, kPalette8, kRgb}));
    settings.flags |= oneOf({0, 0, 0, 0, 1, 3});
    LayerEntry entry = {{}, page->handle()};
    ByteString inPlace, drawn;
    // Has to come before drawCanvases, which changes the page for good. After it, the same page
    // must give the same rows and the same code.
    const QK_RESULT result = compose({&entry, 1}, settings, 16, &inPlace);
    ASSERT_EQ(page->drawCanvases(), kOk);
    ASSERT_EQ(compose({&entry, 1}, settings, 16, &drawn), result);
    ASSERT_TRUE(inPlace == drawn);
    rendered += result == kOk;
  }
  EXPECT_GT(rendered, 200);
}

TEST_F(Bands, ACanvasTakesNoMemory) {
  // The page is one inch wide and high, so a canvas at the speck's resolution would have 30000 by
  // 30000 pixels. Composing has to work from the speck and its position instead.
  OwnedImage speck = noisy(kRgb, {2, 2}, 30000);
  OwnedImage page = blank(kBitonal, {300, 300});
  ASSERT_EQ(page->placeLayer(ChildRole::kBackground, *speck, {}), kOk);
  LayerEntry entry = {{}, page->handle()};
  ByteString rows;
  const RenderSettings settings = {
      .pixelType = kRgb, .flags = kPlainFlags, .output = {300, 300}, .region = {0, 0, 300, 300}};
  EXPECT_EQ(compose({&entry, 1}, settings, 16, &rows), kOk);
  EXPECT_LT(memory.largestRequest(), 100'000u);

  // Ten inches across would take a canvas 300000 pixels wide, and the placement itself is refused.
  OwnedImage wide = blank(kBitonal, {3000, 300});
  EXPECT_EQ(wide->placeLayer(ChildRole::kBackground, *speck, {}), kOutOfMemory);
}

TEST_F(Bands, ASingleImageComesOutAsThePlainOperationsMakeIt) {
  int rendered = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const Size size = {pick(1, 150), pick(1, 90)};
    const PixelType type = kPixelTypes[pick(0, 5)];
    OwnedImage page = noisy(type, size);
    ASSERT_EQ(page->SetPalette(noise(256, 1, 8, 3, round).samples.data()), kOk);
    RenderSettings settings = settingsFor(size, kPixelTypes[pick(0, 5)]);
    if (isPalette(type) && settings.pixelType == type) continue;  // That changes the palette.
    settings.flags |= oneOf({0, 0, 0, 1, 3});
    rendered += expectPlainResult(*page, 1, settings);
  }
  EXPECT_GT(rendered, 150);
}

TEST_F(Bands, TheCompositorChecksItsSettings) {
  OwnedImage page = noisy(kGray8, {8, 8});
  // A new compositor for each call, so that no case depends on an earlier one.
  const auto start = [&](const RenderSettings& settings, Handle handle) {
    LayerEntry entry = {{}, handle};
    return LayerCompositor(*instance).Init({{&entry, 1}}, {0, 8}, 0, settings);
  };
  const PaletteBytes palette = {};
  // The defaults pass, so each code below comes from the one thing that its line changes.
  EXPECT_EQ(start({}, page->handle()), kOk);
  EXPECT_EQ(start({}, instance->handle()), kBadImageHandle);
  EXPECT_EQ(start({.size = 44}, page->handle()), kBadParam);
  EXPECT_EQ(start({.palette = palette.data()}, page->handle()), kBadParam);
  EXPECT_EQ(start({.colorRequest = 1}, page->handle()), kColorModuleNotFound);
  // The page has rows 0 to 7, so this region begins just below it.
  EXPECT_EQ(start({.region = {0, 8, 8, 1}}, page->handle()), kInternalError);
  EXPECT_EQ(start({.output = {1 << 30, 1 << 30}}, page->handle()), kOutOfMemory);
}

TEST_F(Bands, ComposingSurvivesEveryAllocationFailing) {
  OwnedImage page = noisy(kBitonal, {60, 30});
  page->SetForeground(noisy(kPalette8, {20, 10}, 100));
  OwnedImage stamp = noisy(kBitonal, {12, 12});
  stamp->SetMask(noisy(kBitonal, {12, 12}));
  // The stamp starts at 55 and is 12 wide, so it hangs over the right edge of the 60 pixels of the
  // page.
  LayerEntry entries[] = {{{}, page->handle()}, {{55, 9}, stamp->handle()}};
  const RenderSettings settings = {
      .pixelType = kGray4, .flags = kPlainFlags, .output = {45, 20}, .region = {3, 2, 40, 17}};
  ByteString rows;
  expectCleanOutOfMemory([&] { return compose(entries, settings, 8, &rows); });
  // The page belongs to the caller, and must still have its layer after all the runs that broke
  // off midway.
  EXPECT_TRUE(page->child(kForeground));
}

TEST_F(Bands, ARegionIsThatPartOfTheWholeImageConverted) {
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const Size size = {pick(1, 45) * 2 + 1, pick(1, 70)};  // Odd, so that it is never halved.
    OwnedImage image = noisy(kPixelTypes[pick(0, 5)], size);
    ASSERT_EQ(image->SetPalette(noise(256, 1, 8, 3, round).samples.data()), kOk);
    const RenderSettings settings = settingsFor(size, oneOf({kGray4, kGray8, kRgb}));
    if (settings.region == ImageBounds(*image)) continue;
    OwnedImage whole;
    ASSERT_EQ(image->ConvertForOutput(settings.output, settings.pixelType, 0, nullptr, &whole),
              kOk);
    const Box& clip = settings.region;
    const Picture expected = pictureOf(*whole).cropped(clip.x, clip.y, clip.width, clip.height);

    ByteString rows;
    ASSERT_EQ(readRegion(*image, settings, &rows), kOk);
    ASSERT_EQ(rows, expected.packed());
    ASSERT_EQ(readRegion(*image, settings, &rows, kTaskBottomUp), kOk);
    // Bottom-up reading gives the same rows in reverse order: of 10 rows, the first one out is row
    // 9.
    ASSERT_EQ(rows, Picture::of(
                        clip.width, clip.height, expected.depth, expected.channels,
                        [&](int x, int y, int c) { return expected.at(x, clip.height - 1 - y, c); })
                        .packed());
  }
}

TEST_F(Bands, ARegionsDitherRunsOnAcrossBandsAndFollowsTheToneMap) {
  OwnedImage image = noisy(kRgb, {40, 50});
  RenderSettings settings = {
      .pixelType = kPalette8, .flags = 0, .output = image->size(), .region = {3, 5, 30, 40}};
  OwnedImage whole;
  ASSERT_EQ(image->ConvertType(kPalette8, 0, {}, nullptr, &whole), kOk);
  ByteString rows;
  ASSERT_EQ(readRegion(*image, settings, &rows), kOk);
  // Equal only if the dither goes by the place in the image: a pattern that started over at the
  // region's corner or at a new band would differ.
  EXPECT_EQ(rows, pictureOf(*whole).cropped(3, 5, 30, 40).packed());

  const ByteString allWhite(256, 255);
  // Each input value maps to 255, so the dither has nothing left to spread and a single index
  // fills the rows.
  settings.toneMap = allWhite.data();
  ASSERT_EQ(readRegion(*image, settings, &rows), kOk);
  EXPECT_EQ(rows, ByteString(rows.size(), kCubeWhite));
}

TEST_F(Bands, ARegionShowsLayersAndCanBeReadFromAnyLine) {
  OwnedImage page = noisy(kBitonal, {48, 60});
  page->SetBackground(noisy(kRgb, {16, 20}, 100));
  const RenderSettings settings = {
      .pixelType = kRgb, .flags = kPlainFlags, .output = {32, 40}, .region = {0, 4, 32, 30}};
  OwnedImage whole;
  ASSERT_EQ(page->ConvertForOutput({32, 40}, kRgb, kPlainFlags, nullptr, &whole), kOk);

  ImageRegionReader task(*instance);
  ASSERT_EQ(task.Init(*page, layoutFor(settings), 4, settings), kOk);
  ByteString rows(9 * 32 * 3);
  for (int line : {20, 5}) {
    ASSERT_EQ(task.ReadLines(rows.data(), 0, line, 9), kOk);
    EXPECT_EQ(rows, pictureOf(*whole).cropped(0, line, 32, 9).packed());
  }
  EXPECT_EQ(task.ReadLines(rows.data(), 0, 34, 1), kBadParam);
}

}  // namespace
}  // namespace mrc::test
