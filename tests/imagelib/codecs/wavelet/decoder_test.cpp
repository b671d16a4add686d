// Whole wavelet streams: assembled by hand, and from the encoder.
#include "imagelib/codecs/wavelet/wavelet_decoder.h"
#include "tests/imagelib/codecs/wavelet/source.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/bit_writer.h"
#include "tests/support/wavelet_encoder.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// Offsets in a band's header, for component 0 and level 0.
constexpr int kLevels = 2;
// Here the header has one-byte fields for the components. Widths and heights take two bytes, with
// the low bytes of all 15 sizes first and the high bytes after them.
constexpr int kFinestLevel = 5;
constexpr int kWidth = 8;
constexpr int kHeight = 38;
constexpr int kDcOffset = 68;
constexpr int kFirstStep = 74;
constexpr int kNextComponent = 5;  // Among the widths and heights.

ByteString operator+(ByteString a, const ByteString& b) {
  for (const uint8_t byte : b) a.push_back(byte);
  return a;
}

ByteString streamHeader(uint8_t width, uint8_t height, uint8_t components, uint8_t bands) {
  // The sizes are 16-bit numbers with the low byte first; as the arguments are single bytes, the
  // high ones are 0.
  return {1, 0, width, 0, height, 0, components, bands};
}

// One level without passes, whose DC offsets alone give each component its value.
ByteString bandHeader(Size size, const std::vector<int>& values) {
  // All that is not set stays 0: there are no steps, and so no refinement.
  ByteString header(80);
  header[0] = values.size();
  for (size_t c = 0; c < values.size(); ++c) {
    header[kLevels + c] = 1;
    // The second and third components have half the size, rounded up: a band of 7 x 5 has chroma
    // of 4 x 3. Only low bytes are written, so sizes must stay below 256.
    header[kWidth + c * kNextComponent] = c == 0 ? size.width : (size.width + 1) / 2;
    header[kHeight + c * kNextComponent] = c == 0 ? size.height : (size.height + 1) / 2;
    // The offset is twice the value, with its low byte among the first three and its high byte
    // among the next: 200 gives 400, which is 0x90 and 1.
    header[kDcOffset + c] = 2 * values[c] & 0xFF;
    header[kDcOffset + 3 + c] = 2 * values[c] >> 8;
  }
  return header;
}

// A gray band whose size is a multiple of 4 x 4. Each coefficient is two codes of two zero bits,
// after which the decoder holds one byte, and takes another as the end of the fill.
ByteString flatBand(Size size, int value) {
  // There is one coefficient for each 2 x 2 pixels, at four bits. A band of 8 x 64 has 128 of
  // them, which fill 8 * 64 / 8 = 64 bytes.
  return bandHeader(size, {value}) + ByteString(size.width * size.height / 8 + 3);
}

class WaveletDecoder : public ImagelibTest {
 protected:
  IpwResult decodeInto(OwnedPixr& target, const ByteString& stream, size_t failsBeyond = SIZE_MAX) {
    // Every call starts again at the front of the stream. By default no read is made to fail.
    data = {stream, 0, failsBeyond};
    return iw_waveReadToPixr(state, WaveletSource::read, &data, target.slot());
  }
  IpwResult decode(const ByteString& stream, size_t failsBeyond = SIZE_MAX) {
    // Without a raster to fill, the decoder creates one as the stream demands; decodeInto also
    // serves to pass one that exists.
    raster.reset();
    return decodeInto(raster, stream, failsBeyond);
  }

  WaveletSource data;
  OwnedPixr raster{state};
};

TEST_F(WaveletDecoder, TheComponentsDecideTheRaster) {
  ASSERT_EQ(decode(streamHeader(7, 5, 1, 1) + bandHeader({7, 5}, {200})), kOk);
  EXPECT_EQ(pictureOf(*raster), Picture(7, 5, 8, 1, 200));
  EXPECT_EQ(shapeOf(*raster).resolution, k300Dpi);

  const ByteString color = streamHeader(7, 5, 3, 1) + bandHeader({7, 5}, {250, 128, 255});
  // The gray raster from before is still there, and three components do not fit it.
  EXPECT_EQ(decodeInto(raster, color), kPixrChannels);
  ASSERT_EQ(decode(color), kOk);
  EXPECT_EQ(shapeOf(*raster).colorModel, ColorModel::kRgb);
  // With Y at 250, a neutral Cb and Cr 127 above neutral, red is 250 + 1.402 * 127 and is cut to
  // 255, green is 250 - 0.714 * 127 = 159, and blue stays 250.
  EXPECT_EQ(pictureOf(*raster), Picture::of(7, 5, 8, 3, [](int, int, int c) {
              return std::array{255, 159, 250}[c];
            }));
}

