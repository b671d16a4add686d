// The integer decoding procedures of ITU-T T.88 A.2 and B.4.
#include "jb2/src/libjbig2/decint.h"

#include "base/checked.h"

namespace mrc {
namespace {

using enum HbxResult;

// Decodes integers one at a time through jb2DecodeInt, which takes the Huffman route if the
// decoder has a table and the arithmetic one otherwise. The decoders made from one Jb2CodedData
// point to its shared bit reader or arithmetic decoder, so they must not outlive it, and integers
// must be asked for in stream order between start and finish. An arithmetic decoder also keeps its
// contexts from one integer to the next.
HbxResult decodeHuffman(const Jb2HuffTable& table, Jb2BitFile& bits, Jb2Int& out) {
  uint32_t index = 0;
  MRC_TRY(jb2HuffDecode(table, bits, index));
  const Jb2HuffLine& line = table.lines[index];
  uint32_t offset = 0;
  MRC_TRY(jbfReadBits(bits, line.rangeLength, offset));
  const bool downwards = line.kind == Jb2HuffLine::kLower;
  out = {saturate<int32_t>(downwards ? line.rangeLow - offset : line.rangeLow + offset),
         line.kind == Jb2HuffLine::kOob};
  return kOk;
}

// The decisions of one integer, each in the context of those before it.
class Decisions {
 public:
  explicit Decisions(Jb2IntDecoder& decoder) : decoder_(decoder) {}

  HbxResult read(int count, uint32_t& value) {
    constexpr uint32_t kLongHistory = 256;  // From here on the oldest decisions are forgotten.
    for (value = 0; count > 0; --count) {
      uint32_t bit = 0;
      MRC_TRY(jb2DecodeDecision(*decoder_.state, *decoder_.mq, decoder_.contexts[previous_], bit));
      hbxTrace(*decoder_.state, "%d", static_cast<int32_t>(bit));
      // The leading 1 marks the length of the history: decisions 1 and 0 turn 1 into 3 and then 6.
      // From 256 on, bit 8 is kept set and the oldest bit drops out, so 300 followed by a 1 gives
      // 345, and the index stays below the 512 contexts.
      previous_ = ((previous_ << 1 | bit) & (2 * kLongHistory - 1)) | (previous_ & kLongHistory);
      value = value << 1 | bit;
    }
    return kOk;
  }

 private:
  Jb2IntDecoder& decoder_;
  uint32_t previous_ = 1;
};

struct Magnitudes {
  int bits;
  int64_t lowest;
};
// Each range starts where the last one ends: 4 + 2^4 = 20, 20 + 2^6 = 84.
constexpr Magnitudes kMagnitudes[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};

HbxResult decodeArithmetic(Jb2IntDecoder& decoder, Jb2Int& out) {
  Decisions decisions(decoder);
  uint32_t negative = 0;
  MRC_TRY(decisions.read(1, negative));
  size_t range = 0;
  // Each 1 moves one range up and a 0 stops; the last range needs no 0. Decisions 1, 1, 0 select
  // the 6 bits from 20, where offset 5 means 25.
  for (uint32_t larger = 1; larger && range + 1 < std::size(kMagnitudes); range += larger) {
    MRC_TRY(decisions.read(1, larger));
  }
  uint32_t offset = 0;
  MRC_TRY(decisions.read(kMagnitudes[range].bits, offset));
  const int64_t magnitude = kMagnitudes[range].lowest + offset;
  // Minus zero has no use as a number, so it stands for out-of-band.
  out = {saturate<int32_t>(negative ? -magnitude : magnitude), negative && magnitude == 0};
  return kOk;
}

}  // namespace

HbxResult Jb2CodedData::start() {
  if (huffman) return jbfNewSourceReader(source, bits);
  jb2SourceStartMQ(source, mq);
  return kOk;
}

HbxResult Jb2CodedData::finish() {
  if (!huffman) return jb2SourceFinishMQ(source, mq);
  jbfCloseReader(bits);
  return kOk;
}

void jb2FreeIntDecoder(Jb2IntDecoder* decoder) { decoder->state->memory.destroy(decoder); }

HbxResult jb2NewIntDecoder(Jb2CodedData& coded, const Jb2HuffTable* table, OwnedIntDecoder& out) {
  return coded.huffman ? jb2NewHuffIntDecoder(*table, coded.bits, out)
                       : jb2NewArithIntDecoder(coded.mq, coded.source.state, out);
}

HbxResult jb2NewIntDecoders(Jb2CodedData& coded, std::span<const Jb2HuffTable* const> tables,
                            std::span<OwnedIntDecoder> out) {
  // `tables` must have at least as many entries as `out`, even for arithmetic data, which ignores
  // their values.
  for (size_t i = 0; i < out.size(); ++i) MRC_TRY(jb2NewIntDecoder(coded, tables[i], out[i]));
  return kOk;
}

HbxResult jb2NewHuffIntDecoder(const Jb2HuffTable& table, Jb2BitFile& bits, OwnedIntDecoder& out) {
  return hbxNew(*bits.state, Jb2IntDecoder{bits.state, &table, &bits}, out);
}

HbxResult jb2NewArithIntDecoder(HbxMqDecoder& mq, const HbxState& state, OwnedIntDecoder& out) {
  return hbxNew(state, Jb2IntDecoder{.state = &state, .mq = &mq}, out);
}

HbxResult jb2DecodeInt(Jb2IntDecoder& decoder, Jb2Int& out) {
  return decoder.table ? decodeHuffman(*decoder.table, *decoder.bits, out)
                       : decodeArithmetic(decoder, out);
}

}  // namespace mrc
