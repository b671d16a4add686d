// The data source, bit files, Huffman tables and the integers that they decode.
#include "jb2/src/libjbig2/decint.h"
#include "jb2/src/libjbig2/writers.h"
#include "tests/jb2/fixture.h"

namespace mrc::test {
namespace {

using enum HbxResult;
using jbig2::kOob;
using jbig2::Table;
using Values = std::vector<std::optional<int64_t>>;

// Checks the coding layer from both sides: the test encoder's tables write values as bits, and the
// library has to read the same values back. A table reaches the decoder either as one of the
// library's own or by way of a stored table segment, and both routes end in the same decoding
// loop. Other tests drive sources, bit readers and sinks directly to pin down where each stops and
// what it reports.
class Jb2Coding : public Jb2Test {
 protected:
  // Stops early at a failure.
  Values decodeInts(const Jb2HuffTable& table, const ByteString& bytes, size_t count) {
    Jb2Source source = {*state, bytes};
    Jb2BitFile bits;
    OwnedIntDecoder decoder;
    EXPECT_EQ(jbfNewSourceReader(source, bits), kOk);
    EXPECT_EQ(jb2NewHuffIntDecoder(table, bits, decoder), kOk);
    Values values;
    // The count is checked first, so a complete result never triggers a read past the end and its
    // report.
    for (Jb2Int value; values.size() < count && !failed(jb2DecodeInt(*decoder, value));) {
      values.push_back(value.oob ? kOob : std::optional<int64_t>(value.value));
    }
    return values;
  }

  Values decodeInts(const Table& table, const ByteString& bytes, size_t count) {
    Jb2Segment segment = {state};
    if (failed(readSegment(jbig2::Segment{jbig2::kTables, table.write()}.write(), segment)))
      return {};
    return decodeInts(segment.as<Owned<Jb2OwnedHuffTable>>()->table, bytes, count);
  }

