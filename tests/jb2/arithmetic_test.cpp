// The arithmetic decoding procedures, with a script of decisions in the MQ decoder's place.
#include <deque>

#include "jb2/src/libjbig2/decint.h"
#include "jb2/src/libjbig2/symdec.h"
#include "tests/jb2/fixture.h"

namespace mrc {
namespace {

// Each test queues the decisions that a decoder should receive, runs the library, then checks the
// values or pixels it built and the contexts it asked for. The HbxEncode_mqd functions serve that
// queue from one global script without interpreting any coded bytes. They count uses in the
// context bytes themselves, so a test can see contexts pass between dictionaries. Decisions must
// be queued in the exact order in which the decoder takes them, or all later ones shift.
struct Script {
  void add(uint64_t value, int count) {
    while (count-- > 0) decisions.push_back(value >> count & 1);
  }

  // T.88 Table A.1.
  void addInts(std::initializer_list<std::optional<int64_t>> values) {
    constexpr int kBits[] = {2, 4, 6, 8, 12, 32};
    for (const std::optional<int64_t> value : values) {
      // OOB is coded as a negative zero, so a missing value sets the sign and leaves the magnitude
      // 0.
      add(!value || *value < 0, 1);
      int64_t rest = std::abs(value.value_or(0));
      int range = 0;
      // Taking off the size of each range passed leaves the offset in the last one. 84 loses 4, 16
      // and 64, and is queued as 0, 111, 0 and eight zeros.
      for (; rest >> kBits[range] != 0; ++range) rest -= 1 << kBits[range];
      add(lowBits(range), range);
      add(0, range < 5);
      add(rest, kBits[range]);
    }
  }

  void addPixels(const test::Picture& picture) {
    decisions.insert(decisions.end(), picture.samples.begin(), picture.samples.end());
  }

  std::deque<uint32_t> decisions;
  std::vector<const uint8_t*> contexts;  // Of each decision taken,
  std::vector<int> earlierUses;          // and how often it had served before.
  const uint8_t* data = nullptr;
} script;

}  // namespace

void HbxEncode_mqdInit(HbxMqDecoder&, Bytes data, HbxMqRefill, void*, const HbxState&) {
  script.data = data.data();
}

uint32_t HbxEncode_mqdDecode(HbxMqDecoder&, uint8_t& context) {
  if (script.decisions.empty()) return 6;
  script.contexts.push_back(&context);
  // Records the count before this use, so 0 marks a first use. This needs contexts that start
  // zeroed, and the byte wraps after 256 uses.
  script.earlierUses.push_back(context++);
  const uint32_t decision = script.decisions.front();
  script.decisions.pop_front();
  return decision;
}

const uint8_t* HbxEncode_mqdFinishSW(HbxMqDecoder&) { return script.data; }

namespace test {
namespace {

using enum HbxResult;
using jbig2::kOob;

class Jb2Arithmetic : public Jb2Test {
 protected:
  // The script is global, so the leftovers of one test would otherwise reach the next.
  Jb2Arithmetic() { script = {}; }

  static std::vector<ptrdiff_t> takeContexts(const uint8_t* base) {
    std::vector<ptrdiff_t> indices;
    for (const uint8_t* context : std::exchange(script.contexts, {}))
      indices.push_back(context - base);
    return indices;
  }

  // The data of a dictionary that exports its one new symbol, or none if it has none.
  static ByteString dictionaryData(int flags, uint8_t symbols) {
    // Only the high flag byte is passed on. There is one adaptive pixel, at (-2, -1), so the flags
    // must not choose template 0, which takes four.
    return {static_cast<uint8_t>(flags >> 8), 0, 0xFE, 0xFF, 0, 0, 0, symbols, 0, 0, 0, symbols};
  }

