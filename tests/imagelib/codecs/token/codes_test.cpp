// The token streams' integers, constant codes, look-up tables and page code.
#include <set>
#include <string>

#include "imagelib/codecs/token/page_code.h"
#include "imagelib/codecs/token/stream_header.h"
#include "imagelib/codecs/token/value_codes.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/bit_writer.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using namespace token;

// Reads the bits as the very last of their data.
template <typename Read>
void withBitsAtEnd(std::string_view digits, Read read) {
  BitWriter measure;
  measure.put(digits);
  // The padding goes in front, so that the last digit is the last bit of the last byte: 12 digits
  // get 4 bits before them. A reader that asks for one bit too many then runs out of data instead
  // of finding padding.
  const int padding = static_cast<int>(-measure.bitCount() % 8);
  BitWriter writer;
  writer.put(0, padding);
  writer.put(digits);
  BitReader bits(writer.bytes());
  bits.read(padding);
  read(bits);
}

// After 0 come 7 bits, after 10 come 10 bits counted from 128, and after 11 come 15 bits taken as
// they are. If the first five of those 15 are zero, 32 bits follow them instead, so 1024 is the
// least value of the 15-bit form. Cut short, only the first form is filled up with zeros: 0 11
// reads as 1100000, which is 96.
TEST(TokenInteger, EveryFormIsReadAndOnlyTheShortestMayBeCut) {
  const struct {
    const char* digits;
    IpwResult result;
    uint32_t value;
  } cases[] = {
      {"0 1111111", kOk, 127},
      {"10 0000000000", kOk, 128},
      {"10 1111111111", kOk, 1151},
      {"10 1110000000", kOk, 1024},
      {"11 000010000000000", kOk, 1024},
      {"11 111111111111111", kOk, 32767},
      {"1100000 10000000 00000000 10000000 00000001", kOk, 0x80008001},
      {"0 11", kOk, 96},
      {"10 111111111", kBufferOverflow},
      {"11 11111111111111", kBufferOverflow},
      {"1100000 10000000 00000000 10000000 0000000", kBufferOverflow},
  };
  for (const auto& c : cases) {
    withBitsAtEnd(c.digits, [&](BitReader& bits) {
      uint32_t value = 0;
      EXPECT_EQ(ip_readTCInteger(bits, &value), c.result) << c.digits;
      // The cases that fail name no value, so theirs is not compared.
      EXPECT_TRUE(failed(c.result) || value == c.value) << c.digits << " gave " << value;
    });
  }
}

// An escape is followed by a token integer that counts away from the escape's base: 1111 and then
// 3 give 10 + 3 = 13, and a lower escape at -2048 with 2 gives -2050. The lower escape 1110111110
// lies inside the range 1110 with five extra bits, so it has to be recognised first.
TEST(TokenValueCode, EscapesComeBeforeTheRangesTheyLieIn) {
  const struct {
    const ValueCode& code;
    const char* digits;
    int64_t value;
  } cases[] = {
      {kSizeSteps, "1111 00000011", 13},
      {kUseCounts[0], "111 1100000 11111111 11111111 11111111 11111111", 35 + int64_t{UINT32_MAX}},
      {kFirstSSteps[0], "1110 11110", -1},
      {kFirstSSteps[0], "1110111110 00000010", -2050},
      {kFirstSSteps[1], "1011111111 00000010", 2050},
      {kSSteps[1], "1111100 1101", -16},
      {kSSteps[1], "11111001110 00000001", -31},
      {kStripSteps[2], "101 110", 13},
      {kStripSteps[2], "101111 00000000", 140},
  };
  for (const auto& c : cases) {
    withBitsAtEnd(c.digits, [&](BitReader& bits) {
      int64_t value = 0;
      EXPECT_EQ(readValue(bits, c.code, &value), kOk);
      EXPECT_EQ(value, c.value) << c.digits;
      // A prefix or extra field of the wrong length could still give the right value, but would
      // not end on the last bit.
      EXPECT_EQ(bits.bitsLeft(), 0) << c.digits;
    });
  }
  // These nine bits would be a whole code of the range 1110, for -31 + 31 = 0, but they are also
  // the start of the longer escape. The reader has to ask for the tenth bit and so runs out.
  withBitsAtEnd("111011111", [](BitReader& bits) {
    int64_t value = 0;
    EXPECT_EQ(readValue(bits, kFirstSSteps[0], &value), kBufferOverflow);
  });
}

