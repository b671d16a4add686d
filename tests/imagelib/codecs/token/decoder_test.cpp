// Token dictionaries and pages: streams spelled out bit by bit, and whole pages from the encoder.
#include <string>

#include "imagelib/codecs/token/bitmap.h"
#include "imagelib/codecs/token/token_decoder.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/bit_writer.h"
#include "tests/support/token_encoder.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using Rows = std::vector<std::string>;

// Bits spelled out; a '|' pads to a whole byte.
ByteString stream(std::string_view digits) {
  BitWriter writer;
  for (const char digit : digits) digit == '|' ? writer.alignToByte() : writer.put({&digit, 1});
  return writer.bytes();
}

Rows rowsOf(const PIXR& raster) {
  const Picture picture = pictureOf(raster);
  Rows rows(picture.height);
  for (int y = 0; y < picture.height; ++y) {
    // Works for bilevel pictures only, since there are just the two characters for a sample.
    for (int x = 0; x < picture.width; ++x) rows[y] += ".#"[picture.at(x, y)];
  }
  return rows;
}

// One class of height 2, with use counts 0 and 2. Its symbols get the codes 0 and 1:
//   ###  #...#
//   #..  .###.
const std::string kTwoSymbols = "00000000 0  10  1110000 100  110 101  1110111";
// The leading byte is the length of the coded bitmap; 0 means that plain rows follow. The class
// has one bitmap with its symbols side by side, so each row here is 3 + 5 bits, one byte.
const std::string kPlainRows = "00000000| 111 10001  100 01110";
// Horizontal (0, 4), vertical -1, vertical 0; vertical 0, -3, -3, -1, 0.
const std::string kCodedRows = "001 00110101 011 010 1  1 0000010 0000010 010 1|";
// Read as a size step this would be 3 + 7 = 10. In place of a width step it closes a class, and in
// place of a height step the dictionary.
const std::string kEnd = "1110111";

class TokenDecoder : public ImagelibTest {
 protected:
  TokenDecoder() { EXPECT_EQ(ip_createTCInfo(memory.allocator(), &store), kOk); }

  IpwResult load(const ByteString& dictionary, uint32_t number = 0) {
    // Adds to whatever the store holds already, whereas loadAnew starts from an empty store.
    return i_decodeTCSymbols(state, *store, dictionary, number, kTCDictionaryMode);
  }
  IpwResult loadAnew(const std::string& digits) {
    MRC_TRY(ip_createTCInfo(memory.allocator(), &store));
    return load(stream(digits));
  }
  IpwResult draw(const ByteString& page, Size size, Size rasterSize) {
    // A new blank raster each time, so nothing drawn by an earlier page can show in the result.
    // The size given to the decoder is the page's, which may be larger than the raster.
    raster = blank({rasterSize.width, rasterSize.height, 1, k300Dpi});
    return i_decodeTCPage(state, *store, page, size, viewOf(*raster));
  }
  IpwResult draw(const std::string& digits, Size size) { return draw(stream(digits), size, size); }

  IpwResult loadAll(const TokenStreams& streams, const TokenOptions& options) {
    MRC_TRY(ip_createTCInfo(memory.allocator(), &store));
    for (size_t i = 0; i < streams.dictionaries.size(); ++i) {
      // Needs a number in the options for each dictionary of the streams.
      MRC_TRY(load(streams.dictionaries[i], options.dictionaryNumbers[i]));
    }
    return kOk;
  }

  void expectRoundTrip(const TokenText& text, const TokenOptions& options,
                       const std::vector<Picture>& pictures) {
    const TokenStreams streams = encodeTokens(text, options);
    // All dictionaries go into one store before the first page is drawn. The pictures must stand
    // in the order of the pages.
    ASSERT_EQ(loadAll(streams, options), kOk);
    for (size_t i = 0; i < pictures.size(); ++i) {
      const Size size = {pictures[i].width, pictures[i].height};
      ASSERT_EQ(draw(streams.pages[i], size, size), kOk);
      ASSERT_EQ(pictureOf(*raster), pictures[i]);
    }
  }

  Owned<TCCompressionInfo> store;
  OwnedPixr raster;
};

// A page's header is its instance count, S offset, strip code, three selectors and transposition.
// A strip is its step and first-S step, then instances (T offset and code) with S steps between.
const std::string kBothSymbols = "00000010 0000 00 00 00 00 0  100 000000001 0 011 1 00  0";
// T starts one strip above the page, so the strip step 100, a 2, leads to row 1, the bottom row of
// both symbols. The first S is 1, and the symbol of width 3 ends in column 3. The S step 011, a 2,
// counts from that last column, so the second symbol starts in column 5.
const Rows kBothDrawn = {".###.#...#", ".#....###."};

