// Whole streams: what reaches the page, and the code and message of each way to fail.
#include <functional>

#include "tests/jb2/fixture.h"

namespace mrc::test {
namespace {

using namespace jbig2;

// Heights don't decrease, as the height classes of a dictionary need: the first three symbols
// share the class of 7 and the last has 12. The 40-pixel one spans more than one 32-bit word.
const std::vector<Picture> kSymbols = {noise(5, 7, 1), noise(7, 7, 1, 1, 2), noise(40, 7, 1, 1, 3),
                                       noise(9, 12, 1, 1, 4)};
// The first four hang over the edges of a region of 50 x 30.
const std::vector<TokenPlacement> kPlacements = {{0, -3, 4}, {1, 20, -2}, {2, 21, 9}, {3, 8, 25},
                                                 {2, 3, 11}, {0, 10, 11}, {3, 70, 0}};
// The region ends at (59, 36), inside the page of 64 x 48, and x = 9 keeps it off byte boundaries.
constexpr Box kRegion = {9, 6, 50, 30};

// Segments 0, 1 and 2: a dictionary, a page of 64 x 48 and a text region.
Stream sample(const TextOptions& text = {}, const DictionaryOptions& dictionary = {}) {
  // The order of these calls sets the segment indexes 0, 1 and 2 that the failure cases use to
  // pick what they spoil. Custom tables add segments of their own and shift them.
  Stream stream;
  const uint32_t number = stream.addDictionary(kSymbols, dictionary);
  stream.addPage({64, 48});
  stream.addText(kRegion, {number}, kSymbols, kPlacements, text);
  return stream;
}

// This is the plain model of a text region: the symbols are first combined on a region of their
// own, filled with the default pixel, and then the region as a whole is combined with the page.
// Drawing symbols straight on the page would differ as soon as the two operators do.
void drawRegion(Picture& page, const TextOptions& options = {}) {
  Picture region(kRegion.width, kRegion.height, 1, 1, options.defaultPixel);
  for (const auto& [symbol, x, y] : kPlacements)
    combine(region, kSymbols[symbol], {x, y}, options.symbolOperator);
  combine(page, region, kRegion.corner(), options.regionOperator);
}

Picture samplePage() {
  Picture page(64, 48, 1);
  drawRegion(page);
  return page;
}

// The data of a Huffman dictionary whose steps in height and width use tables B.5 and B.3, and
// whose other numbers use B.1.
ByteString dictionaryData(uint32_t exported, uint32_t added,
                          std::initializer_list<std::pair<int, std::optional<int64_t>>> numbers) {
  BitWriter out;
  // 0x15 sets the Huffman bit and the selectors for tables B.5 and B.3, and leaves the size
  // selector at 0 for B.1. The two counts follow at offsets 2 and 6, where setField finds them.
  out.put(0x15, 16);
  out.put(exported, 32);
  out.put(added, 32);
  // An empty value is written as the table's out-of-band code, which closes a height class.
  for (const auto& [table, value] : numbers) Table::standard(table).put(out, value);
  return out.bytes();
}

void setWord(ByteString& data, size_t offset, uint32_t value) {
  // Fields are big-endian in the stream, hence the swap. A start offset outside the data throws
  // instead of writing past it.
  store(&data.at(offset), byteSwap(value));
}

class Jb2Stream : public Jb2Test {
 protected:
  // `expected` is what decode returns: a message or code, or an empty string where the change must
  // do no harm.
  struct Failure {
    std::string expected;
    std::function<void(Stream&)> spoil;
  };

  void expectFailures(const std::vector<Failure>& failures) {
    for (size_t i = 0; i < failures.size(); ++i) {
      // Each case spoils a fresh sample, so changes don't add up and indexes stay the same.
      Stream stream = sample();
      failures[i].spoil(stream);
      EXPECT_EQ(decode(stream.write()), failures[i].expected) << "case " << i;
    }
  }