// A slip in a table leaves a prefix without a range, or a value without a prefix.
void expectNoGaps(const ValueCode& code, int64_t lowest, bool endsStrips = false) {
  std::set<int64_t> values;
  // The table is indexed by the next kIndexBits bits of the stream. In the S step codes the first
  // 128 entries belong to the prefix that ends a strip, which has no value, so they are passed
  // over.
  for (uint32_t next = endsStrips ? 128 : 0; next < code.ranges.size(); ++next) {
    const ValueCode::Range range = code.ranges[next];
    if (range.length == 0) {
      // The shift leaves as many leading bits of the index as the escape prefix has. An entry may
      // lack a range only if those bits are the escape itself.
      EXPECT_EQ(next >> (ValueCode::kIndexBits - code.escapePrefix.length), code.escapePrefix.bits);
    }
    // Several entries can lead to the same range; the set keeps each value once.
    for (int i = 0; range.length > 0 && i < 1 << range.extraBits; ++i)
      values.insert(range.base + i);
  }
  // The upper escape with a 0 after it gives this value. With it the count comes out only if
  // nothing between is missing: for the size steps 0 to 10 are 11 values, 10 - 0 + 1.
  values.insert(code.upperBase);
  EXPECT_EQ(*values.begin(), lowest);
  EXPECT_EQ(std::ssize(values), code.upperBase - lowest + 1);
}

TEST(TokenValueCode, EveryTableIsCompleteBetweenItsEscapes) {
  expectNoGaps(kSizeSteps, 0);
  expectNoGaps(kUseCounts[0], 0);
  expectNoGaps(kUseCounts[1], 2);
  // The lower base itself is reached through the escape with a 0, so the ranges begin one above
  // it.
  for (const ValueCode& code : kFirstSSteps) expectNoGaps(code, code.lowerBase + 1);
  for (const ValueCode& code : kSSteps) expectNoGaps(code, code.lowerBase + 1, true);
  for (const ValueCode& code : kStripSteps) expectNoGaps(code, 1);
}

TEST(TokenLookupTable, IsSizedByItsLongCodesAndRefusesCollisions) {
  EXPECT_EQ(ip_getLookupTableSize({}), 4u);
  EXPECT_EQ(ip_getLookupTableSize({0, 1, 2}), 256u);
  // The list holds the number of codes of each length, starting from length 0. Eight bits are
  // looked up first, then four at a time in blocks of 16. The 31 codes of 12 bits and one link to
  // the codes of 13 bits fill two blocks, and the two codes of 13 bits fill a third.
  EXPECT_EQ(ip_getLookupTableSize({0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 31, 2}), 256u + 3 * 16);

  LookupTable table;
  // Room for the first level and a single further block.
  ASSERT_TRUE(table.slots.allocateZeroed(kHeap, 256 + 16));
  EXPECT_EQ(ip_insertLookupCode(table, {0b10, 2}, 5), kOk);
  // The same code for the same target may be entered twice; another target is a collision, and so
  // is the longer code that starts with 10.
  EXPECT_EQ(ip_insertLookupCode(table, {0b10, 2}, 5), kOk);
  EXPECT_EQ(ip_insertLookupCode(table, {0b10, 2}, 6), kInternalError);
  EXPECT_EQ(ip_insertLookupCode(table, {0b1000000000, 10}, 6), kInternalError);
  // This takes the one block, so slot 0 now links to it. The block starts at slot 256, yet the
  // next code, whose target is 256, must not pass for a repeat of that link. The last code needs a
  // second block, for which there is no room.
  EXPECT_EQ(ip_insertLookupCode(table, {0, 10}, 7), kOk);
  EXPECT_EQ(ip_insertLookupCode(table, {0, 8}, 256), kInternalError);
  EXPECT_EQ(ip_insertLookupCode(table, {0b0100000000, 10}, 8), kBufferOverflow);
}