TEST_F(TokenDecoder, InstancesLandWhereTheStreamSays) {
  // In the case of strips of 4, the step 1 leads from -4 to 0 and the T offsets 1 and 2 give the
  // bottom rows. The first symbol ends in column 2, and the S step of 0 plus the S offset of 2
  // puts the next one in column 4. In the transposed case S runs down the page: 0, then 1 at the
  // foot of the first symbol, then 3. The second symbol would reach column 6 of a page of 6
  // columns, and is moved left by one.
  const struct {
    const char* what;
    std::string page;
    Rows expected;
  } cases[] = {
      {"T is the bottom row", kBothSymbols, kBothDrawn},
      {"strips of 4 have two offset bits, and the S offset adds to each step",
       "00000010 0010 11 00 00 00 0  0 000000000 01 0 1010 10 0 00  0",
       {"###....", "#...###", "....#.."}},
      {"S goes on from where an instance would have been without the right edge",
       "00000010 0000 00 00 00 00 0  100 000001001 0 1111100011 0 00  0",
       {".###.###", ".#...#.."}},
      {"instances are shifted in from the left and the top",
       "00000001 0000 00 00 00 00 0  0 111011101 0 00  100",
       {"###.", "#..."}},
      {"but cut at the bottom",
       "00000001 0000 01 00 00 00 0  100 000000000 1 0 00  0",
       {"...", "...", "###"}},
      {"a symbol wider than the page keeps its right end",
       "00000001 0000 00 00 00 00 0  100 000000000 1 00  0",
       {"..#", "##."}},
      {"transposed, S advances by heights and the page ends at its width",
       "00000010 0000 00 00 00 00 1  101 000000000 0 011 1 00  1100",
       {"..###.", "..#...", "......", ".#...#", "..###."}},
  };
  ASSERT_EQ(loadAnew(kTwoSymbols + kPlainRows + kEnd), kOk);
  // In the third case S is 9 on a page 8 wide. The symbol is drawn in columns 5 to 7, but S goes
  // on to 11 as if it had not been moved, and the step of -10 leads to column 1. Counted from the
  // drawn edge it would lead to -3.
  for (const auto& c : cases) {
    const Size size = {static_cast<int>(c.expected[0].size()), static_cast<int>(c.expected.size())};
    EXPECT_EQ(draw(c.page, size), kOk) << c.what;
    EXPECT_EQ(rowsOf(*raster), c.expected) << c.what;
    // Clipped symbols must not touch the memory around the raster either.
    EXPECT_TRUE(surroundIsClear(*raster)) << c.what;
  }
}

TEST_F(TokenDecoder, DrawingIsClippedToTheStripButPlacedOnThePage) {
  ASSERT_EQ(loadAnew(kTwoSymbols + kPlainRows + kEnd), kOk);
  // Instances end in rows 1 and 78 of a page of 100.
  const ByteString page = stream(
      "00000010 0000 00 00 00 00 0  100 000000010 0 00  1111110000000 000000000 1 00  1111011111");
  // The first symbol covers columns 2 to 4, which fit a page of 8, so the strip of 4 columns and
  // one row shows two pixels of its upper row. Placed by the strip's width, it would be moved to
  // column 1. The second instance lies wholly below the strip.
  EXPECT_EQ(draw(page, {8, 100}, {4, 1}), kOk);
  EXPECT_EQ(rowsOf(*raster), Rows{"..##"});
  EXPECT_TRUE(surroundIsClear(*raster));
}

TEST_F(TokenDecoder, BadPagesAnswerTheirCodes) {
  const std::pair<const char*, IpwResult> cases[] = {
      {"00000000 0000 00 00 00 00 0  101", kOk},
      {"00000001 0000 00 00 00 00 0  101", kDecodeError},
      {"00000000 0000 10 00 00 00 0  101", kDecodeError},
      {"00000000 0000 00 10 00 00 0  101", kDecodeError},
      {"00000000 0000 00 00 11 00 0  101", kDecodeError},
      {"00000000 0000 00 00 00 11 0  101", kDecodeError},
      // A step of 2^32 + 140 must not wrap back onto the page.
      {"00000000 0000 11 00 00 00 0  1111111 1100000 11111111111111111111111101110100", kOk},
      {"00000000 0000 00 00", kBufferOverflow},
      {"00000001 0000 00 00 00 00 0  0 00", kBufferOverflow},
      // Five whole bytes: the closing step, a 0, may lie past the data, but nothing before it.
      {"00000010 0000 00 00 00 00 0  100 000000001 0 1010 1 0", kBufferOverflow},
      {"00000010 0000 00 00 00 00 0  100 000000001 0 011 1 00", kOk},
  };
  // The page is 10 x 2. A first step of 101, a 3, leads to row 2, past its end. That is right for
  // a page of no instances, and an error while one is still due.
  ASSERT_EQ(loadAnew(kTwoSymbols + kPlainRows + kEnd), kOk);
  for (const auto& [page, result] : cases) EXPECT_EQ(draw(page, {10, 2}), result) << page;
}

