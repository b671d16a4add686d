// One picture comes back the same from every container, coding, byte order and strip height.
#include <numeric>

#include "tests/iolayer/fixture.h"
#include "tests/support/ccitt_encoder.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/ld_encoder.h"

namespace mrc::test {
namespace {

using enum Coding;
using enum Container;

using Pixels = IoTest;

// What libjpeg makes of the image's strips.
Picture jpegPixels(const Image& image) {
  // Each strip is a JPEG of its own, so they are decoded one by one and stacked. Appending works
  // because the samples lie row by row.
  Picture whole(image.width, 0, 8, image.channels);
  for (const Strip& strip : image.strips) {
    const Picture part = decodeJpeg(strip.data);
    whole.height += part.height;
    whole.samples.insert(whole.samples.end(), part.samples.begin(), part.samples.end());
  }
  return whole;
}

TEST_F(Pixels, SurviveEveryContainerCodingAndWayOfReading) {
  // The containers are tested with different codings: T4 in TIFF-FX, LD and wavelet in QDCF. The
  // tolerance is 0 except for wavelet, whose coding is lossy. JPEG needs none, as it is compared
  // with what libjpeg makes of the same strips.
  const struct {
    Picture picture;
    Coding coding;
    std::vector<Container> containers = {kTiffFx, kQdcf2, kQdcf3};
    int tolerance = 0;
  } cases[] = {
      {blots(77, 41), kRaw},
      {blots(64, 41), kT6},
      {blots(77, 41), kT4, {kTiffFx}},
      {blots(33, 41), kT4TwoDimensional, {kTiffFx}},
      {ldHalftone(77, 41), kLd, {kQdcf2, kQdcf3}},
      {noise(13, 41, 4), kRaw},
      {noise(13, 41, 8), kRaw},
      {noise(13, 41, 8, 3), kRaw},
      {shading(37, 41), kJpeg},
      {shading(37, 41, 3), kJpeg},
      {shading(37, 41), kWavelet, {kQdcf2, kQdcf3}, 8},
      {shading(37, 41, 3), kWavelet, {kQdcf3}, 16},
  };
  for (const auto& c : cases) {
    for (const int rowsPerStrip : {0, 16}) {
      const Image stored = imageOf(c.picture, c.coding, rowsPerStrip);
      const Picture expected = c.coding == kJpeg ? jpegPixels(stored) : c.picture;
      for (const Container container : c.containers) {
        for (const std::endian order : kByteOrders) {
          SCOPED_TRACE(testing::Message() << "case " << &c - cases << ", strips of " << rowsPerStrip
                                          << ", container " << static_cast<int>(container));
          ASSERT_EQ(openImage(fileOf(documentOf({stored}), container, order)), kOk);
          // Seven rows per call cross the strip border at 16 in the third call, rows 14 to 20, and
          // 1000 asks for more than the picture has.
          for (const int rowsPerCall : {0, 7, 1000}) {
            ASSERT_EQ(decodeAsShown(rowsPerCall), kOk);
            EXPECT_LE(maxDifference(pixels, expected), c.tolerance) << rowsPerCall;
          }
        }
      }
    }
  }
}

TEST_F(Pixels, AStripReadInPartsIsFetchedOnce) {
  ASSERT_EQ(openImage(fileOf({imageOf(blots(40, 64), kT6, 32)})), kOk);
  // Counting starts after opening, so the 2 stands for the two strips of 32 rows. Thirteen calls
  // of five rows use them, and one of these, rows 30 to 34, needs both.
  reads = 0;
  ASSERT_EQ(decode(0, 5), kOk);
  EXPECT_EQ(reads, 2);
}

TEST_F(Pixels, PaletteImagesKeepTheirIndicesAndReportTheirColors) {
  for (const Container container : kContainers) {
    for (const int depth : {4, 8}) {
      const Picture indices = noise(11, 5, depth);
      Image stored = imageOf(indices);
      stored.palette = noise(3 << depth, 1, 8).samples;
      ASSERT_EQ(read(fileOf({stored}, container)), kOk);
      EXPECT_EQ(pixels, indices);
      // The reader may report more entries than the image has. Growing the expected palette fills
      // it with zeros, so the surplus has to be zero.
      stored.palette.resize(image.palette.size());
      EXPECT_EQ(ByteString(image.palette.begin(), image.palette.end()), stored.palette);

      const OwnedPixr raster = dirtyRaster();
      int32_t done = 0;
      ASSERT_EQ(IO_ImageReadStart(image.image, 0), kOk);
      ASSERT_EQ(IO_DecompressStripToPixr(state, image.image, {0, 5}, raster.get(), 0, &done), kOk);
      ASSERT_EQ(shapeOf(*raster).colormap->entries.size(), 1U << depth);
      EXPECT_EQ(shapeOf(*raster).colormap->entries[9].green, stored.palette[28]);
    }
  }
}

TEST_F(Pixels, OnlyTiffFxTakesAColorMapOfSmallValuesAsEightBits) {
  std::vector<uint32_t> map(48);
  // The map holds 16 reds, 16 greens, then 16 blues, so the green of entry 1 is map[17], 117, and
  // lands in palette[4]. TIFF-FX takes it as it is while the values fit in 8 bits; QDCF keeps the
  // high byte, 0. One larger value, 0x1234, turns the whole map to 16 bits, and its high byte is
  // 0x12.
  std::iota(map.begin(), map.end(), 100);
  const Image stored = imageOf(noise(4, 4, 4)).withTag(shortTag(262, {3}));
  ASSERT_EQ(openImage(fileOf({stored.withTag(shortTag(320, map))})), kOk);
  EXPECT_EQ(image.palette[4], 117);
  ASSERT_EQ(openImage(fileOf({stored.withTag(shortTag(320, map))}, kQdcf3)), kOk);
  EXPECT_EQ(image.palette[4], 0);
  map[17] = 0x1234;
  ASSERT_EQ(openImage(fileOf({stored.withTag(shortTag(320, map))})), kOk);
  EXPECT_EQ(image.palette[4], 0x12);
}

// TIFF gives gray no ColorMap; QDCF takes any image that has one for a palette.
TEST_F(Pixels, TiffFxLeavesTheColorMapOfGrayUnused) {
  for (const int depth : {4, 8}) {
    const Picture levels = noise(11, 5, depth);
    const std::vector<uint32_t> map(3 << depth, 0x8000);
    for (const uint32_t photometric : {0U, 1U}) {
      const Image gray = imageOf(levels).withTag(shortTag(262, {photometric}));
      ASSERT_EQ(read(fileOf({gray.withTag(shortTag(320, map))})), kOk);
      EXPECT_EQ(image.type, depth == 4 ? IoImageType::kGray4 : IoImageType::kGray8);
      EXPECT_EQ(pixels, photometric == 1 ? levels : levels.inverted());
      // One value short: harmless for gray, whose map TIFF-FX leaves unused, but damage for
      // photometric 3, which needs the map.
      const std::vector<uint32_t> shortMap(map.begin(), map.end() - 1);
      EXPECT_EQ(openImage(fileOf({gray.withTag(shortTag(320, shortMap))})), kOk);
    }
    const Image mapped = imageOf(levels).withTag(shortTag(262, {3}));
    ASSERT_EQ(openImage(fileOf({mapped.withTag(shortTag(320, map))})), kOk);
    EXPECT_EQ(image.type, depth == 4 ? IoImageType::kPalette4 : IoImageType::kPalette8);
    const std::vector<uint32_t> shortMap(map.begin(), map.end() - 1);
    EXPECT_EQ(openImage(fileOf({mapped.withTag(shortTag(320, shortMap))})), kCorrupt);
    ASSERT_EQ(openImage(fileOf({imageOf(levels).withTag(shortTag(320, map))}, kQdcf3)), kOk);
    EXPECT_EQ(image.type, depth == 4 ? IoImageType::kPalette4 : IoImageType::kPalette8);
  }
}

TEST_F(Pixels, TiffFxDeliversThePolarityAskedFor) {
  for (const Image& stored : {imageOf(blots(45, 9)), imageOf(blots(45, 9), kT6),
                              imageOf(noise(5, 3, 4)), imageOf(shading(9, 9), kJpeg)}) {
    // Without an option the samples come with zero as white. So data tagged 0 arrive as stored,
    // and the same data tagged 1 are inverted, just as `kReadZeroIsBlack` inverts the first.
    ASSERT_EQ(openImage(fileOf({stored.withTag(shortTag(262, {0}))})), kOk);
    ASSERT_EQ(decode(0), kOk);
    const Picture asStored = pixels;
    ASSERT_EQ(decode(kReadZeroIsBlack), kOk);
    EXPECT_EQ(pixels, asStored.inverted());

    ASSERT_EQ(openImage(fileOf({stored.withTag(shortTag(262, {1}))})), kOk);
    ASSERT_EQ(decode(0), kOk);
    EXPECT_EQ(pixels, asStored.inverted());
  }
}

TEST_F(Pixels, RawColorCanStayAsStored) {
  const Picture color = noise(2, 1, 8, 3);
  // The six bytes go to the raster in their stored order, and the raster is read as three planes
  // of two samples. Pixel 0 thus gets bytes 0, 2 and 4 instead of 0, 1 and 2.
  const Picture planar =
      Picture::of(2, 1, 8, 3, [&](int x, int, int c) { return color.samples[2 * c + x]; });
  ASSERT_EQ(openImage(fileOf({imageOf(color)})), kOk);
  ASSERT_EQ(decode(kReadColorAsStored), kOk);
  EXPECT_EQ(pixels, planar);

  // Planes of their own would lie in strips of their own.
  ASSERT_EQ(openImage(fileOf({imageOf(color).withTag(shortTag(284, {2}))})), kOk);
  EXPECT_EQ(decode(kReadZeroIsBlack), kUnsupported);
  EXPECT_EQ(decode(kReadColorAsStored), kUnsupported);
}

TEST_F(Pixels, BitsBeyondTheWidthAreDropped) {
  for (const Container container : kContainers) {
    // 0xBF is 1011 1111: the first three bits are the row, and the five ones after them must not
    // show in the result.
    ASSERT_EQ(read(fileOf({codedImage(Picture(3, 1, 1), kRaw, {{{0xBF}}})}, container)), kOk);
    EXPECT_EQ(pixels.samples, (ByteString{1, 0, 1}));
  }
}

// A picture 60 rows high in strips of 10, 20 and 30 rows, untagged as yet.
Image inStripsOfTheirOwn(const Picture& picture) {
  std::vector<Strip> strips;
  for (const auto [first, count] : {IoRows{0, 10}, {10, 20}, {30, 30}}) {
    strips.push_back({encodeT6(picture.cropped(0, first, picture.width, count))});
  }
  return codedImage(picture, kT6, strips).withoutTag(278);
}

TEST_F(Pixels, StripsMayHaveHeightsOfTheirOwn) {
  const Picture picture = blots(30, 60);
  const Image stored = inStripsOfTheirOwn(picture);
  ASSERT_EQ(read(fileOf({stored.withTag(longTag(559, {10, 20, 30}))})), kOk);
  EXPECT_EQ(pixels, picture);
  EXPECT_EQ(image.rowsPerStrip, 0);

  IoStrip strip;
  uint32_t size = 0;
  ASSERT_EQ(IO_GetStripOfRow(page.page, 25, &strip), kOk);
  // Row 25 lies in the second strip, rows 10 to 29. The size query below wants the first row of a
  // strip, so it refuses 25 and takes 30, where the third strip starts.
  EXPECT_EQ(strip.index, 1U);
  EXPECT_EQ(strip.rows, (IoRows{10, 20}));
  EXPECT_EQ(IO_GetCompressedStripSize(image.image, 25, &size), kInvalidParameter);
  ASSERT_EQ(IO_GetCompressedStripSize(image.image, 30, &size), kOk);
  EXPECT_EQ(size, stored.strips[2].data.size());

  // The counts must add up to the image's 60 rows, here 59, and there must be one per strip, so
  // four counts fail although they make 60.
  EXPECT_EQ(read(fileOf({stored.withTag(longTag(559, {10, 20, 29}))})), kCorrupt);
  EXPECT_EQ(read(fileOf({stored.withTag(longTag(559, {10, 20, 29, 1}))})), kCorrupt);
}

// TIFF-FX serves rows through one strip cache, which a taller strip may replace only ahead of the
// rows it holds. A strip of its own height is begun at its first row, or in the cache.
TEST_F(Pixels, TiffFxStripReadsGoBackOnlyToStripsNoTallerThanTheCache) {
  const Picture picture = blots(30, 60);
  const Image ownHeights = inStripsOfTheirOwn(picture).withTag(longTag(559, {10, 20, 30}));
  const Image lastIsShort = imageOf(picture.cropped(0, 0, 30, 20), kT6, 8);
  using Results = std::vector<IoResult>;
  // Strips of 8 cut 20 rows into 8, 8 and 4. Reading the last one first gives a cache of 4 rows,
  // and going back to a strip of 8 then fails; a strip of 8 read first leaves room for going back.
  // With heights 10, 20 and 30, the tallest strip first allows the return to row 0, while starts
  // at 15 or 40 lie inside a strip that is not cached and are out of sequence.
  const struct {
    Image stored;
    Container container;
    std::vector<IoRows> runs;
    Results results;
  } cases[] = {
      {lastIsShort, kTiffFx, {{16, 4}, {0, 8}, {8, 8}}, {kOk, kInternalError, kInternalError}},
      {lastIsShort, kQdcf3, {{16, 4}, {0, 8}, {8, 8}}, {kOk, kOk, kOk}},
      {lastIsShort, kTiffFx, {{8, 8}, {0, 8}, {3, 10}, {16, 4}}, {kOk, kOk, kOk, kOk}},
      {ownHeights, kTiffFx, {{0, 5}, {5, 25}, {30, 30}}, {kOk, kOk, kOk}},
      {ownHeights, kTiffFx, {{30, 30}, {0, 30}}, {kOk, kOk}},
      {ownHeights, kTiffFx, {{0, 10}, {15, 5}}, {kOk, kOutOfSequence}},
      {ownHeights, kTiffFx, {{40, 20}}, {kOutOfSequence}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(openImage(fileOf({c.stored}, c.container)), kOk);
    const OwnedPixr raster = dirtyRaster();
    Results results;
    int32_t done = 0;
    ASSERT_EQ(IO_ImageReadStart(image.image, 0), kOk);
    for (const IoRows rows : c.runs) {
      results.push_back(IO_ImageReadStrip(image.image, rows, raster.get(), rows.first, &done));
    }
    ASSERT_EQ(IO_ImageReadFinish(image.image), kOk);
    EXPECT_EQ(results, c.results) << &c - cases;
    if (c.results == Results(c.results.size(), kOk)) {
      EXPECT_EQ(pictureOf(*raster), picture.cropped(0, 0, 30, image.size.height)) << &c - cases;
    }
  }
}

TEST_F(Pixels, AJpegNeedOnlyCoverItsStrip) {
  const Picture picture = shading(64, 24);
  const ByteString jpeg = encodeJpeg(picture);
  for (const Container container : kContainers) {
    const auto readAs = [&](int width, int height, int channels = 1) {
      const Picture like(width, height, 8, channels);
      return read(fileOf({codedImage(like, kJpeg, {{jpeg}})}, container));
    };
    // A JPEG of 64 by 24 may serve a strip of 33 by 11 and is cut to it. Width 32 is refused, as
    // are one row more than the JPEG has and another channel count.
    ASSERT_EQ(readAs(33, 11), kOk);
    EXPECT_EQ(pixels, decodeJpeg(jpeg).cropped(0, 0, 33, 11));
    EXPECT_EQ(readAs(32, 24), kInvalidParameter);
    EXPECT_EQ(readAs(64, 25), kInvalidParameter);
    EXPECT_EQ(readAs(64, 24, 3), kInvalidParameter);
  }
}

TEST_F(Pixels, AWaveletPictureSmallerThanItsStripLeavesZeros) {
  Image small = imageOf(shading(21, 12), kWavelet);
  ASSERT_EQ(read(fileOf({small}, kQdcf3)), kOk);
  const Picture part = pixels;
  const auto amidZeros = [&](int width, int height) {
    return Picture::of(width, height, 8, 1,
                       [&](int x, int y, int) { return part.contains(x, y) ? part.at(x, y) : 0; });
  };
  // Its 135 bytes are enough for the picture that they declare, however large the strip.
  ASSERT_EQ(read(fileOf({codedImage(Picture(2000, 1000, 8), kWavelet, small.strips)}, kQdcf3)),
            kOk);
  EXPECT_EQ(pixels, amidZeros(2000, 1000));
  // The bands decide what is covered, within the size that the stream's header states.
  small.strips[0].data[2] = 30;
  // Bytes 2 and 4 are the low bytes of the declared width and height, so the header now says 30 by
  // 15 while the bands still cover 21 by 12.
  small.strips[0].data[4] = 15;
  ASSERT_EQ(read(fileOf({codedImage(Picture(30, 15, 8), kWavelet, small.strips)}, kQdcf3)), kOk);
  EXPECT_EQ(pixels, amidZeros(30, 15));
}

TEST_F(Pixels, ACutWaveletStripIsReadUnlessItIsFarTooShortForThePictureItDeclares) {
  for (const auto& [declaredRows, code] : {std::pair{8, kOk}, {1400, kCorrupt}}) {
    // The strip has 1400 rows both times. What changes is the height that the stream declares, low
    // byte first in bytes 4 and 5: 1400 is 0x578, so 0x78 and 5. A hundred bytes pass for 8 rows
    // but not for 1400.
    ByteString stream = imageOf(Picture(1000, 8, 8), kWavelet).strips[0].data;
    stream.resize(100);
    stream[4] = declaredRows & 0xFF;
    stream[5] = declaredRows >> 8;
    EXPECT_EQ(read(fileOf({codedImage(Picture(1000, 1400, 8), kWavelet, {{stream}})}, kQdcf3)),
              code);
  }
}

TEST_F(Pixels, RowsAfterAnEarlyEndOfBlockAreWhite) {
  const Picture top(20, 3, 1, 1, 1);
  // The strip codes 3 black rows and then ends, for an image of 9. The 6 rows left are filled with
  // white rather than reported as damage.
  ASSERT_EQ(read(fileOf({codedImage(Picture(20, 9, 1), kT6, {{encodeT6(top)}})})), kOk);
  EXPECT_EQ(pixels, Picture::of(20, 9, 1, 1, [](int, int y, int) { return y < 3; }));
}

TEST_F(Pixels, ATiffFxStripWithoutDataTakesTheFillColor) {
  const auto empty = [](int depth, int channels) {
    return codedImage(Picture(5, 2, depth, channels), kRaw, {{}});
  };
  const Image color = empty(8, 3);
  // The default is white, and black in the foreground. Tags 34700 and 434 replace it: the bytes 1,
  // 2, 3 come through unchanged, the Lab triple with lightness 0 becomes black, and 434 outranks
  // the foreground's black. Gray and bitonal samples have zero as white, so white is 0, or 255
  // with `kReadZeroIsBlack`, and a 4-bit foreground gets 15 for black.
  const struct {
    Image stored;
    ByteString expected;
    IoReadOptions options = 0;
  } cases[] = {
      {color, {255, 255, 255}},
      {color.inLayer(kForeground), {0, 0, 0}},
      {color.withTag({34700, Tag::kByte, {1, 2, 3}}), {1, 2, 3}},
      {color.withTag(shortTag(262, {9})).withTag(shortTag(34700, {0, 128, 128})), {0, 0, 0}},
      {color.inLayer(kForeground).withTag(shortTag(434, {255, 128, 96})), {255, 255, 255}},
      {empty(1, 1), {0}},
      {empty(1, 1).withTag(shortTag(434, {7})), {1}},
      {empty(8, 1), {0}},
      {empty(8, 1), {255}, kReadZeroIsBlack},
      {empty(4, 1).inLayer(kForeground), {15}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(openImage(fileOf({c.stored})), kOk);
    ASSERT_EQ(decode(c.options), kOk) << &c - cases;
    EXPECT_EQ(pixels, Picture::of(5, 2, c.stored.depth, c.stored.channels,
                                  [&](int, int, int channel) { return c.expected[channel]; }))
        << &c - cases;
  }
}

TEST_F(Pixels, ABitonalBackgroundWithoutDataIsWhite) {
  const Picture white(5, 2, 1);
  ASSERT_EQ(read(fileOf({imageOf(white), codedImage(white, kRaw, {{}}).inLayer(kBackground)})),
            kOk);
  EXPECT_EQ(pixels, white);
}

TEST_F(Pixels, AQdcfStripWithoutDataIsClear) {
  Image stored = imageOf(Picture(9, 4, 1, 1, 1), kT6, 2);
  stored.strips[1].data.clear();
  ASSERT_EQ(openImage(fileOf({stored}, kQdcf3)), kOk);
  // One row per call splits the empty strip, so clearing has to work for a part of a strip as
  // well.
  for (const int rowsPerCall : {2, 1}) {
    ASSERT_EQ(decode(0, rowsPerCall), kOk);
    EXPECT_EQ(pixels, Picture::of(9, 4, 1, 1, [](int, int y, int) { return y < 2; }));
  }
}

TEST_F(Pixels, WhatCannotBeDecodedSaysWhy) {
  const Picture text = blots(40, 20);
  const Image t6 = imageOf(text, kT6);
  const Image gray = imageOf(noise(8, 8, 8));
  const auto cut = [](Image stored) {
    stored.strips[0].data.resize(stored.strips[0].data.size() / 2);
    return stored;
  };
  const auto as = [](const Image& stored, uint32_t compression) {
    return stored.withTag(shortTag(259, {compression}));
  };
  const Image tiled = t6.withoutTag(273)
                          .withoutTag(279)
                          .withTag(longTag(322, {16}))
                          .withTag(longTag(324, {8}))
                          .withTag(longTag(325, {8}));
  // Some answers differ because the containers take different codings: QDCF reads LD and finds the
  // cut stream corrupt, while TIFF-FX refuses the coding itself. An image of 21 rows in strips of
  // 20 needs a second strip, which is not stored. The strip sizes at the end reach past the file;
  // 0x7000'0000 and 0xFFFF'FFFF also lie near the limits of signed and unsigned 32-bit numbers,
  // where adding an offset could overflow.
  const struct {
    Image stored;
    IoResult tiffFx;
    IoResult qdcf;
  } cases[] = {
      {cut(gray), kCorrupt, kCorrupt},
      {cut(imageOf(noise(8, 8, 8, 3))), kCorrupt, kCorrupt},
      {cut(t6), kCorrupt, kCorrupt},
      {cut(imageOf(text, kLd)), kUnsupported, kCorrupt},
      {as(t6, 2), kUnsupported, kOk},
      {as(t6, 5), kUnsupported, kCorrupt},
      {as(t6, 34715), kUnsupported, kCorrupt},
      {as(t6, 7), kUnsupported, kCorrupt},
      {as(t6, 6), kUnsupported, kUnsupported},
      {as(gray, 4), kUnsupported, kUnsupported},
      {imageOf(noise(8, 8, 8, 4)), kUnsupported, kUnsupported},
      {imageOf(noise(8, 8, 4, 3)), kUnsupported, kUnsupported},
      {imageOf(noise(8, 8, 8, 2)), kUnsupported, kUnsupported},
      {t6.withTag(shortTag(262, {1})), kOk, kUnsupported},
      {gray.withTag(shortTag(262, {0})), kOk, kUnsupported},
      {tiled, kUnsupported, kUnsupported},
      {t6.withoutTag(279), kCorrupt, kCorrupt},
      {t6.withTag(longTag(257, {21})).withTag(longTag(278, {20})), kInvalidParameter,
       kInvalidParameter},
      {codedImage(text, kT6, {{{0x02, 0xFF, 0xFF}}}), kCorrupt, kCorrupt},
      {codedImage(text, kT4, {{{0x00, 0x10, 0x0F, 0xFF, 0xFF}}}), kCorrupt, kCorrupt},
      {codedImage(text, kLd, {{{0x00, 0x0C, 0x07, 0xFF, 0xFF, 0xFF, 0xFB, 0xFF}}}), kUnsupported,
       kCorrupt},
      {t6.withTag(longTag(279, {60'000})), kCorrupt, kCorrupt},
      {gray.withTag(longTag(279, {60'000})), kCorrupt, kCorrupt},
      {t6.withTag(longTag(279, {0x7000'0000})), kCorrupt, kCorrupt},
      {t6.withTag(longTag(279, {0xFFFF'FFFF})), kCorrupt, kCorrupt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(fileOf({c.stored})), c.tiffFx) << &c - cases;
    EXPECT_EQ(read(fileOf({c.stored}, kQdcf3)), c.qdcf) << &c - cases;
  }
  EXPECT_EQ(read(fileOf({cut(imageOf(text, kT4))})), kCorrupt);
  // Three rows and then the end mark, for an image of 20: T4 takes that for damage, where T6 fills
  // the rest with white.
  EXPECT_EQ(read(fileOf({codedImage(text, kT4, {{encodeT4(blots(40, 3), {.rtc = true})}})})),
            kCorrupt);
}

TEST_F(Pixels, AStripFarTooShortForItsClaimTouchesNoRow) {
  ASSERT_EQ(openImage(fileOf({codedImage(Picture(800, 800, 1), kT6, {{{0xFF, 0xFF}}})})), kOk);
  const OwnedPixr raster = dirtyRaster();
  int32_t done = 0;
  ASSERT_EQ(IO_ImageReadStart(image.image, 0), kOk);
  EXPECT_EQ(IO_ImageReadStrip(image.image, {0, 800}, raster.get(), 0, &done), kCorrupt);
  // `dirtyRaster` starts out as ones, so a picture of ones shows that nothing was written. Two
  // bytes are far too few for 800 rows, and the strip is refused before the first.
  EXPECT_EQ(pictureOf(*raster), Picture(800, 800, 1, 1, 1));
}

// A file that ends inside a strip is damaged; a stream that stops working is not.
TEST_F(Pixels, AStreamThatFailsInAStripAnswersItsFailure) {
  for (const Container container : kContainers) {
    SCOPED_TRACE(static_cast<int>(container));
    ASSERT_EQ(openImage(fileOf({imageOf(noise(8, 8, 8))}, container)), kOk);
    stopStream();
    EXPECT_EQ(decode(), kSeekError);
  }
}

TEST_F(Pixels, JpegTablesGoInAfterTheApplicationSegments) {
  const ByteString strip = {0xFF, 0xD8, 0xFF, 0xE0, 0, 3, 9, 0xFF, 0xDA, 1, 0xFF, 0xD9};
  const auto storedStrip = [&](const ByteString& data, std::vector<uint32_t> tables,
                               ByteString* merged) {
    const Image stored = codedImage(Picture(8, 8, 8), kJpeg, {{data}});
    MRC_TRY(openImage(fileOf({stored.withTag({347, Tag::kUndefined, tables})})));
    IoBuffer buffer;
    MRC_TRY(IO_ImageReadStart(image.image, 0));
    MRC_TRY(IO_CompressedReadStrip(image.image, {0, 8}, &buffer));
    merged->assign(buffer.begin(), buffer.end());
    return kOk;
  };
  // The tables come wrapped in start and end markers of their own, with two stray bytes behind.
  // Only the 0xDB segment, from its 0xFF to the 8, is inserted, after the 0xE0 segment and before
  // 0xDA.
  const std::vector<uint32_t> tables = {0xFF, 0xD8, 0xFF, 0xDB, 0, 4, 7, 8, 0xFF, 0xD9, 0, 0};
  ByteString merged;
  ASSERT_EQ(storedStrip(strip, tables, &merged), kOk);
  EXPECT_EQ(merged, (ByteString{0xFF, 0xD8, 0xFF, 0xE0, 0, 3, 9, 0xFF, 0xDB, 0, 4, 7, 8, 0xFF, 0xDA,
                                1, 0xFF, 0xD9}));
  // Tables that do not begin with a start marker are passed over, and the strip stays as it is.
  ASSERT_EQ(storedStrip(strip, {1, 2, 3, 4}, &merged), kOk);
  EXPECT_EQ(merged, strip);
  ASSERT_EQ(storedStrip({}, tables, &merged), kOk);
  EXPECT_TRUE(merged.empty());

  EXPECT_EQ(storedStrip({strip.begin(), strip.end() - 2}, tables, &merged), kCorrupt);
  EXPECT_EQ(storedStrip({0xFF}, tables, &merged), kCorrupt);
  // This leaves a lone 0xFF at the end of the tables. The case below has a segment length of 1,
  // less than the 2 bytes that the length itself takes.
  EXPECT_EQ(storedStrip(strip, {tables.begin(), tables.end() - 3}, &merged), kCorrupt);
  EXPECT_EQ(storedStrip(strip, {0xFF, 0xD8, 0xFF, 0xDB, 0, 1, 0xFF, 0xD9}, &merged), kCorrupt);
}

TEST_F(Pixels, TheCallersOwnBytesDecodeAsAStripOfTheImage) {
  const Picture other = blots(40, 6, 9);
  const ByteString coded = encodeT6(other);
  for (const Container container : kContainers) {
    ASSERT_EQ(openImage(fileOf({imageOf(blots(40, 10))}, container)), kOk);
    const OwnedPixr raster = dirtyRaster();
    int32_t done = 0;
    const IoCodedStrip strip = {IoCompressionClass::kT6, IoImageType::kBitonal, 0, coded};
    // The caller states T6 for an image that is stored raw, so the coding comes from `strip`. The
    // 100 rows asked for are limited by the image: from row 4 of 10 there are 6 left, which is
    // what `done` reports.
    ASSERT_EQ(IO_Decompress(image.image, strip, raster.get(), {4, 100}, &done), kOk);
    EXPECT_EQ(done, 6);
    EXPECT_EQ(pictureOf(*raster).cropped(0, 4, 40, 6), other);
  }
}

}  // namespace
}  // namespace mrc::test
