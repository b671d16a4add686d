// JBIG2 layer images, through the public interface.
#include <algorithm>

#include "tests/Mrc/reader/fixture.h"
#include "tests/support/jbig2_encoder.h"
#include "tests/support/stroke_font.h"

namespace mrc::test {
namespace {

using jbig2::combine;
using jbig2::Stream;
using jbig2::streamOf;
using jbig2::Table;

// Draws three lines of text on a width of 331, which is no multiple of 8, so rows end inside a
// byte. The first line starts at x = -3, left of the picture. The result is both the source of the
// streams and the picture expected back.
Picture typeset() {
  Picture text(331, 90, 1);
  const StrokeFont font = {.unit = 1.4, .penRadius = 1.2};
  font.draw(text, {-3, 18}, "Pack my box with five dozen");
  font.draw(text, {40, 52}, "liquor jugs. Quickly, now,");
  font.draw(text, {9, 87}, "before the hazy fog lifts.");
  return text;
}

class Jbig2Layer : public ReaderTest {
 protected:
  // Leaves what the reader renders in `shown`.
  QK_RESULT show(const Picture& like, const Strip& strip, std::vector<ByteString> shared = {}) {
    // `like` lends the image its size and depth; the coded bytes come from the strip alone. The
    // two can therefore disagree, and some tests rely on that.
    Document document = documentOf({codedImage(like, Coding::kJbig2, {strip})});
    document.sharedData = std::move(shared);
    // Emptied first, so that after a failed load no picture from an earlier call can satisfy a
    // comparison.
    shown = {};
    const QK_RESULT result = reader.load(document.write());
    if (result == kOk) shown = reader.render({.format = kFormatBitonal}).picture;
    return result;
  }
  QK_RESULT show(const Stream& stream) { return show(text, {stream.write()}); }