// The page uses the codes 0 and 1. A single symbol has the code 0 alone, and a symbol of no size
// gets none, so in each of these dictionaries at least the 1 leads nowhere.
TEST_F(TokenDecoder, ACodeNeedsASymbolOfItsOwn) {
  const std::string oneSymbol = "00000000 0  0  10 0  1110111 00000000| 1|" + kEnd;
  const std::string withEmptySymbol = "00000000 0  0  0 0  10 0  1110111 00000000| 1|" + kEnd;
  for (const std::string& dictionary : {"00000000 0" + kEnd, oneSymbol, withEmptySymbol}) {
    ASSERT_EQ(loadAnew(dictionary), kOk);
    EXPECT_EQ(draw(kBothSymbols, {10, 2}), kInternalError) << dictionary;
  }
}

// A class of a widthless symbol and a line of one column, each used once, 127 or 128 rows high by
// the escape of its height step. Only above 127 rows is the widthless one ranked, and so coded: it
// comes first, as the narrower.
TEST_F(TokenDecoder, AWidthlessSymbolTallerThan127RowsHasACodeOfItsOwn) {
  // The widthless symbol at S = 1 moves S back by one, as its last column is the one before it.
  // The step 010, a 1, then brings the line to column 1.
  const std::string page = "00000010 0000 00 00 00 00 0  0 000000001 0 010 1 00  1111111 00000000";
  for (const auto& [height, result] : {std::pair{127, kInternalError}, {128, kOk}}) {
    SCOPED_TRACE(height);
    // Heights count from 1, and the escape 1111 from 10: 1 + 10 + 116 is 127, and with 117 it is
    // 128.
    const std::string step = height == 127 ? "1111 01110100" : "1111 01110101";
    std::string rows;
    for (int y = 0; y < height; ++y) rows += "10000000";
    // The class is one pixel wide, so each plain row is one byte with its pixel at the top.
    ASSERT_EQ(loadAnew("00000000 0 " + step + " 0 0  10 0 1110111 00000000|" + rows + kEnd), kOk);
    EXPECT_EQ(draw(page, {3, height}), result);
    if (result == kOk) {
      EXPECT_EQ(rowsOf(*raster), Rows(height, ".#."));
    }
  }
}

TEST_F(TokenDecoder, ACodedBitmapMustUseItsBytesButForAnEofb) {
  const std::string eofb = "000000000001 000000000001";
  // The length byte has to match: the coded rows fill 5 bytes with their padding, and the 24 bits
  // of the EOFB make it 8.
  for (const std::string& rows : {"00000101|" + kCodedRows, "00001000|" + kCodedRows + eofb}) {
    ASSERT_EQ(loadAnew(kTwoSymbols + rows + kEnd), kOk);
    EXPECT_EQ(draw(kBothSymbols, {10, 2}), kOk);
    EXPECT_EQ(rowsOf(*raster), kBothDrawn);
  }
  // Nine bytes leave one over after the EOFB, and that is refused.
  EXPECT_EQ(loadAnew(kTwoSymbols + "00001001|" + kCodedRows + eofb + "0|" + kEnd), kInternalError);
}

