// The symbols of a text region, and the codes by which its instances name them.
#pragma once

#include <cstdint>
#include <span>

#include "jb2/src/libjbig2/decint.h"
#include "jb2/src/libjbig2/segment.h"
#include "jb2/src/libjbig2/symdec.h"

namespace mrc {

struct Jb2SymbolIds {
  // The symbols stay in their dictionaries, so a region's cost does not grow with their number.
  struct Range {
    uint32_t firstId = 0;
    std::span<const Jb2Symbol> symbols;
  };

  explicit Jb2SymbolIds(const Allocator& memory) : ranges(memory) {}

  // Decodes the next ID.
  HbxResult decode(const Jb2Symbol*& symbol);

  Vector<Range> ranges;
  uint32_t count = 0;
  OwnedSymIdDecoder decoder;
};

// Numbers the symbols of the referred-to dictionaries, and reads their Huffman codes if any.
HbxResult jb2DecodeSymbolIDCodes(Jb2CodedData& coded, Jb2Referred referred, Jb2SymbolIds& ids);

}  // namespace mrc
