// Between raster lines and the outside world: PC bitmaps, 24-bit pixels and bare buffers.
#include "imagelib/core/framing.h"
#include "imagelib/core/pcconv.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using ConversionTest = ImagelibTest;

// Bottom-up, blue first, each row padded with `padding` to whole words.
ByteString pcBitmap(const Picture& picture, uint8_t padding) {
  // Padding the whole bitmap after each row works because the earlier rows already end on a word.
  // A row of five colour pixels takes 15 bytes and gets one byte of padding.
  ByteString bitmap;
  for (int y = picture.height - 1; y >= 0; --y) {
    const ByteString row =
        Picture::of(picture.width, 1, picture.depth, picture.channels, [&](int x, int, int c) {
          return picture.at(x, y, picture.channels - 1 - c);
        }).packed();
    bitmap.insert(bitmap.end(), row.begin(), row.end());
    bitmap.resize(roundUp(std::ssize(bitmap), kWordBytes), padding);
  }
  return bitmap;
}

TEST_F(ConversionTest, OneChannelBandsGoOutAndComeBack) {
  for (const int depth : {1, 4, 8}) {
    for (const int width : {1, 33, 275}) {
      const Picture picture = noise(width, 5, depth), band = picture.cropped(0, 1, width, 3);
      ByteString expected = pcBitmap(band, 0), actual(expected.size());
      ASSERT_EQ(w_pixrToPC(state, rasterOf(picture).get(), false, 1, 3, actual.data()), kOk);
      EXPECT_EQ(actual, expected);

      const OwnedPixr back = blank({width, 3, depth});
      // With a count of 0 the whole raster is converted and the first row, here 99, plays no part.
      // The flag that was false on the way out is true here, so the picture comes back inverted.
      ASSERT_EQ(w_pcToPixr(state, actual.data(), true, 99, 0, back.get()), kOk);
      EXPECT_EQ(pictureOf(*back), band.inverted());
      EXPECT_TRUE(surroundIsClear(*back));
    }
  }
}

TEST_F(ConversionTest, ColorBandsGoOutAsBlueGreenRedAndComeBack) {
  for (const int width : {1, 5, 16, 53}) {
    const Picture picture = noise(width, 3, 8, 3);
    // Both buffers start as 0xEE, so the comparison also shows that the colour conversion leaves
    // the padding bytes untouched.
    ByteString expected = pcBitmap(picture, 0xEE), actual(expected.size(), 0xEE);
    ASSERT_EQ(w_colorPixrToPC(state, rasterOf(picture).get(), 0, 0, actual.data()), kOk);
    EXPECT_EQ(actual, expected);

    const OwnedPixr back = rasterOf(Picture(width, 3, 8, 3));
    ASSERT_EQ(w_pcToColorPixr(state, actual.data(), 0, 3, back.get()), kOk);
    EXPECT_EQ(pictureOf(*back), picture);
    EXPECT_TRUE(surroundIsClear(*back));
  }
}

TEST_F(ConversionTest, BandsOutsideTheRasterAndMissingPointersAreRefused) {
  const OwnedPixr gray = blank({4, 4, 8}), color = rasterOf(Picture(4, 4, 8, 3));
  // One byte is enough, as the calls must refuse before they touch a pixel. Rows 2 to 4 do not fit
  // into four, and 1 + INT32_MAX does not even fit into an int.
  uint8_t pc[1];
  EXPECT_EQ(w_pixrToPC(state, gray.get(), false, 2, 3, pc), kOutOfBounds);
  EXPECT_EQ(w_pcToPixr(state, pc, false, -1, 1, gray.get()), kOutOfBounds);
  EXPECT_EQ(w_colorPixrToPC(state, color.get(), 1, INT32_MAX, pc), kOutOfBounds);
  EXPECT_EQ(w_pcToColorPixr(state, nullptr, 0, 1, color.get()), kNullPointer);
  ChannelConverter channels = nullptr;
  EXPECT_EQ(w_getPCLineConverter(state, false, LineDirection::kOther, false, nullptr, &channels),
            kInvalidParameter);
}

TEST_F(ConversionTest, ABareBufferIsFramedAndUnframedInPlace) {
  // Lines follow each other without padding. With width 13 they start at 0, 13, 26 and 39, which
  // are the offsets 0, 1, 2 and 3 within a word.
  for (const int width : {8, 13, 14}) {  // Lines that start at every offset within a word.
    const Picture picture = noise(width, 6, 8);
    const OwnedPixr pixr = blank({width, 6, 8});
    uint8_t* buffer = (*pixr).dataBuffer;
    // The first pixel belongs in the top byte of a 32-bit word, which is byte 3 in memory, so i ^
    // 3 swaps the order within each word.
    for (size_t i = 0; i < picture.samples.size(); ++i) buffer[i ^ 3] = picture.samples[i];

    auto* words = reinterpret_cast<uint32_t*>(buffer);
    // The raster's own buffer is used because it has room for the frame. Each line moves to where
    // `pixr` expects it, so the picture can then be read through `pixr`.
    ASSERT_EQ(i_frameBufferInPlace(*state, words, {width, 6}, 8, width), kOk);
    EXPECT_EQ(pictureOf(*pixr), picture);
    EXPECT_TRUE(surroundIsClear(*pixr));

    i_unframeBufferInPlace(viewOf(*pixr), width);
    for (size_t i = 0; i < picture.samples.size(); ++i)
      ASSERT_EQ(buffer[i ^ 3], picture.samples[i]);
  }
}

}  // namespace
}  // namespace mrc::test