// The escape adds 10 to both large steps, so they lie a little above the powers in their names. A
// height or a width past 2^31 is refused, and so are two symbols of 2^30 each, since their widths
// are added up for the bitmap of the class. The length 7 is refused because only 6 bytes follow
// it.
TEST_F(TokenDecoder, BadDictionariesAnswerTheirCodes) {
  const std::string step2To30 = "1111 1100000 01000000 00000000 00000000 00000000";
  const std::string step2To31 = "1111 1100000 10000000 00000000 00000000 00000000";
  const std::pair<std::string, IpwResult> cases[] = {
      {"00000000", kBufferOverflow},
      {kTwoSymbols + kPlainRows, kBufferOverflow},
      {kTwoSymbols + "00000000| 11110001", kBufferOverflow},
      {kTwoSymbols + "00000111|" + kCodedRows + kEnd, kBufferOverflow},
      {"00000000 0" + step2To31, kDecodeError},
      {"00000000 0  0" + step2To31 + "0", kDecodeError},
      {"00000000 0  0" + step2To30 + "0  0 0", kDecodeError},
      // Sizes alone take neither memory nor time.
      {"00000000 0  0" + step2To30 + "0" + kEnd + "00000000|" + kEnd, kBufferOverflow},
      {"00000000 0" + step2To30 + kEnd + "00000000|" + kEnd, kOk},
  };
  // A single symbol of width 2^30 passes the checks on sizes, but its plain row would need more
  // than 2^27 bytes, which the data does not have. A class of that height without symbols has no
  // rows to read.
  for (const auto& [digits, result] : cases) EXPECT_EQ(loadAnew(digits), result) << digits;
  EXPECT_EQ(i_decodeTCSymbols(state, *store, stream(kEnd), 0, 0), kNotImplemented);
}

TEST_F(TokenDecoder, LoadingADictionaryAgainAndAgainFillsTheStoreOnlySoFar) {
  std::string manySymbols = "00000000 0  0";
  // Each is a symbol of no width, used once. Seven rounds of 4681 make exactly 32767, so the
  // eighth goes over the limit.
  for (int i = 0; i < 4681; ++i) manySymbols += "0 0";
  const ByteString dictionary = stream(manySymbols + kEnd + "00000000|" + kEnd);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(load(dictionary), kOk);  // 32767 symbols.
  EXPECT_EQ(load(dictionary), kInvalidParameter);

  // Each class of the two symbols takes 8 bytes.
  ASSERT_EQ(loadAnew(kTwoSymbols + kPlainRows + kEnd), kOk);
  // The first class brings the total to INT32_MAX - 7, and 8 bytes more would pass INT32_MAX by
  // one. The second class is coded in 5 bytes, which would still fit, so it is the size of the
  // drawn bitmap that counts.
  store->bitmapBytes = INT32_MAX - 15;
  EXPECT_EQ(load(stream(kTwoSymbols + kPlainRows + kEnd)), kOk);
  EXPECT_EQ(load(stream(kTwoSymbols + "00000101|" + kCodedRows + kEnd)), kOutOfMemory);
}

TEST_F(TokenDecoder, TheCodeIsKeptBetweenPagesAndFollowsTheStore) {
  ASSERT_EQ(loadAnew(kTwoSymbols + kPlainRows + kEnd), kOk);
  ASSERT_EQ(draw(kBothSymbols, {10, 2}), kOk);
  // The next allocation would fail. The page is decoded directly, as draw would ask for a new
  // raster, and the failure is still pending afterwards: with the code kept, a page allocates
  // nothing.
  memory.failAfter(0);
  EXPECT_EQ(i_decodeTCPage(state, *store, stream(kBothSymbols), {10, 2}, viewOf(*raster)), kOk);
  EXPECT_TRUE(memory.cancelFailure());

  // A single pixel, used 34 times, takes over code 1.
  const std::string page = "00000001 0000 00 00 00 00 0  100 000000000 1 00  0";
  // The counts are now 0, 2 and 34. The first two symbols share the prefix 0 and become 00 and 01,
  // and the pixel gets the 1.
  ASSERT_EQ(load(stream("00000000 0  0  10 11011111  1110111 00000000| 1|" + kEnd), 1), kOk);
  EXPECT_EQ(draw(page, {5, 2}), kOk);
  EXPECT_EQ(rowsOf(*raster), (Rows{".....", "#...."}));

  // Its bitmap goes with the last symbol that used it, and the code has to be built again: 1 is
  // once more the wider symbol of the first dictionary.
  ip_removeTCSymbol(*store, store->symbols.back());
  EXPECT_EQ(store->bitmaps.size(), 1u);
  EXPECT_EQ(draw(page, {5, 2}), kOk);
  EXPECT_EQ(rowsOf(*raster), (Rows{"#...#", ".###."}));
}

TEST_F(TokenDecoder, ABitmapIsDrawnAlikeFromBothForms) {
  for (const bool coded : {false, true}) {
    const ByteString data = stream(coded ? kCodedRows : "11110001 10001110");
    raster = blank({11, 3, 1, k300Dpi});
    const PlaneView image = viewOf(*raster);
    // Lies inside the target, on a pixel that the bitmap leaves clear. It is still set afterwards,
    // so drawing adds to what is there.
    image.setPixel(7, 1, 1);
    EXPECT_EQ(token::i_drawTCBitmap(state, data, coded, true, image, {2, 1, 8, 2}), kOk);
    EXPECT_EQ(rowsOf(*raster), (Rows{"...........", "..####.#.#.", "..#...###.."}));
    // From column 4 a width of 8 would end past the 11 columns of the image.
    EXPECT_EQ(token::i_drawTCBitmap(state, data, coded, true, image, {4, 1, 8, 2}),
              kInvalidParameter);
  }
}

