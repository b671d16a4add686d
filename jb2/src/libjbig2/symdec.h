// Decodes symbol IDs, whether they are Huffman-coded or arithmetic-coded.
#pragma once

#include <bit>
#include <cstdint>

#include "jb2/src/libjbig2/hufftable.h"
#include "jb2/src/libjbig2/mq_decoder.h"

namespace mrc {

// Has a bit reader and codes, or else an arithmetic decoder and contexts.
struct Jb2SymIdDecoder {
  const HbxState* state = nullptr;
  Jb2OwnedHuffTable codes{state->memory};
  Jb2BitFile* bits = nullptr;
  HbxMqDecoder* mq = nullptr;
  int codeLength = 0;
  Buffer<uint8_t> contexts;
};

void jb2FreeSymIdDecoder(Jb2SymIdDecoder* decoder);
using OwnedSymIdDecoder = HbxOwned<Jb2SymIdDecoder, jb2FreeSymIdDecoder>;

// Each line gives a symbol's prefix length, and its ID as the range.
HbxResult jb2NewHuffSymIdDecoder(Vector<Jb2HuffLine> lines, Jb2BitFile& bits,
                                 OwnedSymIdDecoder& out);
HbxResult jb2NewArithSymIdDecoder(uint32_t symbolCount, HbxMqDecoder& mq, const HbxState& state,
                                  OwnedSymIdDecoder& out);

// An arithmetic-coded ID may lie beyond the last symbol.
HbxResult jb2DecodeSymId(Jb2SymIdDecoder& decoder, uint32_t& id);

constexpr int jb2CeilLog2(uint32_t n) {
  return n == 0 ? 0 : static_cast<int>(std::bit_width(n - 1));
}

}  // namespace mrc
