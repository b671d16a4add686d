// Gathers a text region's symbols and reads their code lengths: ITU-T T.88 7.4.3.1.7.
#include "jb2/src/libjbig2/symbol_ids.h"

#include "jb2/src/libjbig2/segment_util.h"

namespace mrc {
namespace {

using enum HbxResult;

// A run code below kFirstRepeat is a code length. The others repeat one, as kRepeats has it.
constexpr uint32_t kFirstRepeat = 32;
// So a run code's prefix length is 0 to 15.
constexpr int kRunCodeLengthBits = 4;

// The count of a repeat is `least` plus a number read from `countBits` bits.
struct Repeat {
  int countBits;
  uint32_t least;
  bool ofPrevious;  // Else of 0.
};
// Code 32 repeats the previous length 3 to 6 times, 33 gives 3 to 10 zeros, and 34 gives 11 to 138
// zeros.
constexpr Repeat kRepeats[] = {{2, 3, true}, {3, 3, false}, {7, 11, false}};

// IDs follow the order of the references, then the order of exports within each dictionary. The
// list must be finished before any ID is looked up.
HbxResult numberSymbols(const HbxState& state, Jb2Referred referred, Jb2SymbolIds& ids) {
  for (const Jb2Segment* segment : referred) {
    Jb2SymbolRun symbols;
    MRC_TRY(jb2GetReferredSymbols(*segment, symbols));
    MRC_TRY(hbxAllocated(state, ids.symbols.append(symbols)));
  }
  return hbxAllocated(state, ids.symbols.finish());
}

HbxResult readRunCodes(Jb2BitFile& bits, Jb2OwnedHuffTable& runCodes) {
  const HbxState& state = *bits.state;
  MRC_TRY(hbxAllocated(state, runCodes.lines.resize(kFirstRepeat + std::size(kRepeats))));
  // The index of a line is the run code itself, which is what decoding gives back.
  for (Jb2HuffLine& line : runCodes.lines) {
    uint32_t length = 0;
    MRC_TRY(jbfReadBits(bits, kRunCodeLengthBits, length));
    line.prefixLength = length;
  }
  MRC_TRY(jb2HuffAssignCodes(runCodes, state));
  return jb2HuffBuildLookup(runCodes, state);
}

// One byte can pass over 138 symbols that have no code, so those get no line.
HbxResult readCodeLengths(Jb2BitFile& bits, uint32_t symbolCount, Vector<Jb2HuffLine>& lines) {
  const HbxState& state = *bits.state;
  Jb2OwnedHuffTable runCodes(state.memory);
  MRC_TRY(readRunCodes(bits, runCodes));

  // Kept from one code to the next for code 32 to repeat. If that code comes first, it repeats 0.
  uint8_t length = 0;
  for (uint32_t id = 0; id < symbolCount;) {
    uint32_t code = 0;
    MRC_TRY(jb2HuffDecode(runCodes.table, bits, code));
    uint32_t times = 1;
    if (code < kFirstRepeat) {
      length = code;
    } else {
      const Repeat& repeat = kRepeats[code - kFirstRepeat];
      MRC_TRY(jbfReadBits(bits, repeat.countBits, times));
      times += repeat.least;
      if (!repeat.ofPrevious) length = 0;
    }
    // Comparing with what is left keeps `id` from passing the count, and the subtraction cannot
    // wrap because the loop holds `id` below it.
    HBX_REQUIRE(state, times <= symbolCount - id, "too many runcodes");
    for (uint32_t i = 0; length > 0 && i < times; ++i) {
      // The line carries the ID since skipped symbols shift the lines: lengths 2, 0, 0, 0, 3 make
      // two lines, for IDs 0 and 4.
      MRC_TRY(hbxAllocated(state, lines.push({.prefixLength = length, .rangeLow = id + i})));
    }
    id += times;
  }
  jbfAlignByte(bits);
  return kOk;
}

}  // namespace

HbxResult Jb2SymbolIds::decode(const Jb2Symbol*& symbol) {
  uint32_t id = 0;
  MRC_TRY(jb2DecodeSymId(*decoder, id));
  // With five symbols an arithmetic-coded ID has three bits and so can be 5 to 7. With no symbols,
  // every ID fails here.
  HBX_REQUIRE(*decoder->state, id < symbols.size(), "bad symbol ID");
  symbol = &symbols[id];
  return kOk;
}

// The symbols are gathered first because their count sets how many code lengths to read, or how
// many bits an arithmetic-coded ID has. The decoder keeps using the reader in `coded`, which must
// outlive it.
HbxResult jb2DecodeSymbolIDCodes(Jb2CodedData& coded, Jb2Referred referred, Jb2SymbolIds& ids) {
  const HbxState& state = coded.source.state;
  MRC_TRY(numberSymbols(state, referred, ids));
  const uint32_t count = ids.symbols.size();
  if (!coded.huffman) return jb2NewArithSymIdDecoder(count, coded.mq, state, ids.decoder);
  Vector<Jb2HuffLine> lines(state.memory);
  MRC_TRY(readCodeLengths(coded.bits, count, lines));
  return jb2NewHuffSymIdDecoder(std::move(lines), coded.bits, ids.decoder);
}

}  // namespace mrc