TEST_F(TokenDecoder, EncodedPagesComeBackUnderEveryOption) {
  const std::vector<Picture> pages = {blots(301, 170), noise(70, 45, 1), blots(90, 260, 2)};
  const TokenText text = tokenise(pages);
  // The options change at different rates, so that they meet in many combinations: strips of 1, 2
  // and 4 rows by i % 3, the step tables by i / 4 and i / 2, and transposition in the second half.
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    TokenOptions options = {.codeSet = i % 2,
                            .rawBitmaps = i % 4 == 0,
                            .eofb = i % 4 == 1,
                            .stripSize = 1 << i % 3,
                            .sOffset = i * 7 % 16,
                            .firstSTable = i / 2 % 2,
                            .sStepTable = i / 4,
                            .stripStepTable = i / 2 % 3,
                            .transposed = i >= 6,
                            .keepOrder = i % 5 == 0};
    // Numbers out of order, so that the ranks do not follow the order of loading.
    if (i % 3 == 1) options.dictionaryNumbers = {7, 0, 3};
    expectRoundTrip(text, options, pages);
  }
}

// Dots whose steps grow and change sign until they have passed every range and both escapes.
TEST_F(TokenDecoder, EveryRangeOfTheStepTablesAgreesWithTheEncoder) {
  TokenText text = {{Picture(1, 1, 1, 1, 1)}, {{4400, 48}, {4400, 200}, {2, 12000}}};
  // The dots lie on both sides of column 2200 and move apart faster and faster. With x below 2150
  // and at most 8 added, they stay within the 4400 columns.
  for (int i = 0, x = 0; x < 2150; ++i, x += 1 + x / 32) {
    const int rows = text.pages[0].height;
    text.pages[0].placements.push_back({0, 2200 - x, i % rows});
    text.pages[0].placements.push_back({0, 2200 + x, i % rows});
    text.pages[0].placements.push_back({0, 2200 + x - i % 40, i % rows});
    text.pages[0].placements.push_back({0, 2200 + x + i % 9, i % rows});
  }
  // Every other row starts at column 0 and the rows between ever further right, so the first S of
  // a strip jumps forward and back by up to 4399, beyond both escapes at about 2050.
  for (int y = 0, x = 0; y < 200; y += 2, x += 1 + x / 13) {
    text.pages[1].placements.push_back({0, 0, y});
    text.pages[1].placements.push_back({0, std::min(x, 4399), y + 1});
  }
  // Each gap between rows is one longer than the last. The last dot is in row 154 * 155 / 2 =
  // 11935 after a step of 154, which is past the longest range of the strip steps.
  for (int y = 0, step = 1; y < 12000; y += step++) text.pages[2].placements.push_back({0, 0, y});

  std::vector<Picture> pictures;
  for (const TokenPage& page : text.pages) {
    Picture& picture = pictures.emplace_back(page.width, page.height, 1);
    // Dots that fall on one another leave a single black pixel, as they do when the page is drawn.
    for (const TokenPlacement& dot : page.placements) picture.at(dot.x, dot.y) = 1;
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The order has to be kept, or the encoder could sort the dots and the steps back would be
    // lost.
    expectRoundTrip(text,
                    {.firstSTable = i % 2, .sStepTable = i, .stripStepTable = i, .keepOrder = true},
                    pictures);
  }
}

TEST_F(TokenDecoder, RunningOutOfMemoryLeavesNothingBehind) {
  const TokenStreams streams = encodeTokens(tokenise({noise(60, 60, 1)}));
  // The raster is made and the fixture's store dropped beforehand, so that only the decoding
  // itself is put to the test.
  raster = blank({60, 60, 1, k300Dpi});
  store.reset();
  expectCleanOutOfMemory([&] {
    IpwResult result = loadAll(streams, {});
    if (!failed(result)) {
      result = i_decodeTCPage(state, *store, streams.pages[0], {60, 60}, viewOf(*raster));
    }
    // Runs after a failure too, even when the store could not be created and is empty.
    ip_destroyTCInfo(&store);
    return result;
  });
}

}  // namespace
}  // namespace mrc::test
