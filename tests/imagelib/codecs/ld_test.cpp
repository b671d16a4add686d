// The LD decoder, against the test encoder and rows coded by hand.
#include "imagelib/codecs/ld/ld_decoder.h"
#include "tests/imagelib/codecs/fed_streams.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/ld_encoder.h"

namespace mrc::test {
namespace {

using enum IpwResult;

const std::string kCopyNone = "000111";
const std::string kCopyAll = "00001111";
const std::string kCopyGroups = "0000000000001";
const std::string kLiteralsToEnd = "0000111";
const std::string kBlack = "101";
const std::string kWhite = "110";

class LdTest : public ImagelibTest {
 protected:
  void setUp(Size size) {
    // Starts from noise, so a row the decoder leaves out shows up in the comparison.
    raster = rasterOf(noise(size.width, size.height, 1));
    ASSERT_EQ(i_initLDDecState(ld, state->records(), size.width), kOk);
  }

  IpwResult decode(const ByteString& stream, Size size, int32_t firstRow = 0) {
    setUp(size);
    // firstRow moves the phase of the patterns, not the place in the raster where rows are stored.
    const IpwResult result = i_decompressRowsLD(ld, viewOf(*raster), {stream}, progress, firstRow);
    EXPECT_TRUE(surroundIsClear(*raster));
    return result;
  }

  LDDecState ld;
  OwnedPixr raster;
  RowProgress progress;
};

TEST_F(LdTest, PicturesComeBackAsTheirPatterns) {
  for (const Picture& picture : {ldHalftone(2550, 1000), ldHalftone(4000, 60), blots(333, 50),
                                 noise(1, 9, 1), noise(32, 17, 1), noise(33, 17, 1)}) {
    ASSERT_EQ(decode(encodeLd(picture), {picture.width, picture.height}), kOk);
    EXPECT_TRUE(progress.rowsComplete && progress.inputEnded);
    // The coding keeps patterns rather than pixels, so arbitrary pictures are compared with their
    // approximation. Pictures from ldHalftone come back unchanged, and the later tests compare
    // them directly.
    EXPECT_EQ(pictureOf(*raster), ldApproximation(picture));
  }
}

TEST_F(LdTest, CopiesEndAtTheChangePointsOfTheTwoRowsAbove) {
  // Black cells 2 and 5 under white put change points at 1, 4 and 7. The next row copies some
  // cells and makes the rest a checker pattern.
  const std::string first = "0011 1" + kBlack + "0011 1" + kBlack + kCopyAll;
  const ByteString above = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
  const std::string checker = "0010001";
  for (const auto& [symbol, copied] : {std::pair{"011", 1}, {"11", 2}, {"0100", 3}, {"0101", 5}}) {
    std::string second = symbol + kLiteralsToEnd;
    // A cell is eight pixels wide, so the row has eight cells, and those not copied need one
    // literal each. For "0100" the second row is 00 00 FF followed by five bytes of 55.
    for (int i = copied; i < 8; ++i) second += checker;
    ByteString expected = above;
    expected.insert(expected.end(), above.begin(), above.begin() + copied);
    expected.resize(16, 0x55);
    ASSERT_EQ(decode(bitsOf(first + second), {64, 2}), kOk);
    EXPECT_EQ(pictureOf(*raster).packed(), expected) << symbol;
  }
}

TEST_F(LdTest, ThePatternRowFollowsTheFirstRow) {
  const std::string dots = "0111";
  // The second and third rows copy the only cell, yet their bytes differ from the first: what is
  // copied is the pattern, and its row follows from 6, 7 and 8.
  ASSERT_EQ(decode(bitsOf(kCopyNone + "1" + dots + kCopyAll + kCopyAll), {8, 3}, 6), kOk);
  EXPECT_EQ(pictureOf(*raster).packed(), (ByteString{0x01, 0x20, 0x10}));
}

TEST_F(LdTest, CopiesAreClippedButCountsMustFit) {
  const std::string fiveGroups = std::string(32, '1') + "01111111";
  // The row has only two cells. A copy that reaches past them is cut off, but three literals are
  // an error, and so is a group count that is too large.
  const std::pair<std::string, IpwResult> cases[] = {
      {kCopyGroups + fiveGroups, kOk},
      {kCopyGroups + "10000000" + fiveGroups, kDecodeError},
      {kCopyNone + "010" + kWhite + kWhite, kOk},
      {kCopyNone + "011" + kWhite + kWhite + kWhite, kDecodeError},
  };
  for (const auto& [digits, code] : cases)
    EXPECT_EQ(decode(bitsOf(digits), {16, 1}), code) << digits;
}

TEST_F(LdTest, AStreamCutAnywhereGivesTheSameRows) {
  const Picture picture = ldHalftone(4000, 60);
  for (const size_t size : {1, 2, 9}) {
    // Once for each piece size, since the state has to carry a partly read code from one piece to
    // the next.
    setUp({picture.width, picture.height});
    const auto feed = [&](const CodedPiece& piece, RowProgress& done) {
      return i_decompressRowsLD(ld, viewOf(*raster), piece, done);
    };
    EXPECT_EQ(decodeInPieces(encodeLd(picture), size, feed), kOk);
    EXPECT_EQ(pictureOf(*raster), picture) << size;
  }
}

TEST_F(LdTest, EveryTruncationRunsOutAndLeavesTheStateUsable) {
  const Picture picture = ldHalftone(100, 9);
  const ByteString stream = encodeLd(picture);
  // Set up only once, unlike in the CCITT test, so each attempt starts a new stream on the state
  // that the previous truncated one left behind.
  setUp({100, 9});
  for (size_t size = 0; size <= stream.size(); ++size) {
    EXPECT_EQ(i_decompressRowsLD(ld, viewOf(*raster), {Bytes(stream).first(size)}, progress),
              size < stream.size() ? kBufferOverflow : kOk);
  }
  // Only the last round had the complete stream, so these rows were decoded after every failure
  // had passed through the same state.
  EXPECT_EQ(pictureOf(*raster), picture);
}

}  // namespace
}  // namespace mrc::test