class TokenStore : public ImagelibTest {
 protected:
  TokenStore() { EXPECT_EQ(ip_createTCInfo(memory.allocator(), &store), kOk); }

  // One symbol for each count, ranked in this order.
  IpwResult prepare(const std::vector<uint64_t>& useCounts) {
    MRC_TRY(ip_createTCInfo(memory.allocator(), &store));
    store->onlyRepeatedSymbols = false;
    for (const uint64_t count : useCounts) {
      // All are of one size and one dictionary, so their age alone ranks them, and an index in the
      // store is also the rank.
      MRC_TRY(ip_addTCSymbol(*store, {1, 1}));
      store->symbols.back()->useCount = count;
    }
    return preparePageCodes(state, *store);
  }

  std::string codes() const {
    std::string text;
    for (const TCSymbol* symbol : store->symbols) {
      if (!text.empty()) text += ' ';
      for (int bit = symbol->code.length; bit-- > 0;) text += "01"[symbol->code.bits >> bit & 1];
    }
    return text;
  }

  Owned<TCCompressionInfo> store;
};

// Symbols without width or height get no rank, except that a widthless one higher than 127 rows
// does: 0 x 127 is left out, 0 x 200 comes fifth from zero, before the wider 10 x 200.
TEST_F(TokenStore, RanksByDictionaryHeightWidthAndAge) {
  constexpr uint32_t kNone = TCSymbol::kUnranked;
  const struct {
    int32_t dictionary;
    Size size;
    uint32_t rank;
  } symbols[] = {
      {INT32_MAX, {1, 1}, 8}, {1, {1, 2}, 7},       {0, {200, 10}, 4},    {0, {10, 200}, 6},
      {0, {5, 10}, 3},        {0, {5, 7}, 0},       {0, {5, 7}, 1},       {0, {0, 7}, kNone},
      {0, {5, 7}, 2},         {0, {0, 127}, kNone}, {0, {200, 0}, kNone}, {0, {0, 200}, 5},
  };
  for (const auto& symbol : symbols) {
    ASSERT_EQ(ip_setTCDictionary(store.get(), symbol.dictionary), kOk);
    ASSERT_EQ(ip_addTCSymbol(*store, symbol.size), kOk);
  }
  ASSERT_EQ(ip_sortTCSymbols(*store), kOk);
  for (size_t i = 0; i < std::size(symbols); ++i)
    EXPECT_EQ(store->symbols[i]->rank, symbols[i].rank);

  int32_t current = -1;
  int32_t highest = -1;
  EXPECT_EQ(ip_getTCDictionaryNumbers(store.get(), &current, &highest), kOk);
  // The current number is the one set last, not the highest.
  EXPECT_EQ(std::pair(current, highest), std::pair(0, INT32_MAX));
}

TEST_F(TokenStore, LongestCodesStartAtZeroAndTiesGoByRank) {
  // Two of these counts already add up to 2^32, so the sums need more than 32 bits.
  constexpr uint64_t kHuge = uint64_t{1} << 31;
  const std::pair<std::vector<uint64_t>, const char*> cases[] = {
      {{9}, "0"},
      {{5, 3}, "0 1"},
      {{1, 1, 2}, "00 01 1"},
      {{7, 7, 7, 7}, "00 01 10 11"},
      {{1, 1, 1}, "00 01 1"},
      // A merged pair has the lower of its ranks: it goes before these equals, and after those.
      {{1, 1, 2, 2}, "000 001 01 1"},
      {{2, 2, 1, 1}, "00 01 10 11"},
      {{kHuge, kHuge, kHuge, kHuge}, "00 01 10 11"},
  };
  // In 1 1 2 2 the pair of ones weighs 2 and goes before the other twos, so it joins the first of
  // them and the lengths are 3 3 2 1. In 2 2 1 1 the pair comes last, the twos join each other,
  // and all lengths are 2.
  for (const auto& [counts, expected] : cases) {
    ASSERT_EQ(prepare(counts), kOk);
    EXPECT_EQ(codes(), expected);
  }
}

