// Decodes the integers of a segment, whether they are Huffman-coded or arithmetic-coded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "jb2/src/libjbig2/hufftable.h"
#include "jb2/src/libjbig2/jbitfile.h"
#include "jb2/src/libjbig2/mq_decoder.h"

namespace mrc {

// The coded part of a symbol dictionary or text region, which all its decoders draw on.
struct Jb2CodedData {
  Jb2Source& source;
  bool huffman = false;
  Jb2BitFile bits;
  HbxMqDecoder mq;

  HbxResult start();
  // Leaves the source behind the coded data.
  HbxResult finish();
};

struct Jb2Int {
  int32_t value = 0;  // The nearest that fits; 0 with `oob`.
  bool oob = false;
};

// Has a table and a bit reader, or else an arithmetic decoder.
struct Jb2IntDecoder {
  const HbxState* state = nullptr;
  const Jb2HuffTable* table = nullptr;
  Jb2BitFile* bits = nullptr;
  HbxMqDecoder* mq = nullptr;
  std::array<uint8_t, 512> contexts = {};
};

void jb2FreeIntDecoder(Jb2IntDecoder* decoder);
using OwnedIntDecoder = HbxOwned<Jb2IntDecoder, jb2FreeIntDecoder>;

// Arithmetic-coded data needs no table.
HbxResult jb2NewIntDecoder(Jb2CodedData& coded, const Jb2HuffTable* table, OwnedIntDecoder& out);
// A decoder for each of the first tables, as many as `out` has room for.
HbxResult jb2NewIntDecoders(Jb2CodedData& coded, std::span<const Jb2HuffTable* const> tables,
                            std::span<OwnedIntDecoder> out);
HbxResult jb2NewHuffIntDecoder(const Jb2HuffTable& table, Jb2BitFile& bits, OwnedIntDecoder& out);
HbxResult jb2NewArithIntDecoder(HbxMqDecoder& mq, const HbxState& state, OwnedIntDecoder& out);

HbxResult jb2DecodeInt(Jb2IntDecoder& decoder, Jb2Int& out);

}  // namespace mrc