TEST_F(WaveletDecoder, TheTwoBytesOfTheLowestFrequenciesAreOredNotAdded) {
  BitWriter huffman;
  huffman.put("1111110 100110100  1111110 011001100");  // 0x134, and 0x133 less.
  ByteString band = bandHeader({2, 2}, {-50});          // A negative offset is ignored.
  ASSERT_EQ(decode(streamHeader(2, 2, 1, 1) + band + huffman.bytes()), kOk);
  // The second code gives 0x134 - 0x133 = 1, which stands eight bits higher, as 0x100. That bit is
  // already set in the first value, so the result stays 0x134; a sum would be 0x234. Samples are
  // half of it, 154.
  EXPECT_EQ(pictureOf(*raster), Picture(2, 2, 8, 1, 0x134 / 2));
}

TEST_F(WaveletDecoder, RefinementStartsAfterAtMostFourFillBytes) {
  ByteString band = bandHeader({2, 1}, {100});
  band[kFirstStep] = 40;
  const ByteString start = streamHeader(2, 1, 1, 1) + band + ByteString(2);
  const ByteString raise = spelledSymbols({1, 0});
  // The fill ends with a byte such as 7, or after four bytes of 0xF3 without one. In each case the
  // same symbols must follow: a step of 40 puts the two pixels 20 below and 20 above the 100.
  for (const ByteString& fill : {ByteString{7}, {0xF3, 0xF3, 7}, {0xF3, 0xF3, 0xF3, 0xF3}}) {
    ASSERT_EQ(decode(start + fill + raise), kOk);
    EXPECT_EQ(pictureOf(*raster).samples, (ByteString{80, 120}));
  }
  // Read as symbols, a fifth makes two idle passes, which leave a quarter of the step.
  ASSERT_EQ(decode(start + ByteString(5, 0xF3) + raise), kOk);
  // Two idle passes halve the step to 10, so the pixels lie only 5 from the middle.
  EXPECT_EQ(pictureOf(*raster).samples, (ByteString{95, 105}));
}

TEST_F(WaveletDecoder, BandsShareFourRowsAndUncoveredPixelsAreZero) {
  ASSERT_EQ(decode(streamHeader(9, 126, 1, 2) + flatBand({8, 64}, 100) + flatBand({8, 64}, 51)),
            kOk);
  // The second band starts at row 60, so the two end at 60 + 64 = 124 of 126 rows. In the four
  // shared rows the pixels are the mean of 100 and 51, cut to 75. Column 8 lies outside both
  // bands.
  EXPECT_EQ(pictureOf(*raster), Picture::of(9, 126, 8, 1, [](int x, int y, int) {
              if (x == 8 || y >= 124) return 0;
              return y < 60 ? 100 : y < 64 ? 75 : 51;
            }));
}

TEST_F(WaveletDecoder, APictureMayPassTheRasterByAFramesWidth) {
  const ByteString stream = streamHeader(36, 40, 1, 3) + flatBand({36, 8}, 10) +
                            flatBand({36, 20}, 30) + flatBand({36, 20}, 90);
  // The picture is 36 x 40, as its bands of 8, 20 and 20 rows share four rows twice. A raster may
  // be up to 32 smaller each way: 4 x 8 just fits, while 3 x 8 and 4 x 7 are 33 short.
  for (const Size size : {Size{4, 8}, {5, 9}, {7, 22}}) {
    raster = rasterOf(Picture(size.width, size.height, 8));
    ASSERT_EQ(decodeInto(raster, stream), kOk);
    EXPECT_EQ(pictureOf(*raster), Picture::of(size.width, size.height, 8, 1, [](int, int y, int) {
                // One entry for four rows: 20 and 60 are the means where bands of 10 and 30, and
                // of 30 and 90, overlap.
                return std::array{10, 20, 30, 30, 30, 60}[y / 4];
              }));
    EXPECT_TRUE(surroundIsClear(*raster));
  }
  for (const Size size : {Size{3, 8}, {4, 7}}) {
    raster = rasterOf(Picture(size.width, size.height, 8));
    EXPECT_EQ(decodeInto(raster, stream), kDecodeError);
  }
}

