// The layers of a page: which images they have, where those lie, their masks, and the whole.
#include "imagelib/ops/morphology.h"
#include "imagelib/ops/predefined_strels.h"
#include "tests/iolayer/fixture.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/ld_encoder.h"

namespace mrc::test {
namespace {

using enum Container;
using enum Coding;

using Layers = IoTest;
using Counts = std::vector<uint32_t>;

// The text mask that many pages here start with. Positions count in its 300 dpi grid, so it makes
// a page one inch wide and a fifth of an inch high, which a 100 by 20 image at 100 dpi covers
// exactly.
const Picture kTextPixels = blots(300, 60);
const Image kText = imageOf(kTextPixels, kT6);

Image gray(int width, int height = 4) { return imageOf(noise(width, height, 8)); }

// `layer` with `part` combined into it at `at`.
template <typename Function>
Picture drawn(Picture layer, const Picture& part, Point at, Function combine) {
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      // The layer's sample is the left operand, which matters to a `combine` that returns its
      // second argument. Nothing is clipped, so `part` must lie inside `layer`.
      layer.at(at.x + x, at.y + y) = combine(layer.at(at.x + x, at.y + y), part.at(x, y));
    }
  }
  return layer;
}

TEST_F(Layers, EachImageIsFoundInItsLayerAndPlace) {
  const Picture foreground = noise(10, 5, 8, 3);
  for (const Container container : kLayeredContainers) {
    ASSERT_EQ(open(fileOf({kText, gray(7).inLayer(kItemLayer),
                           imageOf(foreground).inLayer(kForeground, 100, {31, 12}),
                           gray(8).inLayer(kItemLayer), gray(100, 20).inLayer(kBackground, 100)},
                          container)),
              kOk);
    EXPECT_EQ(layerCounts(), (Counts{1, 1, 1, 0, 2}));
    ASSERT_EQ(find(kItemLayer, 1), kOk);
    EXPECT_EQ(image.size.width, 8);
    ASSERT_EQ(find(kForeground), kOk);
    EXPECT_EQ(image.position, (Point{31, 12}));
    EXPECT_EQ(image.resolution, (IoDpi{100, 100}));
    ASSERT_EQ(decode(), kOk);
    EXPECT_EQ(pixels, foreground);
    // A Point serves as a pair of layer and index. Layers count from 1, so 0 lies below the first;
    // 4 is within the counts but empty, 6 is past them, and index 2 follows the items 0 and 1.
    for (const auto [layer, index] : {Point{0, 0}, {4, 0}, {6, 0}, {kItemLayer, 2}}) {
      EXPECT_EQ(find(layer, index), kInvalidParameter);
    }
  }
}

TEST_F(Layers, QdcfVersion2HasOnlyItemsBesideItsMask) {
  ASSERT_EQ(open(fileOf({kText, gray(7), gray(8)}, kQdcf2)), kOk);
  EXPECT_EQ(layerCounts(), (Counts{0, 1, 0, 0, 2}));
  ASSERT_EQ(find(kItemLayer, 1), kOk);
  EXPECT_EQ(image.size.width, 8);
}

TEST_F(Layers, ATiffFxPrimaryImageTakesTheLayerThatSuitsIt) {
  // A bitonal image goes to the mask layer even when it is marked as foreground. A gray one keeps
  // the foreground, but falls to the background once tag 254 is gone. The counts end with the
  // highest layer in use.
  const std::pair<Image, Counts> cases[] = {
      {kText.inLayer(kForeground), {0, 1}},
      {gray(4).inLayer(kForeground), {0, 0, 1}},
      {gray(4).inLayer(kForeground).withoutTag(254), {1}},
  };
  for (const auto& [stored, counts] : cases) {
    ASSERT_EQ(open(fileOf({stored})), kOk);
    EXPECT_EQ(layerCounts(), counts);
  }
}

TEST_F(Layers, TiffFxImagesAreRenumberedAndBrokenOnesVanish) {
  const auto at = [](int width, uint32_t layer, uint32_t place) {
    return gray(width).withTag(longTag(34732, {layer, place}));
  };
  // The primary image, 50, comes first, then places 2, 5 and 9 in rising order, and last the
  // second image that claims place 2. The three of width 9 drop out: one has two channels, one is
  // gray in the mask layer, and 65537 would pass for layer 1 if it were cut to 16 bits.
  ASSERT_EQ(open(fileOf({gray(50), at(1, 1, 9), at(2, 1, 2), imageOf(noise(9, 4, 8, 2)),
                         at(3, 1, 2), at(9, 2, 1), at(9, 65537, 1), at(4, 1, 5)})),
            kOk);
  ASSERT_EQ(layerCounts(), Counts{5});
  std::vector<int> widths;
  for (uint32_t i = 0; i < 5 && find(kBackground, i) == kOk; ++i)
    widths.push_back(image.size.width);
  EXPECT_EQ(widths, (std::vector{50, 2, 4, 1, 3}));
}