  template <typename Decoded>
  void expectRoundTrip(const Table& table, const Decoded& decoded, const Values& values) {
    BitWriter out;
    for (const auto& value : values) table.put(out, value);
    EXPECT_EQ(decodeInts(decoded, out.bytes(), values.size()), values);
  }
};

TEST_F(Jb2Coding, ASourceDeliversWhatItHasBeforeItFails) {
  const ByteString bytes = {0xA5, 0x0F, 0x33, 4, 5};
  Jb2Source source = {*state, bytes};
  Jb2BitFile bits;
  ASSERT_EQ(jbfNewSourceReader(source, bits), kOk);
  uint32_t value = 0;
  EXPECT_EQ(jbfReadBits(bits, 4, value), kOk);
  EXPECT_EQ(jbfPeekByte(bits), 0x50);
  EXPECT_EQ(jbfReadBits(bits, 8, value), kOk);
  EXPECT_EQ(value, 0x50u);
  // Closing drops the four bits left of 0x0F, so the source goes on at 0x33.
  jbfCloseReader(bits);

  ByteString buffer(4);
  size_t delivered = 0;
  EXPECT_EQ(jb2SourceRead(source, buffer, &delivered), kNullPointer);
  EXPECT_EQ(buffer, (ByteString{0x33, 4, 5, 0}));
  EXPECT_EQ(delivered, 3u);
  int32_t next = 0;
  EXPECT_EQ(jb2SourcePeekByte(source, next), kNullPointer);
  EXPECT_EQ(next, -1);
  EXPECT_EQ(jbfNewSourceReader(source, bits), kNullPointer);
  EXPECT_EQ(reports, std::vector(3, kEndOfData));
}

TEST_F(Jb2Coding, BytesBitsAndCodesAreReadAcrossPieces) {
  // Pieces of one byte, up to a zero.
  static constexpr uint8_t kStream[] = {0x12, 0x34, 0x56, 0x7F, 0x9A, 0};
  Jb2Source source = {*state, Bytes(kStream, 1), 0, [](Jb2Source& self) {
                        const uint8_t* next = self.data.data() + self.data.size();
                        // An empty piece at the zero marks the end of the data. The pointer then
                        // stays on the zero, so further calls give an empty piece again.
                        self.data = Bytes(next, *next != 0);
                        self.position = 0;
                        return kOk;
                      }};
  uint32_t value = 0;
  ASSERT_EQ(jb2SourceReadNumber(source, 2, value), kOk);
  EXPECT_EQ(value, 0x1234u);
  Jb2BitFile bits;
  ASSERT_EQ(jbfNewSourceReader(source, bits), kOk);
  ASSERT_EQ(jbfReadBits(bits, 11, value), kOk);
  EXPECT_EQ(value, 0x567u >> 1);
  // The five ones left of 0x7F and the first bit of 0x9A form 111111, the OOB code. The result is
  // the index of a table line, not a number.
  ASSERT_EQ(jb2HuffDecode(jb2StandardTable(2), bits, value), kOk);
  EXPECT_EQ(jb2StandardTable(2).lines[value].kind, Jb2HuffLine::kOob);
  jbfCloseReader(bits);
  EXPECT_EQ(jb2SourceReadNumber(source, 1, value), kBadLength);
}

TEST_F(Jb2Coding, TheBitWriterFillsItsSinkAndNoMore) {
  ByteString room(7);
  Jb2Sink sink = {*state, room, 1};
  Jb2BitWriter bits = jbfNewSinkWriter(sink);
  ASSERT_EQ(jbfWriteBits(bits, 0xFA, 4), kOk);
  ASSERT_EQ(jbfWriteBits(bits, 0x12345678, 32), kOk);
  ASSERT_EQ(jbfSync(bits), kOk);
  EXPECT_EQ(sink.position, 6u);
  ASSERT_EQ(jbfWriteBits(bits, 0x1FF, 9), kOk);
  // Eight of the nine ones fill the last byte, and the ninth finds no room when closing flushes
  // it.
  EXPECT_EQ(jbfCloseWriter(bits), kNullPointer);
  EXPECT_EQ(room, (ByteString{0, 0xA1, 0x23, 0x45, 0x67, 0x80, 0xFF}));
}

TEST_F(Jb2Coding, StandardTablesAreCompleteCodesOverTheirRanges) {
  // Where T.88 has each table's last ordinary line end.
  constexpr int64_t kEnds[] = {65808, 75,   75,  76, 76,  2048, 2048, 1670,
                               3339,  4166, 141, 73, 141, 3,    25};
  for (int number = 1; number <= 15; ++number) {
    SCOPED_TRACE(number);
    double coverage = 0;
    int64_t end = 0;
    Values values;
    for (const Jb2HuffLine& line : jb2StandardTable(number).lines) {
      coverage += 1.0 / (1 << line.prefixLength);
      if (line.kind == Jb2HuffLine::kOrdinary) end = line.rangeLow + (1 << line.rangeLength);
      // Indexed by the kind of line: ordinary, lower, upper, OOB. A lower line runs down from its
      // `rangeLow`, and an upper line starts at the end of the last ordinary line, which must
      // therefore come before it.
      const Values edges[] = {
          {line.rangeLow, end - 1}, {line.rangeLow, INT32_MIN}, {end, INT32_MAX}, {kOob}};
      values.insert(values.end(), edges[line.kind].begin(), edges[line.kind].end());
    }
    EXPECT_EQ(coverage, 1.0);
    EXPECT_EQ(end, kEnds[number - 1]);
    expectRoundTrip(Table::standard(number), jb2StandardTable(number), values);
    // The bits come from the standard table, so the stored copy must assign the very same codes.
    expectRoundTrip(Table::standard(number), Table::custom(number), values);
  }
  EXPECT_EQ(decodeInts(jb2StandardTable(2), bitsOf("111111 1110 101 0"), 3), (Values{kOob, 8, 0}));
  EXPECT_EQ(decodeInts(jb2StandardTable(14), bitsOf("101"), 1), Values{-1});
}

TEST_F(Jb2Coding, CustomTablesMayHaveTheLongestCodesAndTheWidestRanges) {
  // A prefix length of 0 gives a value no code, which is why 1 is missing from the values.
  const Table longCodes = {0, {{1, 0}, {0, 0}, {9, 0}, {31, 0}, {31, 0}}};
  expectRoundTrip(longCodes, longCodes, {4, 0, 2, 3});
  const Table everything = {INT32_MIN, {{1, 32}}, 2, 2};
  expectRoundTrip(everything, everything, {INT32_MIN, -1, INT32_MAX});

  BitWriter beyond;
  // Values beyond 32 bits go through the lower and upper lines and are clamped when decoded.
  everything.put(beyond, int64_t{INT32_MIN} - 5);
  everything.put(beyond, int64_t{INT32_MAX} + 5);
  EXPECT_EQ(decodeInts(everything, beyond.bytes(), 2), (Values{INT32_MIN, INT32_MAX}));
}

TEST_F(Jb2Coding, ImpossibleTablesAndUnknownCodesAreRefused) {
  const ByteString ones(8, 0xFF);
  // The first four tables are refused when read. The last two are accepted, but have no code that
  // matches a run of ones, so only decoding fails. The result is empty either way, and the report
  // tells them apart.
  const std::pair<Table, std::string> cases[] = {
      {{0, {{32, 0}}}, kBadParameter},       {{0, {{1, 33}}}, kBadParameter},
      {{0, {{1, 0}}, 0, 32}, kBadParameter}, {{0, {{1, 0}, {1, 0}, {1, 0}, {2, 0}}}, kBadParameter},
      {{0, {{1, 0}, {2, 0}}}, kBadStream},   {{}, kBadStream},
  };
  for (const auto& [table, report] : cases) {
    reports.clear();
    EXPECT_EQ(decodeInts(table, ones, 1), Values{});
    EXPECT_EQ(reports, std::vector{report});
  }
  // Stored tables may have a line too many in their last length, which is never decoded.
  EXPECT_EQ(decodeInts(Table{0, {{1, 0}, {1, 0}, {1, 0}}}, bitsOf("10"), 2), (Values{1, 0}));
}

}  // namespace
}  // namespace mrc::test
