// Decoding items: polarity, masks, layers of several images, and what cannot be decoded.
#include <algorithm>

#include "base/bytes.h"
#include "tests/Mrc/reader/fixture.h"
#include "tests/support/jpeg_encoder.h"

namespace mrc::test {
namespace {

// Builds small files in memory, often with tags changed or data cut, and checks the pixels that
// the reader decodes from them or the code it answers. An Image made by imageOf or codedImage gets
// its tags altered, fileOf or Document::write turns it into bytes, and helpers patch those bytes
// in place where needed. The result goes through renderPage, or into the shared reader by load, or
// by select where single DecodeLayerItem calls are under test. Some tests load two files into one
// reader on purpose, to see whether the first shows through in the second.
constexpr uint16_t kCompressionTag = 259;
constexpr uint16_t kPhotometricTag = 262;
constexpr uint16_t kStripOffsetsTag = 273;
constexpr uint16_t kRowsPerStripTag = 278;
constexpr uint16_t kStripByteCountsTag = 279;
constexpr uint16_t kTileWidthTag = 322;
constexpr uint16_t kTileLengthTag = 323;
constexpr uint16_t kTileOffsetsTag = 324;
constexpr uint16_t kTileByteCountsTag = 325;
constexpr uint16_t kStripRowCountsTag = 559;

using DecodeTest = ReaderTest;

// Where a little-endian file holds `bytes`.
ByteString::iterator find(ByteString& file, const ByteString& bytes) {
  // The first match counts, so callers search for eight bytes at a time; a tag number alone could
  // turn up elsewhere in the file.
  const auto at = std::search(file.begin(), file.end(), bytes.begin(), bytes.end());
  EXPECT_NE(at, file.end());
  return at;
}

// Eight bytes as they lie in a directory, for find. For a TIFF entry the first four are the tag in
// the low half and the type in the high half, and the next four are the count.
ByteString fieldsOf(uint32_t first, uint32_t second) {
  ByteString fields(8);
  store(&fields[0], first);
  store(&fields[4], second);
  return fields;
}

// The image's strips, whose long offsets and counts are retagged as those of tiles.
ByteString asTiles(ByteString file, uint32_t strips) {
  for (const auto& [strip, tile] :
       {std::pair{kStripOffsetsTag, kTileOffsetsTag}, {kStripByteCountsTag, kTileByteCountsTag}}) {
    // The tile tag has 16 bits, so only the tag number is overwritten, and the entry keeps its
    // type, count and value.
    store(&*find(file, fieldsOf(strip | Tag::kLong << 16, strips)), tile);
  }
  return file;
}

// With the directory's extent of the item that holds `data` running past the file's end.
ByteString withItemPastTheEnd(ByteString file, const ByteString& data) {
  // The item starts with its header, 5 bytes before the data, and its length counts both: 8 bytes
  // of data make 13.
  constexpr uint32_t kHeaderBytes = 5;
  const auto item = static_cast<uint32_t>(find(file, data) - file.begin() - kHeaderBytes);
  // The directory holds length, then offset, and the length comes first in the match, so it is the
  // one replaced. This works while the file is shorter than 60,000 bytes.
  store(&*find(file, fieldsOf(kHeaderBytes + data.size(), item)), uint32_t{60'000});
  return file;
}

TEST_F(DecodeTest, TiffGrayShowsAsItsPhotometricTagSays) {
  for (const auto& [depth, format] : {std::pair{4, kFormatGray4}, {8, kFormatGray8}}) {
    // At 4 bits a row of 21 pixels ends in the middle of a byte, and strips of 4 rows leave 2 rows
    // for the last one.
    const Picture gray = noise(21, 10, depth);
    const Image blackIsZero = imageOf(gray, Coding::kRaw, 4);
    const Image whiteIsZero = blackIsZero.withTag({kPhotometricTag, Tag::kShort, {0}});
    EXPECT_EQ(renderPage(fileOf({blackIsZero}), {format}).picture, gray);
    EXPECT_EQ(renderPage(fileOf({whiteIsZero}), {format}).picture, gray.inverted());
    // Photometric 6 is YCbCr. With a single channel only luminance is there, and it shows as gray
    // does where black is zero.
    const Image luminance = blackIsZero.withTag({kPhotometricTag, Tag::kShort, {6}});
    EXPECT_EQ(renderPage(fileOf({luminance}), {format}).picture, gray);
  }
}

// The inversion depends on the depth: 4-bit gray comes back unchanged, 8-bit gray inverted, though
// neither image has had a tag altered.
TEST_F(DecodeTest, QdcfGrayIsInvertedAtEightBitsOnly) {
  const Picture gray4 = noise(21, 10, 4);
  const Picture gray8 = noise(21, 10, 8);
  EXPECT_EQ(renderPage(fileOf({imageOf(gray4)}, Container::kQdcf3), {kFormatGray4}).picture, gray4);
  EXPECT_EQ(renderPage(fileOf({imageOf(gray8)}, Container::kQdcf3), {kFormatGray8}).picture,
            gray8.inverted());
}

TEST_F(DecodeTest, StripsOfUnevenHeightDecode) {
  // Strips of 7 and 83 rows make up the 90. RowsPerStrip can state only one height, so it is taken
  // out and the heights are listed one by one.
  const std::vector<Strip> strips = {{page.mask.cropped(0, 0, 45, 7).packed()},
                                     {page.mask.cropped(0, 7, 45, 83).packed()}};
  const Image image = codedImage(page.mask, Coding::kRaw, strips)
                          .withoutTag(kRowsPerStripTag)
                          .withTag({kStripRowCountsTag, Tag::kLong, {7, 83}});
  EXPECT_EQ(renderPage(fileOf({image}), {kFormatBitonal}).picture, page.mask);
}

// QDCF takes TileLength only where RowsPerStrip is 0.
TEST_F(DecodeTest, QdcfTilesAreRowsPerStripHighOrElseTileLength) {
  const Picture bits = noise(16, 8, 1);
  // The tile is as wide as the image, so that T.6 strips of 4 rows can pass for tiles once they
  // are retagged. The second case adds a TileLength of 8, which has to lose against RowsPerStrip;
  // taken as the height it would make the first tile the whole image.
  const Image tiles = imageOf(bits, Coding::kT6, 4).withTag({kTileWidthTag, Tag::kLong, {16}});
  const Image cases[] = {
      tiles,
      tiles.withTag({kTileLengthTag, Tag::kLong, {8}}),
      tiles.withoutTag(kRowsPerStripTag).withTag({kTileLengthTag, Tag::kLong, {4}}),
  };
  for (const Image& image : cases) {
    SCOPED_TRACE(&image - cases);
    // Eight rows in tiles of 4 make the count of 2 that asTiles looks for.
    const ByteString file = asTiles(fileOf({image}, Container::kQdcf3), 2);
    EXPECT_EQ(renderPage(file, {kFormatBitonal}).picture, bits);
  }
}

TEST_F(DecodeTest, ASharedItemPastTheFilesEndIsDamageAsAStripIs) {
  // The written file must not hold these eight bytes anywhere before the item, or the wrong place
  // would be patched.
  const ByteString data(8, 0xA0);
  for (const auto& [container, coding] :
       {std::pair{Container::kTiffFx, Coding::kJbig2}, {Container::kQdcf3, Coding::kToken}}) {
    SCOPED_TRACE(static_cast<int>(coding));
    Document document = documentOf({codedImage(page.mask, coding, {{{1, 2, 3}, {0}}})});
    document.container = container;
    document.sharedData = {data};
    EXPECT_EQ(reader.load(withItemPastTheEnd(document.write(), data)), kBadFileFormat);
  }
  expectStillUsable();
}

TEST_F(DecodeTest, AMaskOfSeveralImagesIsRenderedFromTheWholeLayer) {
  const Picture patch = noise(20, 30, 1, 1, 5);
  // The expected layer is either image's black, with the patch moved to (9, 50): pixel (10, 52) is
  // black if the mask has it or the patch has its own (1, 2).
  const Picture both = Picture::of(45, 90, 1, 1, [&](int x, int y, int) {
    return page.mask.at(x, y) | (patch.contains(x - 9, y - 50) && patch.at(x - 9, y - 50));
  });
  for (const Container container : kLayeredContainers) {
    select(
        fileOf({imageOf(page.mask), imageOf(patch).inLayer(kMaskLayer, 300, {9, 50})}, container));
    EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, 0), kOk);
    EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, 1), kOk);
    // Each image decodes on its own, but the two calls do not add up to the layer. Only
    // kWholeLayer makes a mask that can be rendered.
    EXPECT_EQ(reader.render({kFormatBitonal}).result, kInternalError);
    EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, kWholeLayer), kOk);
    EXPECT_EQ(reader.render({kFormatBitonal}).picture, both);
  }
}

