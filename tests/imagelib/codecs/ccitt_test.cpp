// The CCITT decoder, against libtiff's encoder and streams made by hand.
#include <sys/mman.h>
#include <tiffio.h>

#include <random>

#include "imagelib/codecs/ccitt/mmr_writer.h"
#include "tests/imagelib/codecs/fed_streams.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/ccitt_encoder.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// T.6, or T.4 with these options.
using Coding = std::optional<T4Options>;
// The empty optional stands for T.6. The helpers below test a Coding as a bool to choose between
// the two codings, so a T.4 coding must hold a value even when its options are the defaults.
constexpr Coding kT6;
constexpr Coding kT4 = T4Options{};
constexpr Coding kT4TwoD = T4Options{.k = 2};

const std::string kEol = "000000000001";

ByteString encode(const Picture& picture, const Coding& coding) {
  return coding ? encodeT4(picture, *coding) : encodeT6(picture);
}

ByteString encodeWithLibtiff(const Picture& picture, const Coding& coding) {
  // The file lives in anonymous memory, and "w+" allows the finished strip to be read back through
  // the same handle.
  TIFF* tiff = TIFFFdOpen(memfd_create("fax", 0), "fax", "w+");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, coding ? COMPRESSION_CCITTFAX3 : COMPRESSION_CCITTFAX4);
  if (coding) {
    // Only a flag for two-dimensional coding reaches libtiff, not the value of k. libtiff chooses
    // the interval itself, and without a vertical resolution it takes 2, so the byte comparison
    // with our encoder holds for k = 2 only.
    TIFFSetField(
        tiff, TIFFTAG_GROUP3OPTIONS,
        (coding->k ? GROUP3OPT_2DENCODING : 0) | (coding->fillBits ? GROUP3OPT_FILLBITS : 0));
  }
  ByteString rows = picture.packed();
  // No rows-per-strip tag is set, so strip 0 takes the whole picture and a single write is enough.
  TIFFWriteEncodedStrip(tiff, 0, rows.data(), std::ssize(rows));
  ByteString strip(TIFFRawStripSize(tiff, 0));
  // The raw read returns the coded bytes as stored. TIFFReadEncodedStrip would decode them again.
  TIFFReadRawStrip(tiff, 0, strip.data(), std::ssize(strip));
  TIFFClose(tiff);
  return strip;
}

// The first row sets the width, so there must be at least one row and none may be shorter than the
// first. '#' becomes 1, which is black.
Picture drawn(const std::vector<std::string>& rows) {
  return Picture::of(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 1, 1,
                     [&](int x, int y, int) { return rows[y][x] == '#'; });
}

// Both colours in runs of every terminating and make-up code, and beyond the largest. The white
// rows in between make the two-dimensional codings spell them out too.
Picture everyRun() {
  return Picture::of(5600, 2 * 107, 1, 1, [](int x, int y, int) {
    // From y / 2 = 64 on, a run is n * 65 = 64 * n + n, which needs a make-up code and a
    // terminating code together. The last is 43 * 65 = 2795, beyond the largest make-up code of
    // 2560, and twice that is 5590, which still fits the width of 5600.
    const int run = y / 2 < 64 ? y / 2 : (y / 2 - 63) * 65;
    return y % 2 == 0 && x >= run && x < 2 * run;
  });
}

class CcittTest : public ImagelibTest {
 protected:
  // Gives each decode a blank raster and a newly initialised state. Tests that feed one stream in
  // several calls run this once and then call the decoder directly, because the state carries the
  // reference row from call to call.
  void setUp(Size size, const Coding& coding) {
    raster = blank({size.width, size.height, 1, k300Dpi});
    decoder = coding ? i_decompressRowsMR : i_decompressRowsMMR;
    T4Format format;
    if (coding)
      format = {coding->k > 0, coding->fillBits ? RowAlignment::kByte : RowAlignment::kNone};
    ASSERT_EQ(i_initMMRState(mmr, state->records(), size.width, format), kOk);
  }

  IpwResult decode(const ByteString& stream, Size size, const Coding& coding) {
    setUp(size, coding);
    // The whole stream goes in as one piece. The last argument is the one that, when true,
    // combines the rows with what the raster already holds.
    const IpwResult result = decoder(mmr, viewOf(*raster), {stream}, progress, false);
    // Checked for failed decodes too, which is what the test of damaged streams depends on.
    EXPECT_TRUE(surroundIsClear(*raster));
    return result;
  }