  const Picture text = typeset();
  const Picture blank = Picture(text.width, text.height, 1);
  Picture shown;
};

TEST_F(Jbig2Layer, TextComesBackFromEveryCornerDirectionAndStripSize) {
  for (const auto corner :
       {jbig2::kBottomLeft, jbig2::kTopLeft, jbig2::kBottomRight, jbig2::kTopRight}) {
    for (const bool transposed : {false, true}) {
      for (int logStripSize = 0; logStripSize < 4; ++logStripSize) {
        // The offsets take in both ends of the signed five-bit field, -16 and 15. Strip sizes are
        // powers of two: 1, 2, 4 and 8.
        const int sOffset = std::array{0, -16, 15, -1}[logStripSize];
        ASSERT_EQ(show(streamOf(text, {corner, transposed, logStripSize, sOffset})), kOk);
        ASSERT_EQ(shown, text) << corner << ' ' << transposed << ' ' << logStripSize;
      }
    }
  }
}

TEST_F(Jbig2Layer, TextComesBackWithEveryTableAndEitherKindOfBitmap) {
  for (const auto table : {Table::standard, Table::custom}) {
    for (int choice = 0; choice < 3; ++choice) {
      // Over the three choices this is 0, 1, 0. Options with two tables thus see both, as 6, 7, 6
      // for the first S, and options with three see each, as 8, 9, 10 for the S steps.
      const bool other = choice % 2;
      ASSERT_EQ(show(streamOf(text,
                              {.firstS = table(6 + other),
                               .deltaS = table(8 + choice),
                               .deltaT = table(11 + choice)},
                              {other, table(4 + other), table(2 + other), table(1)})),
                kOk);
      EXPECT_EQ(shown, text) << choice;
    }
  }
}

TEST_F(Jbig2Layer, EveryOperatorCombinesSymbolsAndRegionsOverEitherDefaultPixel) {
  const std::vector<Picture> symbols = {text.cropped(0, 0, 200, 60), text};
  const Box region = {37, 11, 250, 70};
  // The variant packs four settings: bit 0 the page colour, bit 1 the default pixel, the next two
  // bits one of four symbol operators, and the rest one of five region operators. Variant 79 is a
  // black page, a black default pixel, symbol operator 3 and region operator 4.
  for (int variant = 0; variant < 4 * 5 * 4; ++variant) {
    const bool blackPage = variant & 1;
    const jbig2::TextOptions options = {.symbolOperator = jbig2::Operator(variant / 4 % 4),
                                        .defaultPixel = (variant & 2) != 0,
                                        .regionOperator = jbig2::Operator(variant / 16)};
    Stream stream;
    stream.addDictionary(symbols);
    stream.addPage({text.width, text.height}, blackPage);
    // Combined by XOR, the full text appears as itself on a white page and inverted on a black
    // one, which is where `expected` starts. The region below then meets pixels of both colours.
    stream.addText({0, 0, text.width, text.height}, {0}, symbols, {{1, 0, 0}},
                   {.regionOperator = jbig2::kXor});
    // Symbol 0 is 200 by 60. The first copy is cut at the left and top, the second at the right
    // and bottom, and they overlap from column 90 to 194, where the symbol operator matters.
    stream.addText(region, {0}, symbols, {{0, -5, -2}, {0, 90, 20}}, options);
    stream.segments.back().type = jbig2::kLosslessText;

    Picture drawn(region.width, region.height, 1, 1, options.defaultPixel);
    for (const Point at : {Point{-5, -2}, {90, 20}})
      combine(drawn, symbols[0], at, options.symbolOperator);
    Picture expected = blackPage ? text.inverted() : text;
    combine(expected, drawn, region.corner(), options.regionOperator);
    ASSERT_EQ(show(stream), kOk);
    ASSERT_EQ(shown, expected) << variant;
  }
}

TEST_F(Jbig2Layer, SharedBlocksJoinTheStreamInTheOrderThatTheStripNames) {
  const std::vector<Picture> halves = {text.cropped(0, 0, 100, 90), text.cropped(100, 0, 231, 90)};
  Stream stream;
  stream.addDictionary({halves[0]});
  stream.addDictionary({halves[1]});
  // Segment 2 has no symbols of its own. It imports those of 0 and 1, and its export runs skip
  // none and then export two.
  stream.addDictionary({}, {.imports = {0, 1}, .exportRuns = {0, 2}});
  stream.addText({0, 0, text.width, text.height}, {2}, halves, {{0, 0, 0}, {1, 100, 0}});
  // Block 0 holds segment 2, block 1 segment 0 and block 2 segment 1, so block numbers differ from
  // segment numbers.
  const std::vector<ByteString> blocks = {stream.write(2, 2), stream.write(0, 0),
                                          stream.write(1, 1)};

  // Segment 1 comes before segment 0, and again after it.
  ASSERT_EQ(show(text, {stream.write(3), {2, 1, 2, 0}}, blocks), kOk);
  EXPECT_EQ(shown, text);
  // In this order segment 2 arrives before the dictionaries that it imports.
  EXPECT_EQ(show(text, {stream.write(3), {0, 1, 2}}, blocks), kInternalError);
  // 65,535 times 70,000 bytes is 4,587,450,000, more than 32 bits can count. The request has to be
  // refused, not wrapped to a small size.
  EXPECT_EQ(show(text, {stream.write(3), std::vector(65535, 0u)}, {ByteString(70'000)}),
            kOutOfMemory);
}

TEST_F(Jbig2Layer, TheFirstBlockThatTheStripNamesIsReadFirst) {
  Document document = documentOf({codedImage(text, Coding::kJbig2, {{streamOf(text).write()}})});
  document.sharedData = {ByteString(8, 0xA0), ByteString(8, 0xB1)};
  // An item is a flag, a little-endian length and the data. Block 0 claims more than it holds,
  // and block 1 is not plain data.
  const auto fileNaming = [&](std::vector<uint32_t> numbers) {
    document.pages[0].images[0].strips[0].shared = std::move(numbers);
    ByteString file = document.write();
    const auto dataOf = [&](const ByteString& data) {
      return std::search(file.begin(), file.end(), data.begin(), data.end());
    };
    // The low byte of the length, four bytes before the data, goes from 8 to 9. The flag is the
    // byte before that.
    dataOf(document.sharedData[0])[-4] = 9;
    dataOf(document.sharedData[1])[-5] = 1;
    return file;
  };
  // Both blocks are faulty, each with its own code, so the code tells which was read first.
  // Reading them by number would give kBadFileFormat in both cases.
  EXPECT_EQ(reader.load(fileNaming({1, 0, 1})), kNoSupport);
  EXPECT_EQ(reader.load(fileNaming({0, 1, 0})), kBadFileFormat);
}

TEST_F(Jbig2Layer, TheImageGetsWhatItHasInCommonWithThePage) {
  const Size first = {150, 40};
  Stream stream;
  stream.addPage(first, true);
  stream.addText({0, 0, 1, 1}, {}, {}, {});
  // A second page in the stream must not replace the first. It is white, so the black area
  // expected below would be missing.
  stream.addPage({4000, 4000});
  // An image inside the page is black all over. One of 60 rows keeps 20 white rows at the bottom,
  // and one 200 wide keeps 50 white columns at the right.
  for (const Size size : {Size{70, 20}, {70, 60}, {200, 20}}) {
    Picture expected(size.width, size.height, 1);
    combine(expected, Picture(first.width, first.height, 1, 1, 1), {});
    ASSERT_EQ(show(expected, {stream.write()}), kOk);
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(Jbig2Layer, AStripedPageOfUnknownHeightIsAsTallAsTheImageAndOneOfNoRowsIsBlank) {
  const int width = text.width;
  const std::vector<Picture> halves = {text.cropped(0, 0, width, 45),
                                       text.cropped(0, 45, width, 45)};
  Stream striped;
  striped.addDictionary(halves);
  // A height of -1 stands for unknown, with stripes of at most 45 rows. Each end of stripe names
  // its last row, 44 and then 89.
  striped.addPage({width, -1}, false, 45);
  striped.addText({0, 0, width, 45}, {0}, halves, {{0, 0, 0}});
  striped.addEndOfStripe(44);
  striped.addText({0, 45, width, 45}, {0}, halves, {{1, 0, 0}});
  striped.addEndOfStripe(89);
  striped.add(jbig2::kEndOfPage);
  ASSERT_EQ(show(striped), kOk);
  EXPECT_EQ(shown, text);

  Stream empty;
  empty.addPage({width, 0});
  empty.addText({0, 0, width, 0}, {}, {}, {});
  ASSERT_EQ(show(empty), kOk);
  EXPECT_EQ(shown, blank);
}

TEST_F(Jbig2Layer, OnlyImmediateTextIsDrawnAndAGenericPageIsNotPassedOffAsBlank) {
  Stream stream = streamOf(text);
  // The inverted text would spoil the picture if the generic region were drawn. While immediate
  // text is present the region is passed over without an error.
  stream.addGeneric(text.inverted());
  ASSERT_EQ(show(stream), kOk);
  EXPECT_EQ(shown, text);
  // With the text made intermediate, the generic region is the one thing left to show, and a blank
  // result would be misleading. Once that is intermediate as well, blank is the right answer.
  stream.segments[2].type = jbig2::kIntermediateText;
  EXPECT_EQ(show(stream), kNoSupport);
  stream.segments[3].type = jbig2::kIntermediateGeneric;
  ASSERT_EQ(show(stream), kOk);
  EXPECT_EQ(shown, blank);
}

TEST_F(Jbig2Layer, FailuresHaveTheirCodesAndLeaveTheReaderUsable) {
  // Pattern dictionaries, halftone regions, refinement regions and an extension, by segment type.
  // Each comes after a complete text page and still fails the load.
  for (const int leftOutType : {16, 20, 22, 23, 40, 42, 43, 62}) {
    Stream stream = streamOf(text);
    stream.add(leftOutType);
    EXPECT_EQ(show(stream), kInternalError) << leftOutType;
  }
  Stream offPage;
  offPage.addPage({8, 0});
  offPage.addText({-8, 0, 8, 0}, {}, {}, {});
  offPage.segments.back().retain = true;
  EXPECT_EQ(show(offPage), kInternalError);

  Stream spareTable;
  // The table is added while the arguments are evaluated, so it precedes the text segment that
  // refers to it. The options are left at their defaults.
  spareTable.addText({0, 0, 8, 8}, {spareTable.add(jbig2::kTables, Table{}.write())}, {}, {});
  EXPECT_EQ(show(spareTable), kBadParam);
  expectStillUsable();
}

TEST_F(Jbig2Layer, AMaskOfSeveralImagesIsNotPassedOffAsOneOfThem) {
  const Image image = codedImage(text, Coding::kJbig2, {{streamOf(text).write()}});
  select(fileOf({image, Image(image).inLayer(kMaskLayer)}));
  EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, 1), kOk);
  // Either image can be decoded by its number, but asking for the layer as a whole is refused
  // instead of answered with one of them.
  EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, kWholeLayer), kInternalError);
}

TEST_F(Jbig2Layer, TheImageMustBeBitonalAndInOneStrip) {
  const Strip strip = {streamOf(text).write()};
  EXPECT_EQ(reader.load(fileOf({codedImage(text, Coding::kJbig2, {strip, strip}, 45)})),
            kInternalError);
  EXPECT_EQ(show(Picture(text.width, text.height, 8), strip), kNoSupport);
}

}  // namespace
}  // namespace mrc::test