  // Ways to spoil the sample.
  static auto setByte(size_t segment, size_t offset, uint8_t value) {
    // Captured by value, because the function runs after the arguments are gone.
    return [=](Stream& stream) { stream.segments[segment].data.at(offset) = value; };
  }
  static auto setField(size_t segment, size_t offset, uint32_t value) {
    return [=](Stream& stream) { setWord(stream.segments[segment].data, offset, value); };
  }
  // On the plain sample the new segment gets number 3, so a reference to 3 is one to itself.
  static auto append(int type, const ByteString& data = {},
                     const std::vector<uint32_t>& referred = {}) {
    return [=](Stream& stream) { stream.add(type, data, referred); };
  }
  static auto appendGeneric(int type, const ByteString& tail, std::optional<uint32_t> length = {}) {
    // The region information takes 17 bytes and describes 8 x 8 pixels at the corner; the tail
    // starts with the generic region's flags. A given length replaces the true one in the header
    // and leaves the data unchanged.
    return [=](Stream& stream) {
      ByteString data = regionInfo({0, 0, 8, 8});
      data.insert(data.end(), tail.begin(), tail.end());
      stream.add(type, data);
      stream.segments.back().claimedLength = length;
    };
  }
};

TEST_F(Jb2Stream, TheStandardsOwnExampleDecodes) {
  // The first four segments of T.88 H.1: two dictionaries, the page and its line of text.
  const ByteString stream = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x01, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xE9, 0xCB, 0xF4, 0x00, 0x26, 0xAF, 0x04,
      0xBF, 0xF0, 0x78, 0x2F, 0xE0, 0x00, 0x40, 0x00, 0x00, 0x00, 0x01, 0x30, 0x00, 0x01,
      0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
      0x01, 0x01, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
      0x00, 0x02, 0xE5, 0xCD, 0xF8, 0x00, 0x79, 0xE0, 0x84, 0x10, 0x81, 0xF0, 0x82, 0x10,
      0x86, 0x10, 0x79, 0xF0, 0x00, 0x80, 0x00, 0x00, 0x00, 0x03, 0x07, 0x42, 0x00, 0x02,
      0x01, 0x00, 0x00, 0x00, 0x31, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x08, 0x00,
      0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0C, 0x09, 0x00, 0x10, 0x00, 0x00,
      0x00, 0x05, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x40, 0x07, 0x08, 0x70, 0x41, 0xD0};
  // The page is 64 x 56 and the text region 37 x 8 at (4, 1). A target of 42 x 9 takes in the
  // whole region with one white column at its right.
  ASSERT_EQ(decode(stream, {42, 9}), "");
  EXPECT_EQ(page, drawing({
                      "..........................................",
                      ".....####....####...####....####....####..",
                      "....#....#.......#..#...#.......#..#....#.",
                      "....#........#####..#...#...#####..#......",
                      "....#.......#....#..#...#..#....#..#......",
                      "....#....#..#....#..####...#....#..#....#.",
                      ".....####....#####..#.......#####...####..",
                      "....................#.....................",
                      "....................#.....................",
                  }));
  EXPECT_EQ(reports, std::vector{kEndOfData}) << "the end of the stream is reported, once";
}

// Overlapping symbols cancel under XOR but not under OR, so both operators are tried. A target
// smaller than the page gets its upper left part, and a larger one stays white beyond it.
TEST_F(Jb2Stream, InstancesAreCutToTheRegionAndThePageToTheTarget) {
  for (const Operator op : {kOr, kXor}) {
    Picture whole(64, 48, 1, 1, 0);
    drawRegion(whole, {.symbolOperator = op});
    for (const Size size : {Size{64, 48}, {32, 20}, {5, 5}, {100, 60}}) {
      Picture expected(size.width, size.height, 1);
      combine(expected, whole, {});
      ASSERT_EQ(decode(sample({.symbolOperator = op}).write(), size), "");
      EXPECT_EQ(page, expected);
    }
  }
}

TEST_F(Jb2Stream, ThePageIsFixedByTheFirstRegionDrawn) {
  Stream stream;
  stream.addDictionary(kSymbols);
  // The symbol is 9 wide at x = 11 and ends exactly at the region's edge of 20.
  stream.addText({0, 0, 20, 12}, {0}, kSymbols, {{3, 11, 0}});
  // This page information comes after a region has been drawn, so neither its size nor its black
  // default takes effect: the expected page is white around the symbol.
  stream.addPage({64, 48}, true);
  Picture expected(64, 48, 1);
  combine(expected, kSymbols[3], {11, 0});
  ASSERT_EQ(decode(stream.write()), "");
  EXPECT_EQ(page, expected);
  // The page stays at the first region's 20 x 12, so a region one column wider is refused although
  // it would fit in 64 x 48.
  stream.addText({0, 0, 21, 12}, {0}, kSymbols, {});
  EXPECT_EQ(decode(stream.write()), "107 region extends off page");
}

TEST_F(Jb2Stream, DictionariesExportRunsOfImportedAndNewSymbols) {
  Stream stream;
  // Each of these leaves a last run unread.
  const uint32_t first =
      stream.addDictionary({kSymbols[0], kSymbols[3]}, {.exportRuns = {0, 1, 1}});
  // Export runs alternate between skipping and exporting, starting with a skip. The dictionary
  // before this one skips 0, exports 1 and skips 1, so it gives symbol 0 alone; this one gives 1
  // and 3.
  const uint32_t second = stream.addDictionary({kSymbols[1], kSymbols[3]});
  // The imports 0, 1, 3 come before the new symbols 2, 2, 3. The runs skip none, export 0 and 1,
  // skip the imported 3 and the first 2, export the second 2 and skip the rest. The result is 0,
  // 1, 2.
  const uint32_t merged = stream.addDictionary(
      {kSymbols[2], kSymbols[2], kSymbols[3]},
      {.bitmapSize = Table::custom(1), .imports = {first, second}, .exportRuns = {0, 2, 2, 1, 1}});
  const uint32_t empty = stream.addDictionary({});
  // The imports are 1 and 3, since the empty dictionary adds none. Skipping one and exporting one
  // leaves 3.
  const uint32_t last =
      stream.addDictionary({}, {.imports = {empty, second}, .exportRuns = {1, 1}});
  stream.add(kProfiles, {0, 0, 0, 1});
  stream.addPage({64, 48});
  // In reference order the dictionaries give 0, 1, 2, nothing, nothing, 3, nothing, which is
  // kSymbols again. An empty dictionary must not shift the numbers of those after it.
  stream.addText(kRegion, {merged, empty, empty, last, empty}, kSymbols, kPlacements);
  stream.add(kEndOfStripe, ByteString(8));
  stream.add(kEndOfPage);
  stream.add(kEndOfFile);
  ASSERT_EQ(decode(stream.write()), "");
  EXPECT_EQ(page, samplePage());
}

TEST_F(Jb2Stream, ADeclaredLengthLeadsNeitherBackNorOutOfTheStream) {
  // A length of 0 ends before data that has already been read, and the large ones run on past the
  // dictionary. In all three cases the page comes out whole, so reading must go on where the
  // dictionary's data really ended.
  for (const uint32_t length : {0u, 5000u, UINT32_MAX}) {
    Stream stream = sample();
    stream.segments[0].claimedLength = length;
    ASSERT_EQ(decode(stream.write()), "") << length;
    EXPECT_EQ(page, samplePage());
  }
}

TEST_F(Jb2Stream, ThePaddingOfARawSymbolIsNotDrawn) {
  const Picture dot = drawing({"#"});
  Stream stream;
  stream.addDictionary({dot}, {.rawBitmaps = true});
  ByteString& data = stream.segments[0].data;
  // The symbol is one pixel wide, so its raw byte 0x80 holds one pixel and seven bits of padding.
  // The exchange checks that this is the right byte and sets the padding too. Drawn unmasked, the
  // instance at x = 2 would be eight pixels wide.
  ASSERT_EQ(std::exchange(data[data.size() - 3], 0xFF), 0x80);
  stream.addText({0, 0, 32, 1}, {0}, {dot}, {{0, 2, 0}, {0, 31, 0}});
  ASSERT_EQ(decode(stream.write(), {32, 1}), "");
  EXPECT_EQ(page, drawing({"..#............................#"}));
}

TEST_F(Jb2Stream, HugeClaimsCostNothing) {
  Stream stream;
  // Two classes of the greatest height, with a symbol of width 0: one raw and one MMR-coded.
  for (const int length : {0, 1}) {
    // A bitmap size of 0 marks raw data and any other gives the count of MMR bytes. With a width
    // of 0 there are no pixels, so a height of INT32_MAX must cost neither memory nor a walk over
    // the rows.
    ByteString data = dictionaryData(0, 1, {{5, INT32_MAX}, {3, 0}, {3, kOob}, {1, length}});
    data.resize(data.size() + length, 0xFF);
    stream.add(kDictionary, data);
  }
  const uint32_t number = stream.addDictionary(kSymbols);
  // At one bit a pixel such a page would take 1.8 GB, and the region as much again. Only the
  // target's 64 x 48 pixels are looked at.
  stream.addPage({120'000, 120'000}, true);
  // The symbol's right edge comes to exactly INT32_MAX. The region's black default XORed with the
  // black page gives white.
  stream.addText({0, 0, 120'000, 120'000}, {number}, kSymbols, {{0, INT32_MAX - 5, INT32_MAX - 9}},
                 {.defaultPixel = true, .regionOperator = kXor});
  ASSERT_EQ(decode(stream.write()), "");
  EXPECT_EQ(page, Picture(64, 48, 1));
}

TEST_F(Jb2Stream, SymbolsExportedOverAndOverCostNoMemory) {
  Stream stream;
  uint32_t last = stream.addDictionary(kSymbols);
  uint32_t count = kSymbols.size();
  // Each round imports the last dictionary twice and exports everything, so 28 rounds take 4
  // symbols to 2^30. Listing the symbols one by one would grow just as fast; the exports must be
  // kept as runs over their sources.
  for (; count < 1u << 30; count *= 2) {
    last = stream.addDictionary({}, {.imports = {last, last}, .exportRuns = {0, count * 2}});
  }
  // The symbols repeat, so these are the four in order, from either side of a seam.
  const uint32_t picked = stream.addDictionary(
      {}, {.imports = {last}, .exportRuns = {count / 4, 1, count / 4 - 4, 1, 4, 2}});
  stream.addPage({64, 48});
  stream.addText(kRegion, {picked}, kSymbols, kPlacements);
  ASSERT_EQ(decode(stream.write()), "");
  EXPECT_EQ(page, samplePage());

  // Too many to number.
  stream.addText(kRegion, {last, last}, {}, {});
  // Two references to 2^30 symbols make 2^31, one more than INT32_MAX.
  EXPECT_EQ(decode(stream.write()), kNoMemory);
}

TEST_F(Jb2Stream, BadHeadersAndStructureSegmentsFail) {
  // In page information the width is at offset 0 and the flags at 16. The last check below claims
  // 2^29 - 1 references with two bytes behind the claim: the count's top three bits mark the long
  // form and 29 are left for the number. Its answer must be the end of the data, not a lack of
  // memory.
  expectFailures({
      {"107 bad referenced segment number", append(kEndOfPage, {}, {3})},
      {kEndOfData, [](Stream& stream) { stream.segments[0].retain = false; }},
      {"107 bad segment type", append(5)},
      {"107 tables segment referencing another segment", append(kTables, {}, {0})},
      {"107 page info segment referencing another segment", append(kPageInfo, {}, {0})},
      {"107 reserved flag is 1 in page info segment", setByte(1, 16, 0x80)},
      {kNoMemory, setField(1, 0, UINT32_MAX)},
      {"107 end of page segment referencing another segment", append(kEndOfPage, {1}, {0})},
      {"107 end of page segment has data!", append(kEndOfPage, {1})},
      {"107 end of stripe segment referencing another segment", append(kEndOfStripe, {}, {0})},
      {"107 end of file segment referencing another segment", append(kEndOfFile, {}, {0})},
      {"107 end of file segment has data!", append(kEndOfFile, {1})},
  });
  // As many references as a header can claim.
  EXPECT_EQ(decode({0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}), kEndOfData);
}

TEST_F(Jb2Stream, BadRegionsFail) {
  // Width, height, x, y and flags are at offsets 0, 4, 8, 12 and 16. A width of 56 at x = 9 ends
  // at 65, one past the page. The low three bits of 0x0D are 5, which is no operator, and its bit
  // 3 is reserved; the operator is reported, so it is checked first. UINT32_MAX as a length means
  // unknown, whereas one less is an ordinary length beyond the data.
  const std::string offPage = "107 region extends off page";
  expectFailures({
      {offPage, setField(2, 0, 56)},
      {offPage, setField(2, 4, -1)},
      {offPage, setField(2, 8, -9)},
      {offPage, setField(2, 12, INT32_MAX)},
      {"107 bad combination operator", setByte(2, 16, 0x0D)},
      {"107 bad region flags", setByte(2, 16, 0x08)},
      {"", appendGeneric(kGeneric, {0x02, 5, 0xFF, 1, 2, 3})},
      {"107 generic region segment can't refer to anything", append(kGeneric, {}, {0})},
      {"2 bad AT params", appendGeneric(kGeneric, {0x00, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0})},
      {"107 non-immediate streaming generic region",
       appendGeneric(kIntermediateGeneric, {1}, UINT32_MAX)},
      {"6", appendGeneric(kGeneric, {1}, UINT32_MAX)},
      {kNoMemory, appendGeneric(kGeneric, {1}, 17)},
      {kEndOfData, appendGeneric(kGeneric, {1}, UINT32_MAX - 1)},
  });
}

// After the region information come the flags at 17 and 18, the Huffman flags at 19 and 20 and the
// instance count at 21, high bytes first. The sample has seven instances, so a count of 5 is
// overrun and INT32_MAX runs out of data.
TEST_F(Jb2Stream, BadTextRegionsFail) {
  // The table for first S must have no out-of-band value and the one for delta S must have one, so
  // each case supplies a table of the other kind.
  const auto withTables = [](const TextOptions& options) {
    return [=](Stream& stream) { stream.addText(kRegion, {0}, kSymbols, {}, options); };
  };
  expectFailures({
      {"107 bad template flag for non-refining symbol region", setByte(2, 17, 0x80)},
      {"6", setByte(2, 18, 0x03)},
      {"107 bad SBHUFFFS specification", setByte(2, 20, 0x02)},
      {"107 bad SBHUFFRDW specification", setByte(2, 20, 0x80)},
      {"107 bad SBHUFFRDH specification", setByte(2, 19, 0x02)},
      {"107 bad SBHUFFRDX specification", setByte(2, 19, 0x08)},
      {"107 bad SBHUFFRDY specification", setByte(2, 19, 0x20)},
      {kBadParameter, setByte(2, 19, 0x40)},
      {"107 wrong OOB capabilities", withTables({.firstS = Table::custom(8)})},
      {"107 wrong OOB capabilities", withTables({.deltaS = Table::custom(6)})},
      {"107 bad referenced segment type",
       [](Stream& stream) {
         // The page information has to be retained, or the reference to it would fail as missing
         // before its type is looked at.
         stream.segments[1].retain = true;
         stream.segments[2].referred = {0, 1};
       }},
      {"107 too many runcodes",
       [](Stream& stream) { stream.addText(kRegion, {0}, std::vector(5, kSymbols[0]), {}); }},
      {"107 too many symbol instances", setField(2, 21, 5)},
      {kBadStream, setField(2, 21, -1)},
      {kEndOfData, setField(2, 21, INT32_MAX)},
      // Arithmetic coding, whose first decision fails.
      {kEndOfData, setByte(2, 18, 0x00)},
  });
}

TEST_F(Jb2Stream, BadDictionariesFail) {
  // Each such dictionary imports the sample's four symbols, so an export run of 5 passes the end
  // with no new symbols, and a run of 3 is too long where 2 exports are declared.
  const auto dictionary =
      [](uint32_t exported, uint32_t added,
         std::initializer_list<std::pair<int, std::optional<int64_t>>> numbers) {
        return append(kDictionary, dictionaryData(exported, added, numbers), {0});
      };
  // The 1 x 1 symbol takes one bit, so one of the five MMR bytes is used. Four are left over, one
  // more than the decoder takes as padding.
  ByteString spareBytes = dictionaryData(0, 1, {{5, 1}, {3, 1}, {3, kOob}, {1, 5}});
  spareBytes.resize(spareBytes.size() + 5, 0xFF);
  expectFailures({
      {"107 non-zero Huffman table specifier in non-Huffman symbol dictionary",
       setByte(0, 1, 0x40)},
      {"107 bad SDHUFFDH specification", setByte(0, 1, 0x09)},
      {"107 bad SDHUFFDW specification", setByte(0, 1, 0x21)},
      {"107 context used or retained in Huffman symbol dictionary", setByte(0, 0, 0x02)},
      {"6", setByte(0, 1, 0x03)},
      {kBadParameter, setByte(0, 1, 0x81)},
      {kBadParameter,
       [](Stream& stream) {
         stream.addDictionary({}, {.imports = {stream.add(kTables, Table{}.write())}});
       }},
      {"107 wrong OOB capabilities",
       [](Stream& stream) { stream.addDictionary({}, {.deltaWidth = Table::custom(1)}); }},
      {kBadStream, setField(0, 2, -1)},
      {kBadStream, setField(0, 6, -1)},
      {"107 too many symbols", setField(0, 6, 2)},
      {"107 bad height class height", dictionary(0, 1, {{5, 0}})},
      {"107 bad symbol width", dictionary(0, 2, {{5, 1}, {3, 4}, {3, -5}})},
      {kNoMemory, dictionary(0, 2, {{5, 1}, {3, INT32_MAX}, {3, 1}})},
      {kNoMemory, dictionary(0, 2, {{5, 1}, {3, INT32_MAX}, {3, 0}, {3, kOob}})},
      {kEndOfData, dictionary(0, 1, {{5, 1 << 20}, {3, 1 << 20}, {3, kOob}, {1, 0}})},
      {kEndOfData, dictionary(0, 1, {{5, 1}, {3, 1}, {3, kOob}, {1, INT32_MAX}})},
      // This bitmap would fit by itself, but not beside those of the first dictionary.
      {kNoMemory, dictionary(0, 1, {{5, INT32_MAX / 4}, {3, 32}, {3, kOob}, {1, 1}, {1, 1 << 16}})},
      {"107 not all MMR-encoded data consumed", append(kDictionary, spareBytes)},
      {"107 too many symbols exported", dictionary(2, 0, {{1, 0}, {1, 3}})},
      {"107 too many symbols exported", dictionary(INT32_MAX, 0, {{1, 5}})},
      {kBadStream,
       [](Stream& stream) {
         stream.addDictionary(kSymbols, {.bitmapSize = {-100'000, {{1, 17}}}});
         // Segment 3 is the custom table for bitmap sizes, with its low bound at offset 1 and its
         // high bound at 5. Moving both down by 100,000 after the dictionary was coded turns the
         // same bits into a negative size.
         setWord(stream.segments[3].data, 1, -200'000);
         setWord(stream.segments[3].data, 5, -100'000);
       }},
      // Arithmetic coding, whose first decision fails; and with no decision, whose end does.
      {kEndOfData, append(kDictionary, {0x04, 0, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0})},
      {kEndOfData, append(kDictionary, {0x04, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
  });
}

TEST_F(Jb2Stream, AStreamCutInsideASegmentFails) {
  const Stream stream = sample({.firstS = Table::custom(7)}, {.rawBitmaps = true});
  const ByteString whole = stream.write();
  size_t successes = 0;
  for (auto end = whole.begin(); end != whole.end(); ++end) {
    const std::string failure = decode({whole.begin(), end});
    if (failure.empty()) ++successes;
    ASSERT_TRUE(failure.empty() || failure == kEndOfData) << failure;
  }
  // A cut between two segments is a valid stream. The empty prefix counts and the whole stream is
  // not tried, so n segments give cuts after 0 to n - 1 of them, which is n successes.
  EXPECT_EQ(successes, stream.segments.size());
}

TEST_F(Jb2Stream, EveryAllocationMayFail) {
  Stream stream = sample({.regionOperator = kXor, .deltaS = Table::custom(9)});
  stream.addGeneric(kSymbols[0]);
  // Twelve symbols are exported here, four from each of three references to one dictionary. The
  // next dictionary imports these and four more, skips one and exports 15.
  const uint32_t thrice = stream.addDictionary({}, {.imports = {0, 0, 0}, .exportRuns = {0, 12}});
  stream.addDictionary({}, {.imports = {thrice, 0}, .exportRuns = {1, 15}});
  // Retained segments stay alive until the end, so a failure late in the stream has the most to
  // release.
  for (Segment& segment : stream.segments) segment.retain = true;
  const ByteString bytes = stream.write();
  for (int successes = 0;; ++successes) {
    // Each round lets one more allocation succeed before the failure. Once a decode ends with the
    // failure still pending, every allocation on the way has had its turn, and the page of that
    // last, undisturbed decode is checked.
    memory.failAfter(successes);
    const std::string failure = decode(bytes);
    if (memory.cancelFailure()) break;
    ASSERT_TRUE(failure == kNoMemory || failure == "10005 Insufficient Memory") << failure;
  }
  EXPECT_EQ(page, samplePage());
}

}  // namespace
}  // namespace mrc::test