TEST_F(Layers, ATiffFxSubIfdOfReducedResolutionIsALayerOnlyIfMarkedAsOne) {
  const Image copy = gray(4).inLayer(kForeground);
  const auto subfile = [&](uint32_t type) { return copy.withTag(longTag(254, {type})); };
  // Bit 0x01 of tag 254 marks a reduced copy in TIFF. Without a layer tag such a copy is left out.
  // With bit 0x10 as well, tag 34732 decides and gives foreground. The other cases end in the
  // background, even 0x01 with a tag that says foreground.
  const struct {
    Image stored;
    Counts counts;
  } cases[] = {
      {subfile(0x01).withoutTag(34732), {0, 1}},
      {subfile(0x11), {0, 1, 1}},
      {subfile(0x01), {1, 1}},
      {subfile(0x00).withoutTag(34732), {1, 1}},
      {copy.withoutTag(254).withoutTag(34732), {1, 1}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(open(fileOf({kText, c.stored})), kOk);
    // The offset from the start of the array names the failing case, which works because `c` is a
    // reference into it.
    EXPECT_EQ(layerCounts(), c.counts) << &c - cases;
  }
}

TEST_F(Layers, AnImageMustLieOnItsPage) {
  // On the 300 dpi page a pixel at 100 dpi is 3 wide. An overhang of 2 is less than that and
  // passes; 3 to the right is a whole pixel, which TIFF-FX takes and QDCF rejects, and 3 at the
  // bottom fails in both. Twice the page's resolution suits QDCF alone. The last height, 14316559
  // at 1 dpi, makes 4294967700 page pixels, 404 past 2 to the 32nd, where a 32-bit product would
  // wrap.
  const struct {
    Image stored;
    IoResult tiffFx;
    IoResult qdcf;
  } cases[] = {
      {gray(100, 20).inLayer(kBackground, 100, {2, 2}), kOk, kOk},
      {gray(100, 20).inLayer(kBackground, 100, {3, 0}), kOk, kCorrupt},
      {gray(100, 20).inLayer(kBackground, 100, {0, 3}), kCorrupt, kCorrupt},
      {gray(1).inLayer(kBackground, 300, {300, 0}), kCorrupt, kCorrupt},
      {gray(1).inLayer(kBackground, 300, {301, 0}), kOk, kCorrupt},
      {gray(4).inLayer(kBackground, 600), kCorrupt, kOk},
      {imageOf(noise(4, 4, 8, 4)).inLayer(kBackground, 600), kCorrupt, kUnsupported},
      {gray(4).inLayer(kBackground, 0), kOk, kOk},
      {gray(4).inLayer(kBackground, 0).withTag(longTag(256, {0})), kCorrupt, kCorrupt},
      {gray(4).inLayer(kBackground, 1).withTag(longTag(257, {14316559})), kCorrupt, kCorrupt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(openImage(fileOf({kText, c.stored})), c.tiffFx) << &c - cases;
    EXPECT_EQ(openImage(fileOf({kText, c.stored}, kQdcf3)), c.qdcf) << &c - cases;
  }
}

TEST_F(Layers, ATiffFxImageThatOverhangsThePageIsCropped) {
  const Picture color = shading(100, 16, 3);
  const std::pair<Image, Picture> cases[] = {
      {imageOf(color, kRaw, 5), color},
      {imageOf(color, kJpeg), decodeJpeg(encodeJpeg(color))},
      {imageOf(blots(100, 16), kT6, 5), blots(100, 16)},
  };
  for (const auto& [stored, whole] : cases) {
    // The image starts 10 page pixels before the right edge. At 300 dpi 10 of its columns fit; at
    // 100 dpi it is 10 / 3, rounded up to 4.
    for (const auto [dpi, width] : {Point{300, 10}, {100, 4}}) {
      ASSERT_EQ(read(fileOf({kText, stored.inLayer(kBackground, dpi, {290, 0})})), kOk);
      EXPECT_EQ(image.storedWidth, 100);
      EXPECT_EQ(pixels, whole.cropped(0, 0, width, 16));
    }
  }
  ASSERT_EQ(read(fileOf({kText.inLayer(kMaskLayer, 300, {20, 0})})), kOk);
  EXPECT_EQ(pixels, kTextPixels);
}

TEST_F(Layers, QdcfCountsMustBeBorneOutAndAreNotTriedTwice) {
  // The tag promises two background images and one mask, but the file gives one background image.
  // Opening still succeeds, and the failure shows when the layer is searched.
  const Image primary = kText.withTag(longTag(34733, {2, 1}));
  ASSERT_EQ(open(fileOf({primary, gray(4)}, kQdcf3)), kOk);
  EXPECT_EQ(find(kBackground), kCorrupt);
  reads = 0;
  EXPECT_EQ(find(kBackground, 1), kCorrupt);
  // The failed search is remembered: the second one answers without touching the stream.
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(layerCounts(), (Counts{2, 1}));
  EXPECT_EQ(find(kMaskLayer), kOk);

  EXPECT_EQ(openImage(fileOf({kText, gray(4).withoutTag(34732)}, kQdcf3)), kCorrupt);
  const Image stray = kText.withTag(longTag(254, {4}));
  EXPECT_EQ(openImage(fileOf({primary, gray(4), stray.inLayer(kItemLayer), gray(5)}, kQdcf3)), kOk);
}

TEST_F(Layers, AQdcfImageMayHaveOneBitonalMask) {
  const Picture shape = blots(20, 9);
  const Image mask = imageOf(shape, kT6, 4).inLayer(0, 300, {5, 6});
  for (const Container container : {kQdcf2, kQdcf3}) {
    // `image` describes the item first and, if the last call succeeds, its mask, so a `decode`
    // after this lambda reads the mask. The refused TIFF-FX call must leave `image` intact,
    // because the next line takes the item's handle from it.
    const auto findMask = [&](const Image& item) {
      MRC_TRY(open(fileOf({kText, item.inLayer(kItemLayer)}, container)));
      MRC_TRY(find(kItemLayer));
      EXPECT_EQ(image.maskCount, item.masks.size());
      EXPECT_EQ(IO_GetTfxMaskInfo(image.image, 0, &image), kUnsupported);
      return IO_GetMaskInfo(image.image, 0, &image);
    };
    ASSERT_EQ(findMask(gray(4).withMask(mask)), kOk);
    EXPECT_EQ(image.position, (Point{5, 6}));
    ASSERT_EQ(decode(), kOk);
    EXPECT_EQ(pixels, shape);

    EXPECT_EQ(findMask(gray(4)), kInvalidParameter);
    EXPECT_EQ(findMask(gray(4).withMask(mask).withMask(mask)), kCorrupt);
    EXPECT_EQ(findMask(gray(4).withMask(gray(4))), kUnsupported);
    EXPECT_EQ(findMask(gray(4).withMask(mask.withTag(longTag(257, {0})))), kCorrupt);
  }
}

TEST_F(Layers, TiffFxMasksAreThereForWhoeverAsks) {
  ASSERT_EQ(openImage(fileOf({gray(4).withMask(imageOf(blots(3, 3))).withMask(kText)})), kOk);
  IoImage* const masked = image.image;
  EXPECT_EQ(image.maskCount, 0U);
  EXPECT_EQ(IO_GetMaskInfo(masked, 0, &image), kUnsupported);
  EXPECT_EQ(IO_GetTfxMaskInfo(masked, 2, &image), kInvalidParameter);
  ASSERT_EQ(IO_GetTfxMaskInfo(masked, 1, &image), kOk);
  ASSERT_EQ(decode(), kOk);
  EXPECT_EQ(pixels, kTextPixels);
}

TEST_F(Layers, ALayerIsTheBoundingBoxOfImagesThatAgree) {
  const Image left = gray(100).inLayer(kBackground, 150);
  const Image right = gray(50, 6).inLayer(kBackground, 150, {200, 10});
  const auto layerOf = [&](const Image& first, const Image& second, Container container) {
    MRC_TRY(open(fileOf({kText, first, second}, container)));
    return IO_GetLayerInfo(page.page, kBackground, &image);
  };
  // The grid at 150 dpi is half as fine as the page's, so the right image at {200, 10} starts at
  // {100, 5} of the layer. Its 50 by 6 pixels end at 150 and 11, whichever image is stored first.
  for (const auto& [first, second] : {std::pair(left, right), {right, left}}) {
    ASSERT_EQ(layerOf(first, second, kTiffFx), kOk);
    EXPECT_EQ(boxAt(image.position, image.size), (Box{0, 0, 150, 11}));
  }

  Image palette = left;
  palette.palette = {1, 2, 3};
  Image otherPalette = palette;
  otherPalette.palette[2] = 4;
  for (const Container container : kLayeredContainers) {
    EXPECT_EQ(layerOf(left, gray(4), container), container == kTiffFx ? kUnsupported : kCorrupt);
    EXPECT_EQ(layerOf(left, palette, container), kUnsupported);
    EXPECT_EQ(layerOf(palette, otherPalette, container), kInvalidParameter);
    EXPECT_EQ(IO_GetLayerInfo(page.page, kForeground, &image), kInvalidParameter);
  }
}

TEST_F(Layers, TheImagesOfAMaskLayerAddUp) {
  const Picture part = noise(45, 20, 1);
  for (const Container container : kLayeredContainers) {
    ASSERT_EQ(open(fileOf({kText, imageOf(part).inLayer(kMaskLayer, 300, {37, 11})}, container)),
              kOk);
    ASSERT_EQ(decodeLayer(kMaskLayer), kOk);
    EXPECT_EQ(image.compression, IoCompressionClass::kRaw | IoCompressionClass::kT6);
    EXPECT_EQ(pixels, drawn(kTextPixels, part, {37, 11}, std::bit_or()));

    ASSERT_EQ(open(fileOf({kText}, container)), kOk);
    ASSERT_EQ(decodeLayer(kMaskLayer), kOk);
    EXPECT_EQ(pixels, kTextPixels);
  }
}

TEST_F(Layers, ATiffFxJpegCoversTheRawImagesOfItsLayer) {
  const Picture photo = shading(16, 8);
  const Picture raw = noise(30, 10, 8);
  // The JPEG is stored first, so drawing in file order would put the raw image over it. The
  // layer's box starts at {6, 3}, and the JPEG lies 30 and 6 page pixels further, which is {10, 2}
  // at 100 dpi.
  ASSERT_EQ(open(fileOf({kText, imageOf(photo, kJpeg).inLayer(kBackground, 100, {36, 9}),
                         imageOf(raw).inLayer(kBackground, 100, {6, 3})})),
            kOk);
  ASSERT_EQ(decodeLayer(kBackground), kOk);
  // The layer comes back in the opposite polarity of the source pictures.
  EXPECT_EQ(pixels.inverted(),
            drawn(raw, decodeJpeg(encodeJpeg(photo)), {10, 2}, [](int, int top) { return top; }));
}

TEST_F(Layers, TheSolidAreasOfAHalftoneInvertWhatIsUnderThem) {
  const Picture halftone =
      ldApproximation(drawn(ldHalftone(96, 40), Picture(40, 24, 1, 1, 1), {16, 8}, std::bit_or()));
  STREL* strel = nullptr;
  OwnedPixr opening(state);
  ASSERT_EQ(w_loadStrelSet1(state), IpwResult::kOk);
  ASSERT_EQ(w_getStrel(state, 41, &strel), IpwResult::kOk);
  ASSERT_EQ(w_open(state, rasterOf(halftone).get(), strel, opening.slot()), IpwResult::kOk);
  const Picture solid = pictureOf(*opening);
  // An opening keeps the places where the whole element fits and adds nothing, so this XOR leaves
  // the black pixels that are not solid.
  const Picture dots = drawn(halftone, solid, {}, std::bit_xor());

  // The halftone is drawn last, wherever it stands.
  const Picture part = noise(60, 30, 1);
  ASSERT_EQ(
      open(fileOf({kText, imageOf(halftone, kLd).inLayer(kMaskLayer, 300, {9, 5}), imageOf(part)},
                  kQdcf3)),
      kOk);
  ASSERT_EQ(decodeLayer(kMaskLayer), kOk);
  const Picture under = drawn(kTextPixels, part, {}, std::bit_or());
  EXPECT_EQ(pixels,
            drawn(drawn(under, solid, {9, 5}, std::bit_xor()), dots, {9, 5}, std::bit_or()));
  // Guards the test itself: if no black lay beneath a solid area, inverting and adding would look
  // the same.
  EXPECT_NE(pixels, drawn(under, halftone, {9, 5}, std::bit_or()));
}

TEST_F(Layers, ALayerFailsWithAnImageThatCannotBeDecoded) {
  for (const uint32_t compression : {2, 5, 34715}) {
    ASSERT_EQ(open(fileOf({kText, kText.withTag(shortTag(259, {compression}))})), kOk);
    EXPECT_EQ(decodeLayer(kMaskLayer), kUnsupported);
  }
  ASSERT_EQ(open(fileOf({gray(9), imageOf(shading(8, 4), kJpeg).inLayer(kMaskLayer)}, kQdcf3)),
            kOk);
  EXPECT_EQ(decodeLayer(kMaskLayer), kUnsupported);

  Image cut = kText;
  cut.strips[0].data.resize(9);
  for (const Container container : kLayeredContainers) {
    ASSERT_EQ(open(fileOf({kText, cut}, container)), kOk);
    EXPECT_EQ(decodeLayer(kMaskLayer), kCorrupt);
    EXPECT_EQ(decodeLayer(kMaskLayer), kCorrupt) << "no read phase is left open";
  }
}

}  // namespace
}  // namespace mrc::test