TEST_F(WaveletDecoder, BandsMayPassThePictureThatTheHeaderDeclaresByAFramesWidth) {
  const struct {
    Size band;
    IpwResult result;
  } cases[] = {{{36, 36}, kOk}, {{40, 4}, kDecodeError}, {{4, 40}, kDecodeError}};
  // The raster has room for all three bands, so only the declared size of 4 x 4 can refuse them:
  // 36 is 32 more than that, 40 is too many.
  for (const auto& c : cases) {
    raster = rasterOf(Picture(40, 40, 8));
    EXPECT_EQ(decodeInto(raster, streamHeader(4, 4, 1, 1) + flatBand(c.band, 100)), c.result);
    EXPECT_EQ(pictureOf(*raster), Picture::of(40, 40, 8, 1, [&](int x, int y, int) {
                return failed(c.result) || x >= c.band.width || y >= c.band.height ? 0 : 100;
              }));
  }
}

TEST_F(WaveletDecoder, HeadersThatDoNotFitTogetherAreRefusedBeforeAllocating) {
  constexpr int kBand = 8;
  // The height of the second component at level 0; that of the third is kNextComponent further on.
  constexpr int kChromaHeight = kBand + kHeight + kNextComponent;
  const struct {
    const char* what;
    std::vector<std::pair<int, uint8_t>> changes;
    IpwResult result = kDecodeError;
  } cases[] = {
      {"version", {{0, 2}}, kIllegalVersion},
      {"no width", {{2, 0}}},
      {"negative height", {{5, 0x80}}},
      {"two components", {{6, 2}, {kBand, 2}}},
      {"no band", {{7, 0}}},
      {"negative bands", {{7, 0x80}}},
      {"a band of 3 rows among several",
       {{7, 2}, {kBand + kHeight, 3}, {kChromaHeight, 2}, {kChromaHeight + 5, 2}}},
      {"a gray band", {{kBand, 1}}},
      {"no level", {{kBand + kLevels + 2, 0}}},
      {"six levels", {{kBand + kLevels, 6}}},
      {"negative finest level", {{kBand + kFinestLevel, 0xFF}}},
      {"a level rounded down",
       {{kBand + kLevels, 2}, {kBand + kWidth + 1, 3}, {kBand + kHeight + 1, 3}}},
      {"a huge band",
       {{kBand + kHeight + 15, 0x70}, {kChromaHeight + 15, 0x70}, {kChromaHeight + 20, 0x70}}},
      {"narrow chroma", {{kBand + kWidth + kNextComponent, 3}}},
      {"short chroma", {{kChromaHeight, 1}}},
      {"tall chroma", {{kChromaHeight, 6}}},
      {"chroma rounded down", {{kChromaHeight, 2}}, kOk},
      {"chroma of full height", {{kChromaHeight, 5}}, kOk},
      {"finest level above the coarsest", {{kBand + kFinestLevel, 9}}, kOk},
  };
  // Each case changes bytes of one good stream, counted from its start. The chroma of 7 x 5 is 4 x
  // 3: a height of 2 or of the full 5 is also taken, but 1 and 6 are not.
  for (const auto& c : cases) {
    ByteString stream = streamHeader(7, 5, 3, 1) + bandHeader({7, 5}, {100, 128, 128});
    for (const auto& [at, value] : c.changes) stream[at] = value;
    raster = rasterOf(Picture(7, 5, 8, 3));
    // Any allocation before the check would fail now and answer with another code than the
    // expected one.
    if (failed(c.result)) memory.failAfter(0);
    EXPECT_EQ(decodeInto(raster, stream), c.result) << c.what;
    memory.cancelFailure();
    EXPECT_EQ(pictureOf(*raster), Picture(7, 5, 8, 3, failed(c.result) ? 0 : 100)) << c.what;
  }
}