  void expectDecodes(const ByteString& stream, const Coding& coding, const Picture& picture) {
    ASSERT_EQ(decode(stream, {picture.width, picture.height}, coding), kOk);
    EXPECT_TRUE(progress.rowsComplete);
    EXPECT_EQ(pictureOf(*raster), picture);
  }

  MMRState mmr;
  // Both row decoders must keep the same signature, since setUp stores either of them here.
  decltype(&i_decompressRowsMR) decoder = nullptr;
  OwnedPixr raster;
  RowProgress progress;
};

TEST_F(CcittTest, DecodesWhatLibtiffWritesAndOurEncoderWritesTheSame) {
  const Picture pictures[] = {everyRun(),
                              blots(2550, 24),
                              blots(33, 40).inverted(),
                              noise(1, 20, 1),
                              noise(64, 100, 1),
                              Picture(97, 3, 1, 1, 1),
                              drawn({"#.#.#", ".#.#.", "#.#.#"})};
  for (const Coding& coding :
       {kT6, kT4, kT4TwoD, Coding{{.fillBits = true}}, Coding{{.k = 2, .fillBits = true}}}) {
    for (const Picture& picture : pictures) {
      const ByteString stream = encodeWithLibtiff(picture, coding);
      expectDecodes(stream, coding, picture);
      // Byte equality with libtiff is what lets the later tests use our own encoder as their
      // source of streams.
      EXPECT_TRUE(encode(picture, coding) == stream) << picture;
    }
  }
}

TEST_F(CcittTest, B1MayLieBeforeThePreviousB1) {
  // In the second row b1 is first 10, then 11 for the change at 7, then 10 again for the change at
  // 8, because the colour sought alternates. A search that only moves forward would miss the 10
  // and go on to 21.
  const Picture picture = drawn({"##########.##########...", "#######.##.............."});
  expectDecodes(encodeWithLibtiff(picture, kT6), kT6, picture);
}

TEST_F(CcittTest, AStreamCutAnywhereGivesTheSameRows) {
  Picture picture = blots(2700, 14);
  // 5380 pixels from the start of row 5 blacken that row and 2680 pixels of row 6. A run of 2700
  // is spelled 2560 + 128 + 12, so a cut can fall between the codes of one run.
  std::fill_n(&picture.at(0, 5), 2 * picture.width - 20, 1);  // Several make-up codes.
  for (const Coding& coding :
       {kT6, Coding{{.leadingEol = false}}, Coding{{.k = 3}}, Coding{{.k = 4, .fillBits = true}}}) {
    for (const size_t size : {1, 2, 3, 11, 1000}) {
      // Done once for each piece size and not for each piece: a code split between two pieces
      // survives only in the state.
      setUp({picture.width, picture.height}, coding);
      const auto feed = [&](const CodedPiece& piece, RowProgress& done) {
        return decoder(mmr, viewOf(*raster), piece, done, false);
      };
      EXPECT_EQ(decodeInPieces(encode(picture, coding), size, feed), kOk);
      EXPECT_EQ(pictureOf(*raster), picture) << size;
    }
  }
}

TEST_F(CcittTest, EveryTruncationRunsOutAndClosesTheStream) {
  const Picture picture = blots(90, 9);
  for (const Coding& coding : {kT6, kT4, kT4TwoD}) {
    // T.6 is encoded without its end-of-block code here. A stream that lacked nothing but that
    // code would still hold every row and decode.
    ByteString stream = coding ? encodeT4(picture, *coding) : encodeT6(picture, false);
    while (!stream.empty()) {
      // The byte goes before the decode, so the complete stream is not tried and the last round
      // decodes an empty one.
      stream.pop_back();
      ASSERT_EQ(decode(stream, {90, 9}, coding), kBufferOverflow) << stream.size();
    }
    // A final piece that runs out ends the stream, so a piece claiming to continue it is refused.
    EXPECT_EQ(decoder(mmr, viewOf(*raster), {stream, true}, progress, false), kInvalidParameter);
  }
}

