// The tables segment, which carries a custom code table: ITU-T T.88 7.4.13 and B.2.
#include "jb2/src/libjbig2/segment_util.h"

namespace mrc {
namespace {

using enum HbxResult;
using enum Jb2HuffLine::Kind;

// Turns a tables segment into a Huffman table. The settings come from whole bytes and pass in a
// TableHeader to readLines, which reads the lengths of each line bit by bit. Codes are then
// assigned from the lengths and the lookup is built last, so those steps can't be swapped. The
// segment receives the table only if all of them succeed.
struct TableHeader {
  bool hasOob = false;
  int prefixBits = 0;  // The sizes of the fields that hold each line's lengths.
  int rangeBits = 0;
  int32_t low = 0;
  int32_t high = 0;
};

HbxResult readHeader(Jb2Source& source, TableHeader& header) {
  uint8_t flags = 0;
  MRC_TRY(jb2SourceReadFields(source, flags, header.low, header.high));
  header.hasOob = bitField(flags, 0);
  // The fields store the size less one, giving 1 to 8 bits. Flags 0x2B mean an out-of-band line,
  // 6-bit prefix lengths and 3-bit range lengths.
  header.prefixBits = static_cast<int>(bitField(flags, 1, 3)) + 1;
  header.rangeBits = static_cast<int>(bitField(flags, 4, 3)) + 1;
  return kOk;
}

HbxResult readLength(Jb2BitFile& bits, int fieldBits, uint8_t longest, uint8_t& length) {
  uint32_t value = 0;
  MRC_TRY(jbfReadBits(bits, fieldBits, value));
  // The limit matters beyond this function, as a range length becomes a shift count in readLines.
  HBX_REQUIRE(*bits.state, value <= longest, kInvalidParameter);
  length = value;
  return kOk;
}

HbxResult readLines(Jb2BitFile& bits, const TableHeader& header, Vector<Jb2HuffLine>& lines) {
  const auto readLine = [&](Jb2HuffLine::Kind kind, int64_t low) {
    Jb2HuffLine line = {.kind = kind, .rangeLow = low};
    MRC_TRY(readLength(bits, header.prefixBits, Jb2HuffLine::kLongestPrefix, line.prefixLength));
    if (kind == kOrdinary) {
      MRC_TRY(readLength(bits, header.rangeBits, Jb2HuffLine::kLongestRange, line.rangeLength));
    } else if (kind != kOob) {
      line.rangeLength = Jb2HuffLine::kLongestRange;
    }
    return hbxAllocated(*bits.state, lines.push(line));
  };
  // Each line begins where the one before it ends: from 0, range lengths 3 and 4 give starts 0 and
  // 8, then 24. The 64-bit sum can't overflow near the top of the int32_t range.
  for (int64_t low = header.low; low < header.high; low += int64_t{1} << lines.back().rangeLength) {
    MRC_TRY(readLine(kOrdinary, low));
  }
  // Widened first, because `low` may be the smallest int32_t.
  MRC_TRY(readLine(kLower, int64_t{header.low} - 1));
  MRC_TRY(readLine(kUpper, header.high));
  return header.hasOob ? readLine(kOob, 0) : kOk;
}

}  // namespace

HbxResult jb2DecodeTables(Jb2File&, Jb2Source& source, Jb2Segment& segment, Jb2Referred) {
  const HbxState& state = source.state;
  HBX_REQUIRE(state, segment.references.empty(), "tables segment referencing another segment");
  TableHeader header;
  MRC_TRY(readHeader(source, header));
  auto table = makeOwned<Jb2OwnedHuffTable>(state.memory, state.memory);
  HBX_REQUIRE(state, table, kOutOfMemory);

  Jb2BitFile bits;
  MRC_TRY(jbfNewSourceReader(source, bits));
  MRC_TRY(readLines(bits, header, table->lines));
  jbfCloseReader(bits);

  MRC_TRY(jb2HuffAssignCodes(*table, state));
  MRC_TRY(jb2HuffBuildLookup(*table, state));
  segment.data = std::move(table);
  return kOk;
}

void jb2FreeTablesSegment(Jb2Segment& segment) { segment.data = {}; }

}  // namespace mrc