TEST_F(TokenStore, CodesReach31BitsAnd32767Symbols) {
  // With counts 1, 2, 4 and so on, each merged sum stays below the next count, so every merge adds
  // a bit to the codes before it: 32 symbols reach 31 bits, and a 33rd would need 32.
  std::vector<uint64_t> doubling = {1};
  while (doubling.size() < 32) doubling.push_back(2 * doubling.back());
  for (const auto& counts : {doubling, std::vector<uint64_t>(32767, 1)}) {
    ASSERT_EQ(prepare(counts), kOk);
    for (uint32_t index = 0; index < counts.size(); ++index) {
      const PrefixCode code = store->symbols[index]->code;
      // The look-up takes the code at the top of a 64-bit word.
      const LookupTable::Slot slot =
          store->pageCodes.find(uint64_t{code.bits} << (64 - code.length));
      ASSERT_EQ(std::pair(slot.target, slot.length), std::pair(index, code.length));
    }
  }
  doubling.push_back(2 * doubling.back());
  EXPECT_EQ(prepare(doubling), kDecodeError);
  EXPECT_EQ(prepare(std::vector<uint64_t>(32768, 1)), kInvalidParameter);
}

TEST_F(TokenStore, AFailedCreationLeavesNothing) {
  // The fixture has already filled the store, so the failure must also clear what was there.
  memory.failAfter(0);
  EXPECT_EQ(ip_createTCInfo(memory.allocator(), &store), kOutOfMemory);
  EXPECT_FALSE(store);
}

TEST_F(TokenStore, APoolReusesItsElementsAndGivesAllItsBlocksBack) {
  const size_t before = memory.liveBlocks();
  ElementPool<int> pool(memory.allocator());
  std::set<int*> taken;
  int* element = nullptr;
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ip_getPoolElement(pool, &element), kOk);
    EXPECT_TRUE(taken.insert(element).second);
  }
  ip_putPoolElement(pool, *taken.begin());
  ASSERT_EQ(ip_getPoolElement(pool, &element), kOk);
  EXPECT_EQ(element, *taken.begin());
  ip_destroyElementPool(pool);
  EXPECT_EQ(memory.liveBlocks(), before);
}

TEST(TokenStreamHeader, IsReadWholeOrNotAtAll) {
  const ByteString stream = {0x54, 0x03, 0x6F, 0x8D, 0x50, 9, 'a', 'b', 0, 1, 2, 0, 3, 0, 0, 1, 4};
  Bytes in = stream;
  uint8_t version = 0;
  ASSERT_EQ(ip_readTCSignature(in, &version), kOk);
  EXPECT_TRUE(ip_isTCVersionSupported(version));
  // Fails without taking anything, as the reads below still find their fields.
  EXPECT_EQ(ip_readTCSignature(in, &version), kDecodeError);

  HeaderFields<4> plain;
  // Four shorts need one byte more than the twelve that are left. The named form below fails
  // because "ab" and its zero do not fit into two characters. Neither may move the input, or the
  // last read would not find its header whole.
  EXPECT_EQ(ip_readTCHeader(in, &plain), kBufferOverflow);
  HeaderFields<2> named;
  char name[3];
  EXPECT_EQ(ip_readTCNamedHeader(in, {name, 2}, &named), kBufferOverflow);
  ASSERT_EQ(ip_readTCNamedHeader(in, name, &named), kOk);
  EXPECT_STREQ(name, "ab");
  EXPECT_EQ(named.shorts, (std::array<uint16_t, 2>{0x102, 3}));
  EXPECT_EQ(named.last, 0x104u);
  EXPECT_TRUE(in.empty());
}

}  // namespace
}  // namespace mrc::test