TEST_F(DecodeTest, AnItemShowsThroughItsMaskAndWithoutOneThatIsBroken) {
  const auto shown = [&](const Image& mask) {
    const Image item = imageOf(page.foreground).inLayer(kItemLayer).withMask(mask);
    // The page's own mask is blank, so the item and its mask alone decide what covers the
    // background.
    const Image blank = imageOf(Picture(45, 90, 1));
    const Image background = imageOf(page.background).inLayer(kBackground);
    EXPECT_EQ(reader.load(fileOf({blank, background, item}, Container::kQdcf3)), kOk);
    EXPECT_EQ(reader.decodeAll(), kOk);  // The second time too.
    return reader.render().picture;
  };
  EXPECT_EQ(shown(imageOf(page.mask)), page.composed());
  // A mask one column too narrow, or one with too little data, is dropped without an error, and
  // the item then covers the whole page.
  EXPECT_EQ(shown(imageOf(noise(44, 90, 1))), page.foreground);
  EXPECT_EQ(shown(codedImage(page.mask, Coding::kRaw, {{{1, 2, 3}}})), page.foreground);
}

// A JPEG's planes are not cleared before it is decoded, and a reader gives a page the planes of the
// one before when they are alike in size.
TEST_F(DecodeTest, AJpegPageShowsNothingOfThePageBeforeIt) {
  constexpr int kWidth = 301;  // So that each row ends inside a word.
  constexpr int kHeight = 250;
  const ByteString before = fileOf({imageOf(noise(kWidth, kHeight, 8, 3), Coding::kJpeg)});
  const Picture picture = shading(kWidth, kHeight, 3);
  for (const int rowsPerStrip : {0, 16}) {
    SCOPED_TRACE(rowsPerStrip);
    const Image later = imageOf(picture, Coding::kJpeg, rowsPerStrip);
    // JPEG loses detail, so the expectation comes from decoding each strip separately, not from
    // the source picture. The rows are appended to a picture of height 0, whose height is set once
    // they are all there.
    Picture expected(kWidth, 0, 8, 3);
    for (const Strip& strip : later.strips) {
      const ByteString rows = decodeJpeg(strip.data).samples;
      expected.samples.insert(expected.samples.end(), rows.begin(), rows.end());
    }
    expected.height = kHeight;

    // Noise comes first and smooth shading second, in one reader and at one size, so that samples
    // left over would stand out.
    ASSERT_EQ(reader.load(before), kOk);
    ASSERT_EQ(reader.load(fileOf({later})), kOk);
    EXPECT_EQ(reader.render().picture, expected);
  }
}

