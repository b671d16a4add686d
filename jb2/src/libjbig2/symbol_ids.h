// The symbols of a text region, and the codes by which its instances name them.
#pragma once

#include "jb2/src/libjbig2/decint.h"
#include "jb2/src/libjbig2/segment.h"
#include "jb2/src/libjbig2/symdec.h"

namespace mrc {

struct Jb2SymbolIds {
  explicit Jb2SymbolIds(const Allocator& memory) : symbols(memory) {}

  // Gives the symbol that the next ID names; an ID beyond the last symbol fails.
  HbxResult decode(const Jb2Symbol*& symbol);

  Jb2SymbolList symbols;
  OwnedSymIdDecoder decoder;
};

// Numbers the symbols of the referred-to dictionaries, and reads their Huffman codes if any.
HbxResult jb2DecodeSymbolIDCodes(Jb2CodedData& coded, Jb2Referred referred, Jb2SymbolIds& ids);

}  // namespace mrc
