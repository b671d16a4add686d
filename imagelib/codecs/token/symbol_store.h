// TCCompressionInfo, the store of the symbols that a document's token dictionaries bring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "imagelib/codecs/token/element_pool.h"
#include "imagelib/codecs/token/lookup_table.h"
#include "imagelib/core/ipw_state.h"
#include "imagelib/core/plane.h"

namespace mrc {

struct TCSymbol {
  static constexpr uint32_t kUnranked = UINT32_MAX;

  Size size;
  // The symbols of a height class lie side by side in one bitmap. It has no origin until decoded.
  PlaneView bitmap;
  int32_t bitmapX = 0;

  int32_t dictionary = 0;
  uint32_t serial = 0;
  uint32_t rank = kUnranked;  // Its place in the sorted list.
  uint64_t useCount = 1;      // Its weight in the page code.
  PrefixCode code;
};

struct TCCompressionInfo {
  explicit TCCompressionInfo(const Allocator& source)
      : allocator(&source), pool(source), symbols(source), bitmaps(source) {}

  const Allocator* allocator;
  ElementPool<TCSymbol> pool;
  Vector<TCSymbol*> symbols;  // Oldest first.
  Vector<Buffer<uint32_t>> bitmaps;
  int64_t bitmapBytes = 0;  // What dictionaries have asked for so far.
  uint32_t nextSerial = 0;
  int32_t dictionary = 0;  // The number that new symbols get.
  int32_t highestDictionary = 0;
  bool onlyRepeatedSymbols = true;  // No dictionary so far can state a use count of 1.

  // Derived from the symbols, and dropped when they change.
  Buffer<TCSymbol*> symbolArray;
  Buffer<TCSymbol*> sorted;
  LookupTable pageCodes;  // Its targets are indices into `symbols`.
};

// The store takes all that it keeps from `allocator`, which must outlive it. A failure leaves the
// slot empty.
IpwResult ip_createTCInfo(const Allocator& allocator, Owned<TCCompressionInfo>* slot);
void ip_destroyTCInfo(Owned<TCCompressionInfo>* slot);

IpwResult ip_setTCDictionary(TCCompressionInfo* store, int32_t number);
IpwResult ip_getTCDictionaryNumbers(const TCCompressionInfo* store, int32_t* current,
                                    int32_t* highest);

// The new symbol is the last of `symbols`.
IpwResult ip_addTCSymbol(TCCompressionInfo& store, Size size);
// A class's bitmap goes with its last symbol. A null symbol is ignored.
void ip_removeTCSymbol(TCCompressionInfo& store, TCSymbol* symbol);

// A copy of the symbol list that its user may reorder.
IpwResult ip_buildTCSymbolArray(TCCompressionInfo& store);
void ip_freeTCSymbolArray(TCCompressionInfo& store);

// Ranks the symbols by dictionary, height, width and age. Those without rows stay unranked, and so
// do those without columns that are at most 127 rows high.
IpwResult ip_sortTCSymbols(TCCompressionInfo& store);

// Moves a block of the state's record set to a new one. On failure: null, and the slot is kept.
void* ip_relocateBlock(IPWState* state, void** block, size_t bytes);

// The bytes that a bitonal image would take as tokens; 0 on failure.
IpwResult i_estimateTCSize(const PlaneView& image, uint32_t* bytes);

}  // namespace mrc