// Strips that do not quite match their image leave the same pixels in planes that come dirty as in
// planes that come fresh.
TEST_F(DecodeTest, AnOddJpegShowsNothingOfThePageBeforeIt) {
  constexpr Size kSize = {301, 250};
  const auto jpegOf = [](const Picture& picture) { return encodeJpeg(picture); };
  const ByteString whole = jpegOf(noise(kSize.width, kSize.height, 8, 3, 4));
  const Image cases[] = {
      // Cut short, narrower, taller, and strips whose last one stops early.
      codedImage(noise(kSize.width, kSize.height, 8, 3), Coding::kJpeg,
                 {{ByteString(whole.begin(), whole.begin() + std::ssize(whole) / 3)}}),
      codedImage(noise(kSize.width, kSize.height, 8, 3), Coding::kJpeg,
                 {{jpegOf(noise(200, kSize.height, 8, 3, 5))}}),
      codedImage(noise(kSize.width, kSize.height, 8, 3), Coding::kJpeg,
                 {{jpegOf(noise(kSize.width, 300, 8, 3, 6))}}),
      codedImage(noise(kSize.width, kSize.height, 8), Coding::kJpeg,
                 {{jpegOf(noise(kSize.width, 128, 8, 1, 7))}, {jpegOf(noise(190, 122, 8, 1, 8))}},
                 128),
  };
  // Whatever showed through would differ between the two pages before.
  for (const Image& odd : cases) {
    SCOPED_TRACE(&odd - cases);
    const ByteString file = fileOf({odd});
    std::vector<Picture> shown;
    for (const int seed : {9, 10}) {
      // The page before has the same size and number of channels, which is what makes the reader
      // hand its planes on.
      const Picture before = noise(kSize.width, kSize.height, 8, odd.channels, seed);
      ASSERT_EQ(reader.load(fileOf({imageOf(before, Coding::kJpeg)})), kOk);
      ASSERT_EQ(reader.load(file), kOk);
      shown.push_back(reader.render().picture);
    }
    EXPECT_EQ(shown[0], shown[1]);
    // This render goes without a noise page before it and covers planes that come fresh.
    EXPECT_EQ(renderPage(file).picture, shown[0]);
  }
}