TEST_F(CcittTest, OneStreamServesSeveralRunsWhichMayOnlyCountOrCombine) {
  const Picture picture = blots(200, 30);
  const ByteString stream = encodeT6(picture);
  setUp({200, 20}, kT6);
  // The view has a height but no pixels, so ten rows are decoded and counted without being stored.
  ASSERT_EQ(i_decompressRowsMMR(mmr, {.height = 10}, {stream}, progress), kOk);
  EXPECT_FALSE(progress.inputEnded);

  const Picture under = noise(200, 20, 1);
  raster = rasterOf(under);
  // The flags differ from those in decodeInPieces: this piece starts a new run of rows, but in the
  // same stream. Row 10 is coded against row 9, which was not stored in a raster and must come
  // from the state.
  const CodedPiece rest = {Bytes(stream).subspan(progress.bytesConsumed), false, true};
  ASSERT_EQ(i_decompressRowsMMR(mmr, viewOf(*raster), rest, progress, true), kOk);
  EXPECT_EQ(pictureOf(*raster), Picture::of(200, 20, 1, 1, [&](int x, int y, int) {
              return under.at(x, y) | picture.at(x, y + 10);
            }));
  // The count covers both runs, 10 + 20.
  EXPECT_EQ(i_getMMRRowCount(mmr), 30u);
}

TEST_F(CcittTest, UpTo31UnreadBitsCountAsConsumed) {
  // A blank T.6 row is the single bit 1, so 31 of the 32 bits are unread. In the second case eight
  // rows use up the first byte, and the fifth byte is still left alone.
  ASSERT_EQ(decode({0xFF, 0, 0, 0}, {8, 1}, kT6), kOk);
  EXPECT_EQ(progress.bytesConsumed, 4u);
  ASSERT_EQ(decode({0xFF, 0, 0, 0, 0}, {8, 8}, kT6), kOk);
  EXPECT_EQ(progress.bytesConsumed, 4u);
}

TEST_F(CcittTest, AnEarlyEofbCompletesTheRowsButAnEarlyRtcDoesNot) {
  const Picture top = blots(40, 4);
  ASSERT_EQ(decode(encodeT6(top), {40, 20}, kT6), kOk);
  EXPECT_TRUE(progress.rowsComplete);
  EXPECT_EQ(pictureOf(*raster).cropped(0, 0, 40, 4), top);
  EXPECT_EQ(pictureOf(*raster).cropped(0, 4, 40, 16), Picture(40, 16, 1));

  const ByteString page = encodeT4(top, {.rtc = true});
  ASSERT_EQ(decode(page, {40, 20}, kT4), kOk);
  EXPECT_TRUE(progress.inputEnded && !progress.rowsComplete);
  // Eight of 20 rows: the four of the picture and four empty ones.
  EXPECT_EQ(progress.percent, 40u);  // The first four empty rows count.
}

TEST_F(CcittTest, T4RowsSurviveGarbageAndEarlyEols) {
  const std::string white2 = "0111", black3 = "10", white3 = "1000", white9 = "10100";
  const std::string row = white2 + black3 + white3;
  // The garbage after the first row has nine zeros, too few for an EOL, and is skipped. The second
  // row stops after two white pixels, so the rest takes the next colour, black. The third stops
  // after a black run and is filled with white. The white run of 9 in the last row is clipped to
  // the width of 8.
  expectDecodes(bitsOf(row + "1101 0000000001" + kEol + white2 + "0000" + kEol + white2 + black3 +
                       kEol + white9),
                kT4, drawn({"..###...", "..######", "..###...", "........"}));
  // With fill bits, what precedes the first EOL is no row.
  expectDecodes(bitsOf(white9 + kEol + row), Coding{{.fillBits = true}}, drawn({"..###..."}));
}