TEST_F(WaveletDecoder, AStreamThatEndsEarlyLacksItsNextHeader) {
  // A single byte follows the first band's header. Running out there is no error in itself; it is
  // the missing header of the second band that fails. By then the raster exists, and it is left to
  // the caller.
  EXPECT_EQ(decode(streamHeader(8, 12, 1, 2) + bandHeader({8, 8}, {9}) + ByteString{0xFF}),
            kDecodeError);
  EXPECT_TRUE(raster);
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports[0].find("File:src\\iw_dwave "), std::string::npos);
}

TEST_F(WaveletDecoder, ReadFailuresCountInHeadersAndFillOnly) {
  ByteString stream = streamHeader(8, 8, 1, 1) + flatBand({8, 8}, 9);
  // With a step there is refinement after the fill, which reads on past the end of the stream.
  stream[8 + kFirstStep] = 8;
  // The three limits fall on the last byte of the stream header (8 bytes), of the band header (80
  // more) and of the fill. With the limit at the end only the refinement's reads fail, and the
  // picture still counts as decoded.
  for (const size_t limit : {size_t{7}, size_t{87}, stream.size() - 1}) {
    EXPECT_EQ(decode(stream, limit), kReadError) << limit;
  }
  EXPECT_EQ(decode(stream, stream.size()), kOk);
  EXPECT_EQ(iw_waveReadToPixr(state, WaveletSource::read, nullptr, raster.slot()), kNullPointer);
}

TEST_F(WaveletDecoder, EncodedPicturesComeBackClose) {
  const struct {
    Picture picture;
    WaveletOptions options;
    int tolerance;
  } cases[] = {
      {noise(67, 45, 8), {.levels = 1}, 8},
      {noise(67, 45, 8), {.levels = 3, .fillBytes = 1}, 8},
      {noise(134, 99, 8), {.levels = 5, .bands = 2, .fillBytes = 3}, 8},
      {noise(3, 1, 8), {.levels = 4}, 8},
      {shading(101, 90, 3), {.levels = 4, .bands = 3}, 8},
      {shading(96, 64, 3), {.finestLevel = 1, .fillBytes = 2}, 12},
      {shading(96, 64), {.levels = 2, .passes = 0}, 12},
  };
  for (const auto& c : cases) {
    const ByteString stream = encodeWavelet(c.picture, c.options);
    ASSERT_EQ(decode(stream), kOk);
    EXPECT_LE(maxDifference(pictureOf(*raster), c.picture), c.tolerance) << &c - cases;
    // The decoder must not read ahead: it stops exactly where the encoder did.
    EXPECT_EQ(data.position, stream.size()) << &c - cases;
  }
}

TEST_F(WaveletDecoder, AFileGivesTheSamePicture) {
  ByteString stream = encodeWavelet(noise(40, 40, 8));
  // Half a stream makes both sources run out within the band's data, so they must also agree on
  // how an early end looks.
  stream.resize(stream.size() / 2);
  ASSERT_EQ(decode(stream), kOk);
  std::FILE* file = fmemopen(stream.data(), stream.size(), "rb");
  OwnedPixr fromFile(state);
  EXPECT_EQ(iw_waveReadFileToPixr(state, file, fromFile.slot()), kOk);
  // The file is still the caller's to close after decoding.
  std::fclose(file);
  EXPECT_EQ(pictureOf(*fromFile), pictureOf(*raster));
}

TEST_F(WaveletDecoder, StopsCleanlyForMemoryAndForTheYieldProcedure) {
  const ByteString stream = encodeWavelet(shading(12, 16, 3), {.bands = 2});
  const auto decodeAndDrop = [&] {
    // A target of its own for each run, dropped on return, so that whatever a stopped decoding has
    // created is given back.
    OwnedPixr target(state);
    return decodeInto(target, stream);
  };
  expectCleanOutOfMemory(decodeAndDrop);

  uint32_t interval = 0;
  IpwResult result = kAborted;
  // The procedure's answer of 14 stops the decoding when the interval is first up. A longer
  // interval stops it at a later point each time, until one is too long to come up at all. An end
  // above 200 means that at least 28 runs were stopped on the way.
  while (result == kAborted) {
    interval += 7;
    ASSERT_EQ(i_setIPWStateYield(state, {interval, [](void*) { return 14; }}), kOk);
    result = decodeAndDrop();
  }
  EXPECT_EQ(result, kOk);
  EXPECT_GT(interval, 200u);
}

}  // namespace
}  // namespace mrc::test