TEST_F(DecodeTest, WhatCannotBeDecodedAnswersItsCodeAndLeavesNoImage) {
  const Image gray = imageOf(noise(8, 8, 8));
  // Two billion squared is 4 × 10^18 pixels, far beyond 32 bits. The size must be refused, not
  // wrapped to something small.
  Image huge = gray;
  huge.width = huge.height = 2'000'000'000;
  Image tall = gray;
  tall.yDpi = 32768;

  const struct {
    const char* name;
    Image image;
    QK_RESULT expected;
  } cases[] = {
      {"4-bit colour", imageOf(noise(8, 8, 4, 3)), kNoSupport},
      {"four samples", imageOf(noise(8, 8, 8, 4)), kNoSupport},
      {"LZW and no codec", gray.withTag({kCompressionTag, Tag::kShort, {5}}), kNoSupport},
      {"short strip", codedImage(noise(8, 8, 8), Coding::kRaw, {{{1, 2, 3}}}), kBadFileFormat},
      {"strip past the file's end", gray.withTag({kStripByteCountsTag, Tag::kLong, {60'000}}),
       kBadFileFormat},
      {"x resolution", gray.inLayer(0, 65536), kInternalError},
      {"y resolution", tall, kInternalError},
      {"size", huge, kOutOfMemory},
  };
  for (const auto& [name, image, expected] : cases) {
    SCOPED_TRACE(name);
    // The page is only selected, not decoded, so that the codes below come from DecodeLayerItem
    // itself.
    select(fileOf({image}));
    EXPECT_EQ(reader->DecodeLayerItem(kLayerBackground, 0), expected);
    // The read was ended, so another try gets as far.
    EXPECT_EQ(reader->DecodeLayerItem(kLayerBackground, 0), expected);
    // Nothing of the failed decoding may be left to render.
    EXPECT_EQ(reader->StartRender(32), kInternalError);
  }
  // 32767 is still accepted as a resolution; the cases above are 32768 and 65536, the latter being
  // 0 if cut to 16 bits.
  EXPECT_EQ(reader.load(fileOf({gray.inLayer(0, 32767)})), kOk);
  expectStillUsable();
}

TEST_F(DecodeTest, AnItemThatThePageLacksIsAnError) {
  select(page.document().write());
  EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, 1), kInternalError);
  EXPECT_EQ(reader->DecodeLayerItem(3, 0), kInternalError);
  // kWholeLayer stands for the items of a layer, not for the layers. For a layer of one image it
  // is as good as index 0.
  EXPECT_EQ(reader->DecodeLayerItem(kWholeLayer, kWholeLayer), kInternalError);
  EXPECT_EQ(reader->DecodeLayerItem(kLayerForeground, kWholeLayer), kOk);
}

}  // namespace
}  // namespace mrc::test
