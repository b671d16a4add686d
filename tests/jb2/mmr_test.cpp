// The JBIG2 library's T.4 and T.6 decoder.
#include "jb2/src/libjbig2/mmr.h"

#include "tests/jb2/fixture.h"
#include "tests/support/ccitt_encoder.h"

namespace mrc::test {
namespace {

using enum HbxResult;

class Jb2Mmr : public Jb2Test {
 protected:
  // Leaves the lines in `page`.
  HbxResult decodeLines(const ByteString& coded, Size size, int k) {
    OwnedMmrDecoder decoder;
    MRC_TRY(jb2MmrCreate(*state, decoder));
    MRC_TRY(jb2MmrStart(*decoder, coded, size.width, k));
    // The rows start as noise, so a pixel that a decoded line fails to overwrite shows up in the
    // comparison.
    const OwnedImage image = imageOf(noise(size.width, size.height, 1));
    for (int y = 0; y < size.height; ++y) {
      MRC_TRY(jb2MmrDecodeLine(*decoder));
      jb2MmrPutRow(*decoder, image->packedView().words(y), 0, 0, size.width, false);
    }
    page = pictureOf(image->packedView());
    return kOk;
  }
};

TEST_F(Jb2Mmr, EveryCodingComesBackAndIsWhiteAfterItsEnd) {
  for (const Picture& picture :
       {blots(203, 40), noise(33, 20, 1), Picture(1, 3, 1, 1, 1), Picture(5300, 2, 1, 1, 1)}) {
    // The decoder is asked for eight lines more than were coded, and these must be white whether
    // the data closes with an end marker or just stops. The 5300-pixel black run needs repeated
    // make-up codes: 2560 + 2560 + 128 + 52.
    Picture expected(picture.width, picture.height + 8, 1);
    combine(expected, picture, {});
    const std::pair<ByteString, int> codings[] = {
        {encodeT6(picture), -1},
        {encodeT4(picture, {.rtc = true}), 0},
        {encodeT4(picture, {.fillBits = true}), 0},
        {encodeT4(picture, {.k = 3, .fillBits = true, .rtc = true}), 3},
    };
    for (const auto& [coded, k] : codings) {
      ASSERT_EQ(decodeLines(coded, {expected.width, expected.height}, k), kOk);
      EXPECT_EQ(page, expected) << k;
    }
  }
}

// In the first case 001 opens horizontal mode, 0111 is 2 white, 10 is 3 black, and 1 runs white to
// the edge; the next line's three 1s copy the changes at 2, 5 and 8. In the second, 0001 passes
// over the black run above, so the line is white. In the fifth the pass comes while black is being
// drawn, so black goes on to column 8. Codes after the end marker 000000000001 000000000001 must
// be ignored.
TEST_F(Jb2Mmr, LinesCodedByHandDecode) {
  // The first uncompressed case enters with 0000001111. Then 1, 01 and 001 draw "#", ".#" and
  // "..#", and 00000001 leaves after one more white pixel. The bit after an exit code is the
  // colour to come: 0 for white, 1 for black. The line below copies its seven changes with seven
  // 1s.
  const struct {
    const char* bits;
    int k;
    std::vector<std::string> rows;
  } cases[] = {
      {"001 0111 10 1  1 1 1", -1, {"..###...", "..###..."}},
      {"001 0111 10 1  0001 1", -1, {"..###...", "........"}},
      {"001 0111 0000100  1 0000011", -1, {"..######", "..######"}},  // Both pass the width.
      {"001 0111 10 1  1", -1, {"..###...", "........"}},             // Ends as black begins.
      {"001 0111 10 1  1 0001", -1, {"..###...", "..######"}},
      {"1 0000001", -1, {"........", "........"}},
      {"1 000000000001 000000000001 010 1", -1, {"........", "........"}},
      // Uncompressed mode, left with white to come, with black to come, and at the line's end.
      {"0000001111 1 01 001 00000001 0 1  1 1 1 1 1 1 1", -1, {"#.#..#......", "#.#..#......"}},
      {"0111 000000001111 000001 1 0000001 1 11 0111", 0, {".......###.."}},
      {"0000001111 1 1 01 0000001 0  1 1 1 1", -1, {"##.#", "##.#"}},
  };
  for (const auto& [bits, k, rows] : cases) {
    const Picture expected = drawing(rows);
    ASSERT_EQ(decodeLines(bitsOf(bits), {expected.width, expected.height}, k), kOk) << bits;
    EXPECT_EQ(page, expected) << bits;
  }
}

TEST_F(Jb2Mmr, BitsThatAreNoCodeAndEndlessEmptyRunsFail) {
  std::string emptyRuns;
  // Each round is a horizontal code with 0 white and 0 black, which leaves the position at column
  // 0. The decoder must give up on such rounds instead of taking them for progress.
  for (int i = 0; i < 6; ++i) emptyRuns += "001 00110101 0000110111";
  for (const std::string& bits :
       {emptyRuns, std::string("0000001000 11111111"), std::string("001 000000001 11111111")}) {
    // Reports pile up over the loop, and each input must give exactly one.
    reports.clear();
    EXPECT_EQ(decodeLines(bitsOf(bits), {8, 1}, -1), kBadData);
    EXPECT_EQ(reports, std::vector<std::string>{"107 error in line transitions"});
  }
}

TEST_F(Jb2Mmr, ARunBeyondAnyIntegerEndsAtTheWidth) {
  // Two make-up codes of 2560 fill three bytes.
  ByteString coded = bitsOf("1 1 1 1 1 001");
  // The prefix is exactly eight bits, five white lines and a horizontal code, so the triples start
  // on a byte. Their run comes to 420,000 * 5120 = 2,150,400,000, just above INT32_MAX, and must
  // stop at column 40 instead of wrapping.
  for (int i = 0; i < 420'000; ++i) coded.insert(coded.end(), {0x01, 0xF0, 0x1F});
  // A white run of 0 ends the make-up codes. The 2 black pixels after it start at the width, so
  // they draw nothing.
  const ByteString end = bitsOf("00110101 11");
  coded.insert(coded.end(), end.begin(), end.end());
  ASSERT_EQ(decodeLines(coded, {40, 6}, -1), kOk);
  EXPECT_EQ(page, Picture(40, 6, 1));
}

TEST_F(Jb2Mmr, ABitmapIsOredIntoItsAreaAndCountsItsBytes) {
  const Picture picture = blots(70, 20);
  Picture expected = noise(90, 30, 1);
  const OwnedImage image = imageOf(expected);
  combine(expected, picture, {37, 3});

  // The image is not reset between rounds: OR-ing the same picture again changes nothing, so one
  // expected picture serves all three.
  for (const size_t spare : {0, 3, 4}) {
    ByteString coded = encodeT6(picture);
    const size_t length = coded.size();
    coded.resize(length + spare, 0xFF);
    size_t used = 0;
    ASSERT_EQ(jb2MmrDecodeBitmap(image->packedView(), {37, 3, 70, 20}, coded, true, used, *state),
              kOk);
    // Up to three bytes behind the data are counted as used, while four are left to the caller and
    // the count stays at the coded length.
    EXPECT_EQ(used, spare <= 3 ? coded.size() : length);
    EXPECT_EQ(pictureOf(image->packedView()), expected);
  }
}

TEST_F(Jb2Mmr, PartOfALineIsStoredBetweenItsNeighbours) {
  const ByteString coded = encodeT6(drawing({"###..##.###"}));
  OwnedMmrDecoder decoder;
  ASSERT_EQ(jb2MmrCreate(*state, decoder), kOk);
  ASSERT_EQ(jb2MmrStart(*decoder, coded, 11, -1), kOk);
  ASSERT_EQ(jb2MmrDecodeLine(*decoder), kOk);
  uint32_t row = 0xFFFF0000;
  // Nine pixels from column 1 go to bit 12, inverted: "##..##.##" becomes 001100100. Bits 0 to 11
  // keep their ones and bits 21 to 31 their zeros, which gives 0xFFF32000.
  jb2MmrPutRow(*decoder, &row, 12, 1, 9, true);
  EXPECT_EQ(row, 0xFFF32000);
}

}  // namespace
}  // namespace mrc::test