  HbxMqDecoder mq;
};

TEST_F(Jb2Arithmetic, IntegersOfEveryRangeDecodeInTheContextOfTheirBitsSoFar) {
  OwnedIntDecoder decoder;
  ASSERT_EQ(jb2NewArithIntDecoder(mq, *state, decoder), kOk);
  Jb2Int value;
  for (const int32_t number : {0, 3, -4, 19, 20, -83, 84, 339, 340, 4435, 4436, -INT32_MAX}) {
    script.addInts({number});
    ASSERT_EQ(jb2DecodeInt(*decoder, value), kOk);
    EXPECT_EQ(std::pair(value.value, value.oob), std::pair(number, false));
  }
  script = {};
  trace.clear();
  script.addInts({kOob, 84});
  ASSERT_EQ(jb2DecodeInt(*decoder, value), kOk);
  EXPECT_TRUE(value.oob);
  EXPECT_EQ(trace, (decltype(trace){{"%d", 1}, {"%d", 0}, {"%d", 0}, {"%d", 0}}));
  ASSERT_EQ(jb2DecodeInt(*decoder, value), kOk);
  // The context starts at 1 and shifts in each decision, so OOB's 1, 0, 0, 0 uses 1, 3, 6 and 12.
  // Beyond eight bits the top one stays set: 368 and a 0 give (736 & 511) | 256 = 480.
  EXPECT_EQ(
      takeContexts(decoder->contexts.data()),
      (std::vector<ptrdiff_t>{1, 3, 6, 12, 1, 2, 5, 11, 23, 46, 92, 184, 368, 480, 448, 384, 256}));
}

TEST_F(Jb2Arithmetic, SymbolIdsTakeAsManyBitsAsTheLastOneNeeds) {
  for (const auto& [count, contexts] :
       {std::pair<int, std::vector<ptrdiff_t>>{1, {}}, {4, {1, 3}}, {5, {1, 3, 6}}}) {
    OwnedSymIdDecoder decoder;
    ASSERT_EQ(jb2NewArithSymIdDecoder(count, mq, *state, decoder), kOk);
    script.decisions = {1, 0, 1};
    uint32_t id = 9;
    ASSERT_EQ(jb2DecodeSymId(*decoder, id), kOk);
    // Five symbols take three decisions and give 5, though the last ID is 4, so the range check is
    // left to the caller. One symbol takes none and gives 0.
    EXPECT_EQ(id, 0b101u >> (3 - contexts.size()));
    EXPECT_EQ(takeContexts(decoder->contexts.data()), contexts);
  }
}

TEST_F(Jb2Arithmetic, EachTemplateFormsTheContextsOfItsFigure) {
  const Point a1 = {-5, 0}, a2 = {7, -1}, a3 = {-128, -3}, a4 = {2, -4};
  // clang-format off
  const std::vector<Point> templates[] = {
      {a4, {-1, -2}, {0, -2}, {1, -2}, a3, a2, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, a1,
       {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, a1,
       {-3, 0}, {-2, 0}, {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, a1, {-2, 0}, {-1, 0}},
      {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, a1, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}}};
  // clang-format on
  constexpr int kTypicalContexts[] = {0x9B25, 0x0795, 0x00E5, 0x0195};

  // Rows 0, 4 and 5 repeat the row above, and some pixels are skipped.
  const Picture skipped = blots(140, 9, 3);
  Picture picture = noise(140, 9, 1);
  // Skipped pixels decode as white, so the expected picture must be white there too.
  combine(picture, skipped.inverted(), {}, jbig2::kAnd);
  const auto isTypical = [](int y) { return y == 0 || y == 4 || y == 5; };
  combine(picture, Picture(140, 1, 1), {}, jbig2::kReplace);
  for (const int y : {4, 5})
    combine(picture, picture.cropped(0, 3, 140, 1), {0, y}, jbig2::kReplace);

  for (uint8_t number = 0; number < 4; ++number) {
    std::vector<ptrdiff_t> expected;
    for (int y = 0; y < picture.height; ++y) {
      // The decision tells whether the row's state differs from that of the row before. Rows 3 to
      // 6 queue 0, 1, 0, 1.
      script.add(isTypical(y) != isTypical(y - 1), 1);
      expected.push_back(kTypicalContexts[number]);
      for (int x = 0; x < picture.width && !isTypical(y); ++x) {
        if (skipped.at(x, y)) continue;
        script.add(picture.at(x, y), 1);
        ptrdiff_t& context = expected.emplace_back();
        for (const auto [dx, dy] : templates[number]) {
          context = context << 1 | (picture.contains(x + dx, y + dy) && picture.at(x + dx, y + dy));
        }
      }
    }
    const Jb2GenericParams params = {number, true, {a1, a2, a3, a4}};
    ByteString contexts(jb2GABContextsNeeded(params));
    const OwnedImage image = imageOf(Picture(picture.width, picture.height, 1));
    ASSERT_EQ(jb2ArithDecodeGeneric(*image, params, contexts, mq, imageOf(skipped).get()), kOk);
    EXPECT_EQ(takeContexts(contexts.data()), expected) << int{number};
    EXPECT_EQ(pictureOf(image->packedView()), picture);
  }
}

TEST_F(Jb2Arithmetic, AGenericRegionIsRenderedOnceAndTraced) {
  ByteString data = jbig2::regionInfo({0, 0, 1, 1});
  data.insert(data.end(), {0x0E, 0xFF, 0x00});  // Template 3, typical prediction, A1 at (-1, 0).
  Jb2Segment segment = {state};
  ASSERT_EQ(readSegment(jbig2::Segment{jbig2::kGeneric, data}.write(), segment), kOk);
  EXPECT_EQ(jb2RenderGenReg(segment), kNullPointer);
  script.decisions = {0, 1};
  ASSERT_EQ(jb2RenderGenReg(segment), kOk);
  // The script has run out, so this call succeeds only by keeping the bitmap already made.
  ASSERT_EQ(jb2RenderGenReg(segment), kOk);
  EXPECT_EQ(pictureOf(segment.bitmap->packedView()), drawing({"#"}));
  EXPECT_EQ(trace, (decltype(trace){{"TP%d", 0},
                                    {"@(%4d, ", 0},
                                    {"%4d) ", 0},
                                    {"%d", 1},
                                    {"(%03lx)", 0},
                                    {"[%02x]", 1},
                                    {"%c", '\n'}}));
}

TEST_F(Jb2Arithmetic, DictionariesHandOnTheirContextsAndATextRegionDrawsTheirSymbols) {
  constexpr int kTemplate2 = 0x0800, kRetains = 0x0200, kUses = 0x0100;
  jbig2::Stream stream;
  stream.add(jbig2::kDictionary, dictionaryData(kTemplate2 | kRetains, 1));
  script.addInts({2, 3});
  script.addPixels(drawing({".##", "##."}));
  // OOB ends the height class. Export run lengths follow: none left out, then one exported.
  script.addInts({kOob, 0, 1});

  stream.add(jbig2::kDictionary, dictionaryData(kTemplate2 | kUses, 1), {0});
  script.addInts({1, 1});
  const size_t firstPixel = script.decisions.size();
  script.addPixels(drawing({"#"}));
  // The one left out is the symbol taken over from the first dictionary.
  script.addInts({kOob, 1, 1});

  // Top left corners, strips of two rows, two instances.
  ByteString text = jbig2::regionInfo({0, 0, 7, 4});
  text.insert(text.end(), {0x00, 0x14, 0, 0, 0, 2});
  stream.add(jbig2::kText, text, {0, 1});
  // The strip position starts at -2, and a step of one strip brings it to row 0. Column 1 and row
  // 1 within the strip put symbol 0 at (1, 1).
  script.addInts({1, 1, 1, 1});
  script.add(0, 1);
  // Symbol 0 ends in column 3, so a step of 2 and row 0 put the dot at (5, 0).
  script.addInts({2, 0});
  script.add(1, 1);
  script.addInts({kOob});

  EXPECT_EQ(decode(stream.write(), {7, 4}), "");
  EXPECT_EQ(page, drawing({".....#.", "..##...", ".##....", "......."}));
  // Both symbols start with a pixel that has only white around it, hence with the same context. An
  // earlier use can only come from the first dictionary.
  EXPECT_GT(script.earlierUses[firstPixel], 0);
}

TEST_F(Jb2Arithmetic, ContextsComeOnlyFromALastDictionaryThatKeptEnough) {
  jbig2::Stream stream;
  stream.add(jbig2::kDictionary, dictionaryData(0x0A00, 0));
  stream.add(jbig2::kDictionary, dictionaryData(0x0400, 0));
  stream.add(jbig2::kPageInfo, ByteString(19));
  stream.segments.back().retain = true;
  stream.add(jbig2::kDictionary, dictionaryData(0x0500, 0));
  // In {0, 1} the first dictionary kept its contexts, but the last one decides. In {0} the kept
  // contexts belong to template 2, while the last segment uses template 1.
  const std::pair<std::vector<uint32_t>, std::string> cases[] = {
      {{2}, "107 contexts used, but no symbol dictionary referenced"},
      {{0, 2}, "107 non-Huffman symbol dictionary referencing non-symbol dictionary segment"},
      {{0, 1}, "107 symbol dictionary attempting to use non-retained contexts"},
      {{0}, "107 retained contexts of another template"},
  };
  for (const auto& [referred, failure] : cases) {
    stream.segments.back().referred = referred;
    EXPECT_EQ(decode(stream.write()), failure);
  }
}

TEST_F(Jb2Arithmetic, TextRefusesAnOobForAPositionAndAnIdWithoutASymbol) {
  ByteString text = jbig2::regionInfo({0, 0, 7, 4});
  text.insert(text.end(), {0, 0, 0, 0, 0, 1});
  const ByteString stream = jbig2::Segment{jbig2::kText, text}.write();
  script.addInts({0, kOob});
  EXPECT_EQ(decode(stream), "107 bad OOB");
  // Strips of one row carry no row offset, so the ID follows these three positions. Without a
  // dictionary even ID 0 has no symbol.
  script.addInts({0, 0, 0});
  EXPECT_EQ(decode(stream), "107 bad symbol ID");
}

}  // namespace
}  // namespace test
}  // namespace mrc