TEST_F(CcittTest, BadCodesAreDecodeErrors) {
  const std::string horizontal = "001", white0 = "00110101", black0 = "0000110111";
  std::string emptyRuns;
  // Each round adds two changes without moving forward, so six rounds put twelve changes into a
  // row of eight pixels.
  for (int i = 0; i < 6; ++i) emptyRuns += horizontal + white0 + black0;
  // With a width of 8, the black run ends at 2 + 7 = 9. For "a1 below 0" the first row starts
  // black, so b1 is 0 in the second and one to the left is -1. For "a1 behind a0" the runs 6 + 1
  // put a0 at 7, while b1 - 2 is 6.
  const std::pair<const char*, std::string> cases[] = {
      {"extension", "0000001111"},
      {"a single EOL", kEol + "1"},
      {"no run code", horizontal + "000000001"},
      {"black beyond the width", horizontal + "0111" + "00011"},
      {"a1 below 0", horizontal + white0 + "11" + "1" + "010"},
      {"a1 behind a0", horizontal + "1110" + "010" + "000010"},
      {"too many changes", emptyRuns},
  };
  for (const auto& [name, digits] : cases) {
    // The ones added at the end are valid codes for unchanged rows. They keep the decoder from
    // running out of input, so the error has to come from the case itself.
    EXPECT_EQ(decode(bitsOf(digits + std::string(40, '1')), {8, 4}, kT6), kDecodeError) << name;
  }

  BitWriter endless;
  endless.put(horizontal);
  // The run is spelled with over 800,000 make-up codes, so the decoder has to give up on a sum far
  // beyond the width.
  putT4Run(endless, false, std::numeric_limits<int>::max());
  EXPECT_EQ(decode(endless.bytes(), {8, 1}, kT6), kDecodeError);
  EXPECT_EQ(i_decompressRowsMH(mmr, viewOf(*raster), {}, progress), kNotImplemented);
}

TEST_F(CcittTest, DamagedStreamsStayInsideTheRows) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(1);
  for (const Coding& coding : {kT6, kT4, kT4TwoD}) {
    const ByteString sound = encode(noise(31, 12, 1), coding);
    for (int i = 0; i < 400; ++i) {
      ByteString stream = sound;
      stream[random() % stream.size()] = random();
      const IpwResult result = decode(stream, {31, 12}, coding);
      // Some changes still give a valid stream, so kOk is allowed and the pixels are not compared.
      EXPECT_TRUE(result == kOk || result == kBufferOverflow || result == kDecodeError);
    }
  }
}

TEST_F(CcittTest, AOneDimensionalRowCanEndOnABoundary) {
  // The first five bits are the white run of 8, which fills the row. The ones after it only
  // provide bits for the alignment to skip.
  const ByteString stream = bitsOf("10011 111 11111111 1");
  for (const auto& [alignment, end] : {std::pair{RowAlignment::kNone, 5u},
                                       {RowAlignment::kByte, 8u},
                                       {RowAlignment::kWord16, 16u}}) {
    setUp({8, 1}, kT4);
    PieceReader bits(stream);
    EXPECT_EQ(ip_decodeLine1D(mmr, bits, alignment), kOk);
    EXPECT_EQ(bits.position(), end);
  }
}

TEST_F(CcittTest, EolsAreWrittenThroughAnOutputThatFillsUp) {
  MMREncState writer;
  EXPECT_EQ(i_initMMREncState(writer, state->records(), 8, {true}, 3), kInvalidParameter);
  ASSERT_EQ(i_initMMREncState(writer, state->records(), 8, {true}, 4), kOk);

  ByteString stream;
  const auto persist = [&](auto write) {
    IpwResult result = kBufferOverflow;
    // The room starts at 0 and grows by a byte per attempt, each time with a new buffer. The
    // writer has to remember what it has already delivered, or the collected stream would repeat
    // or lose bytes.
    for (size_t room = 0; result == kBufferOverflow; ++room) {
      ByteString output(room);
      size_t written = 0;
      result = write(output, written);
      stream.insert(stream.end(), output.data(), output.data() + written);
    }
    EXPECT_EQ(result, kOk);
  };
  const auto writeEol = [&](RowAlignment alignment, EolTag tag) {
    persist(
        [&](MutableBytes out, size_t& n) { return i_writeMMREOL(writer, alignment, tag, out, n); });
  };
  writeEol(RowAlignment::kNone, EolTag::kOneDimensional);
  writeEol(RowAlignment::kByte, EolTag::kTwoDimensional);
  writeEol(RowAlignment::kNone, EolTag::kNone);
  // The EOLs make 45 bits, so the last five stay in the writer until the flush.
  persist([&](MutableBytes out, size_t& n) { return i_flushMMR(writer, out, n); });
  // The seven zeros are fill: 13 bits are already written, and 13 + 7 + 12 = 32 makes the second
  // EOL end on a byte boundary, with its tag bit after it.
  EXPECT_EQ(stream, bitsOf(kEol + "1" + "0000000" + kEol + "0" + kEol));
}

}  // namespace
}  // namespace mrc::test
