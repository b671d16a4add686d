// The JPEG strip decoder and its API, against libjpeg used directly.
#include <cstdio>

#include "imagelib/codecs/jpeg/jpeg_readers.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/jpeg_encoder.h"

namespace mrc::test {
namespace {

using enum IpwResult;

ByteString joined(ByteString first, const ByteString& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Returns the first match, or end() if there is none. The callers use the result unchecked, so the
// marker has to be in the stream. Inserting into the stream invalidates it.
ByteString::iterator findMarker(ByteString& stream, uint8_t marker) {
  const ByteString wanted = {0xFF, marker};
  return std::search(stream.begin(), stream.end(), wanted.begin(), wanted.end());
}

// The low bits are dropped without rounding: 0x7F becomes 7.
Picture highNibbles(const Picture& gray) {
  return Picture::of(gray.width, gray.height, 4, 1,
                     [&](int x, int y, int) { return gray.at(x, y) >> 4; });
}

class JpegTest : public ImagelibTest {
 protected:
  // The fixture keeps the copy and the view of what is left, so a temporary stream can be passed.
  // Another call replaces both, so only the latest source may be in use.
  JpegSource over(const ByteString& stream) {
    held_ = stream;
    rest_ = held_;
    return jpegSourceOver(rest_);
  }

  // Decodes into a new raster of the picture's shape.
  IpwResult decodeLike(const Picture& like, const ByteString& stream, bool raw = false) {
    // The raster starts as noise, not blank, so a pixel the decoder fails to write shows up in the
    // comparison.
    raster = rasterOf(noise(like.width, like.height, like.depth, like.channels));
    std::vector<PlaneView> planes;
    // One plane per channel: the picture's shape alone decides how many planes of which depth the
    // decoder is asked for.
    for (int c = 0; c < like.channels; ++c) planes.push_back(viewOf(*raster, c));
    const JpegComponents components = raw ? JpegComponents::kAsStored : JpegComponents::kGuessed;
    const IpwResult result = iw_jpegDecodeToPlanes(state, over(stream), components, planes);
    EXPECT_TRUE(surroundIsClear(*raster));
    return result;
  }

  void expectDecodes(const ByteString& stream, const Picture& expected, bool raw = false) {
    ASSERT_EQ(decodeLike(expected, stream, raw), kOk);
    EXPECT_EQ(pictureOf(*raster), expected);
  }

  // Drops the previous raster, so that the reader has to make its own. Tests that pass
  // raster.slot() instead hand over the existing one.
  PIXR** emptySlot() {
    raster = OwnedPixr(state);
    return raster.slot();
  }

  // Neither 37 nor 35 is a multiple of 8 or 16, so the blocks at the right and bottom edges are
  // only partly used, with or without subsampling.
  const Picture color = noise(37, 35, 8, 3);
  const Picture gray = noise(37, 19, 8);
  OwnedPixr raster;

 private:
  ByteString held_;
  Bytes rest_;
};

TEST_F(JpegTest, PlanesGetExactlyLibjpegsPixels) {
  for (const Picture& picture : {color, gray, noise(1, 1, 8, 3), noise(400, 300, 8, 3)}) {
    for (const JpegOptions& options :
         {JpegOptions{}, {.subsample = false}, {.coding = JpegCoding::kScanPerComponent}}) {
      const ByteString stream = encodeJpeg(picture, options);
      expectDecodes(stream, decodeJpeg(stream));
    }
  }
  // The expected picture is 4 bits deep, which makes decodeLike ask for a 4-bit plane from the
  // same 8-bit stream.
  expectDecodes(encodeJpeg(gray), highNibbles(decodeJpeg(encodeJpeg(gray))));

  const Picture smooth = shading(40, 20, 3);
  ASSERT_EQ(decodeLike(smooth, encodeJpeg(smooth, {100, false, true}), true), kOk);
  // This case is compared with the drawn picture and not with libjpeg's output, so it needs a
  // tolerance for the lossy coding.
  EXPECT_LE(maxDifference(pictureOf(*raster), smooth), 2);
}

TEST_F(JpegTest, TablesAndLongCommentsMayPrecedeTheImage) {
  AbbreviatedJpeg parts = encodeAbbreviatedJpeg(color);
  // The length field 0xFFFF is the largest possible and counts its own two bytes, which leaves
  // 0xFFFF - 2 bytes of text. The comment goes in after the two bytes of the start marker, which
  // must stay first.
  const ByteString comment = joined({0xFF, JPEG_COM, 0xFF, 0xFF}, ByteString(0xFFFF - 2));
  parts.tables.insert(parts.tables.begin() + 2, comment.begin(), comment.end());
  expectDecodes(joined(parts.tables, parts.image), decodeJpeg(encodeJpeg(color)));
  // Each half alone fails: one has no image, the other refers to tables it does not contain.
  EXPECT_NE(decodeLike(color, parts.tables), kOk);
  EXPECT_NE(decodeLike(color, parts.image), kOk);
}

TEST_F(JpegTest, TheImageMayBeSomewhatLargerThanThePlanesButNotLower) {
  const ByteString stream = encodeJpeg(noise(64, 40, 8, 3));
  // 64 columns are accepted for a plane of 33 but refused below for one of 32, half the width. The
  // height has no such bound here, as 40 rows go into 17, but a 41st row that the image lacks is
  // an error.
  expectDecodes(stream, decodeJpeg(stream).cropped(0, 0, 33, 17));
  EXPECT_EQ(decodeLike(Picture(32, 40, 8, 3), stream), kInvalidParameter);
  EXPECT_EQ(decodeLike(Picture(64, 41, 8, 3), stream), kInvalidParameter);
  EXPECT_EQ(decodeLike(Picture(64, 40, 8, 1), stream), kInvalidParameter);
  EXPECT_EQ(decodeLike(Picture(64, 40, 1), stream), kNotImplemented);
}

TEST_F(JpegTest, ColumnsThatTheImageLacksAreZero) {
  const ByteString stream = encodeJpeg(gray);
  const Picture image = decodeJpeg(stream);
  // Columns 37 to 49 have no source. Since the raster held noise, the zeros must have been written
  // by the decoder.
  const Picture padded = Picture::of(
      50, 19, 8, 1, [&](int x, int y, int) { return image.contains(x, y) ? image.at(x, y) : 0; });
  expectDecodes(stream, padded);
  expectDecodes(stream, highNibbles(padded));
}

TEST_F(JpegTest, ATruncatedImageSucceedsWithTheRowsItHas) {
  ByteString stream = encodeJpeg(gray);
  const Picture whole = decodeJpeg(stream);
  stream.resize(stream.size() - 100);
  ASSERT_EQ(decodeLike(gray, stream), kOk);
  // Only the first row of blocks is compared. What the later rows hold depends on where the cut
  // fell.
  EXPECT_EQ(pictureOf(*raster).cropped(0, 0, 37, 8), whole.cropped(0, 0, 37, 8));
}

TEST_F(JpegTest, WhatCannotBeDecodedGetsItsCode) {
  const std::pair<ByteString, IpwResult> cases[] = {
      {{}, kJdxEmptyInput},
      {encodeJpeg(color, {.coding = JpegCoding::kProgressive}), kNotImplemented},
      {encodeJpeg(color, {.coding = JpegCoding::kArithmetic}), kNotImplemented},
      {encodeJpeg(noise(8, 8, 8, 4)), kInvalidParameter},
      {encodeJpeg(Picture(32769, 1, 8)), kInvalidParameter},
  };
  for (const auto& [stream, code] : cases) {
    EXPECT_EQ(iw_jpegReadGray8(state, over(stream), emptySlot()), code);
    EXPECT_NE(reports.back().find("iw_djpeg"), std::string::npos);
  }
  // The source's own error code has to come back unchanged, not as a general decode error.
  const auto failing = [](IPWState*, void*, MutableBytes, size_t*) { return kReadError; };
  EXPECT_EQ(iw_jpegDecodeGray8(state, {failing}, emptySlot()), kReadError);
  EXPECT_EQ(iw_jpegReadColor(state, over(encodeJpeg(gray)), emptySlot()), kInvalidParameter);
  EXPECT_EQ(iw_jpegReadColorSmoothed(state, over(encodeJpeg(color)), true, emptySlot()),
            kNotImplemented);
}

TEST_F(JpegTest, RepeatedScansAreRefused) {
  constexpr uint8_t kStartOfScan = 0xDA;
  ByteString stream = encodeJpeg(color, {.coding = JpegCoding::kScanPerComponent});
  // Runs from the first scan header up to the two-byte end marker. It must be a copy, because the
  // insertion below changes the stream it was taken from. Each component's scan then occurs twice.
  const ByteString scans(findMarker(stream, kStartOfScan), stream.end() - 2);
  stream.insert(stream.end() - 2, scans.begin(), scans.end());
  EXPECT_NE(decodeLike(color, stream), kOk);
}

TEST_F(JpegTest, SeveralScansMustHaveBytesForTheSizeTheyClaim) {
  constexpr uint8_t kStartOfFrame = 0xC0;
  // Counted from the 0xFF of the marker: two marker bytes, two of length and one of precision come
  // before the high byte of the height.
  constexpr int kHeightOffset = 5;
  const JpegOptions options = {.subsample = false, .coding = JpegCoding::kScanPerComponent};
  const Picture top(8192, 8, 8, 3);
  ByteString stream = encodeJpeg(top, options);
  // The height goes from 0x0008 to 0x4008. An image in several scans needs its coefficients
  // buffered for the full claimed size, so a few bytes could otherwise demand a lot of memory.
  findMarker(stream, kStartOfFrame)[kHeightOffset] = 0x40;  // 16384 more rows.
  EXPECT_EQ(decodeLike(top, stream), kDecodeError);

  stream = encodeJpeg(color, options);
  // Half of the data is still in proportion to the size, so this counts as ordinary truncation and
  // succeeds.
  stream.resize(stream.size() / 2);
  EXPECT_EQ(decodeLike(color, stream), kOk);
  // A flat image has few bytes for its size, but enough.
  EXPECT_EQ(decodeLike(Picture(2048, 1, 8, 3), encodeJpeg(Picture(2048, 1024, 8, 3), options)),
            kOk);
}

TEST_F(JpegTest, RefusedAllocationsLeakNothing) {
  // The first allocation is the error block, without which no message can be kept, so its failure
  // has a code of its own. Later failures are reported as kOutOfMemory.
  for (const auto& [successes, code] :
       {std::pair{0, kJdxNoErrorBlock}, {1, kOutOfMemory}, {2, kOutOfMemory}}) {
    IwJpegState jpeg;
    JpegShape shape;
    memory.failAfter(successes);
    EXPECT_EQ(iw_jpegStartDecode(state, jpeg, over(encodeJpeg(gray)), {}, &shape), code);
  }
}

TEST_F(JpegTest, AFailureLeavesItsTextAndADestroyedDecompressor) {
  JdxDecompressor jdx;
  EXPECT_NE(iw_jpegOpen(state, jdx, over({1, 2, 3})), kOk);
  EXPECT_STREQ(iw_jpegGetMessageBuffer(jdx), "Not a JPEG file: starts with 0x01 0x02");
  // The failed open has already destroyed the decompressor, but the error block with the text
  // outlives it until it is freed separately.
  EXPECT_EQ(jdx_finish_decompress(jdx), kJdxDestroyed);
  jdx_free_error_mgr(jdx);
  EXPECT_EQ(iw_jpegGetMessageBuffer(jdx), nullptr);
}

TEST_F(JpegTest, MessageNumbersAreNeverTakenForReaderCodes) {
  // The handler captures nothing, so the number to raise reaches it through a static.
  static int number;
  const AppHandlers handlers = {[](j_decompress_ptr info) -> boolean {
    info->err->msg_code = number;
    // error_exit does not return, so the return after it only satisfies the signature.
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    return FALSE;
  }};
  // Of these numbers only 50 comes back as a result code of its own. The smaller ones are turned
  // into kDecodeError.
  for (const int raised : {1, 6, 23, 50}) {
    number = raised;
    JdxDecompressor jdx;
    EXPECT_EQ(jdx_create_decompress(state, jdx, over(encodeJpeg(gray)), &handlers),
              raised == 50 ? IpwResult{raised} : kDecodeError);
  }
}

TEST_F(JpegTest, OperationsKeepToTheirStates) {
  JdxDecompressor jdx;
  int32_t value = 0;
  ASSERT_EQ(iw_jpegOpen(state, jdx, over(encodeJpeg(noise(9, 1, 8)))), kOk);
  // The rows per read are available only after the start, while the width may be asked for only
  // before it.
  EXPECT_EQ(jdx_get_rows_per_read(jdx, &value), kJdxBadState);
  EXPECT_STREQ(jdx_get_message_buffer(jdx), "Improper call to JPEG library in state 202");
  ASSERT_EQ(jdx_start_decompress(jdx), kOk);
  EXPECT_EQ(iw_jpegGetWidth(state, jdx, &value), kJdxBadState);

  uint8_t samples[9];
  uint8_t* row = samples;
  EXPECT_EQ(jdx_read_rows(jdx, {&row, 1}), kOk);
  // The image has a single row, so a second read is refused, yet the decompressor can still be
  // finished normally.
  EXPECT_EQ(jdx_read_rows(jdx, {&row, 1}), kInvalidParameter);
  EXPECT_EQ(jdx_finish_decompress(jdx), kOk);
}

TEST_F(JpegTest, ScalesAreRoundedUpAndOnlyFullSizeIsRead) {
  raster = rasterOf(gray);
  const PlaneView plane = viewOf(*raster);
  // The scale goes up to the next of 1/8, 1/4, 1/2 and 1, and the width is rounded up as well: 0.3
  // becomes 1/2 and 37 / 2 gives 19, while 0.01 becomes 1/8 and gives 5. Anything above 1 stays at
  // full size.
  for (const auto& [scale, width] : {std::pair{2.0, 37}, {0.3, 19}, {0.25, 10}, {0.01, 5}}) {
    IwJpegState jpeg;
    JpegShape shape;
    ASSERT_EQ(iw_jpegStartDecode(state, jpeg, over(encodeJpeg(gray)), {.scale = scale}, &shape),
              kOk);
    EXPECT_EQ(shape.size.width, width);
    EXPECT_EQ(iw_jpegDecodeStrip(state, jpeg, {&plane, 1}), scale > 1 ? kOk : kNotImplemented);
    // The strip buffers are already there by now, and the allocator refuses a slot that is not
    // null.
    EXPECT_EQ(iw_jpegAllocStripBuffers(state, jpeg, &jpeg.strip), kExpectedNull);
  }
}

TEST_F(JpegTest, TheByteModesDeliverInPixelOrder) {
  const ByteString stream = encodeJpeg(noise(3, 1, 8, 3));
  const ByteString rgb = decodeJpeg(stream).samples;
  const ByteString ycc = decodeJpeg(stream, true).samples;
  // Two pixels share a byte, the first in the high half. With three pixels the last low half is
  // unused, and passing 0x55 as its neighbour expects it to keep its old value.
  const auto nibbles = [](int high, int low) -> uint8_t { return (high & 0xF0) | low >> 4; };
  const std::pair<JpegMode, ByteString> cases[] = {
      {JpegMode::kAsDecoded, rgb},
      {JpegMode::kColorBytes,
       {rgb[0], rgb[3], rgb[6], rgb[1], rgb[4], rgb[7], rgb[2], rgb[5], rgb[8]}},
      {JpegMode::kGrayBytes, {ycc[0], ycc[3], ycc[6]}},
      {JpegMode::kGray4Bytes, {nibbles(ycc[0], ycc[3]), nibbles(ycc[6], 0x55)}},
  };
  for (auto [mode, expected] : cases) {
    // The tenth byte lies beyond the largest output of nine, and the gray modes write even less,
    // so the filler reveals any byte written too far.
    ByteString out(10, 0x55);
    // The planes are three bytes apart in one buffer, so planar output appears as the reds, then
    // the greens, then the blues.
    const PlaneView planes[] = {{&out[0], 0, 3, 1}, {&out[3], 0, 3, 1}, {&out[6], 0, 3, 1}};
    IwJpegState jpeg;
    JpegShape shape;
    ASSERT_EQ(iw_jpegStartDecode(state, jpeg, over(stream), {mode}, &shape), kOk);
    ASSERT_EQ(iw_jpegDecodeStrip(state, jpeg, planes), kOk);
    expected.resize(out.size(), 0x55);
    EXPECT_EQ(out, expected);
  }
}

TEST_F(JpegTest, TheImageReadersMakeOrCheckTheirRaster) {
  ByteString stream = encodeJpeg(color, {.dpi = 150});
  std::FILE* file = fmemopen(stream.data(), stream.size(), "rb");
  ASSERT_EQ(iw_jpegReadFileColor(state, file, emptySlot()), kOk);
  // The file reads directly from the stream's memory, so it is closed before the stream is
  // assigned again.
  std::fclose(file);
  EXPECT_EQ(pictureOf(*raster), decodeJpeg(stream));
  EXPECT_EQ(shapeOf(*raster).resolution, Resolution::fromDpi(150, 150));
  // The slot still holds the three-channel raster, which the gray reader refuses rather than
  // replaces.
  EXPECT_EQ(iw_jpegReadGray8(state, over(stream), raster.slot()), kPixrChannels);
  EXPECT_EQ(iw_jpegReadFileGray8(state, nullptr, emptySlot()), kNullPointer);

  stream = encodeJpeg(gray);
  ASSERT_EQ(iw_jpegReadGray4(state, over(stream), emptySlot()), kOk);
  EXPECT_EQ(pictureOf(*raster), highNibbles(decodeJpeg(stream)));
  raster = rasterOf(Picture(10, 10, 8));
  // This colour reader accepts a gray stream and an existing gray raster. It also crops 37 columns
  // to 10, more than iw_jpegDecodeToPlanes allows.
  ASSERT_EQ(iw_jpegReadColorBuffered(state, over(stream), raster.slot()), kOk);
  EXPECT_EQ(pictureOf(*raster), decodeJpeg(stream).cropped(0, 0, 10, 10));
}

TEST_F(JpegTest, TheRowReadersGivePaddedBlueGreenRedRows) {
  std::vector<ByteString> rows;
  const auto take = [](void* user, Bytes row) {
    // The row is copied during the call, so nothing relies on the reader's buffer afterwards.
    static_cast<decltype(rows)*>(user)->emplace_back(row.begin(), row.end());
    return kOk;
  };
  const ByteString stream = encodeJpeg(color);
  JpegRowFormat format;
  EXPECT_EQ(iw_jpegReadGrayRows(state, over(stream), {take, &rows}, &format), kInvalidParameter);
  ASSERT_EQ(iw_jpegReadColorRows(state, over(stream), {take, &rows}, &format), kOk);
  EXPECT_EQ(format.size, (Size{37, 35}));
  // Exactly 35 rows also shows that the refused gray call delivered none.
  ASSERT_EQ(rows.size(), 35u);
  // 3 * 37 = 111 bytes, padded to a multiple of four.
  EXPECT_EQ(rows[0].size(), 112u);
  // 2 - c reverses the channels: red, c = 0, is the third byte of each pixel.
  EXPECT_EQ(Picture::of(37, 35, 8, 3, [&](int x, int y, int c) { return rows[y][3 * x + 2 - c]; }),
            decodeJpeg(stream));
}

}  // namespace
}  // namespace mrc::test
