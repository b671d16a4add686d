// The symbol store: adding, removing and ranking symbols.
#include "imagelib/codecs/token/symbol_store.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "imagelib/ops/morphology.h"

namespace mrc {
namespace {

using enum IpwResult;

// Keeps the symbol list in step with what is derived from it. Adding or removing a symbol drops
// the array copy, the sorted list and the page codes, so ip_sortTCSymbols has to run again before
// ranks are relied on. The symbols live in the store's pool, and the lists hold bare pointers to
// them. The last two functions work apart from the store.
void dropDerived(TCCompressionInfo& store) {
  ip_freeTCSymbolArray(store);
  store.sorted = {};
  store.pageCodes = {};
}

template <typename T, typename Predicate>
void eraseIf(Vector<T>& elements, Predicate predicate) {
  // The elements that stay keep their order, which `symbols` needs to remain oldest first.
  elements.truncate(std::remove_if(elements.begin(), elements.end(), predicate) - elements.begin());
}

// Which symbols take a rank is part of the code that both sides derive. A symbol of up to 127 x 127
// pixels is filed by its size, and the sort never visits sizes with no column or no row; a taller
// one is filed among the large symbols, which the sort takes by height, from one row up.
bool isRanked(const TCSymbol* symbol) {
  constexpr int32_t kLargestFiledBySize = 127;
  const Size size = symbol->size;
  // A symbol 0 wide takes no rank at height 127 but does at 128; one 0 high takes none at any
  // width.
  return size.height > 0 && (size.width > 0 || size.height > kLargestFiledBySize);
}

// Dictionaries with negative numbers rank as one with dictionary 0.
auto rankKey(const TCSymbol* symbol) {
  // The serial settles ties between symbols of equal size, so the unstable std::sort still gives a
  // single order.
  return std::tuple(std::max(symbol->dictionary, 0), symbol->size.height, symbol->size.width,
                    symbol->serial);
}

}  // namespace

IpwResult ip_createTCInfo(const Allocator& allocator, Owned<TCCompressionInfo>* slot) {
  *slot = makeOwned<TCCompressionInfo>(allocator, allocator);
  return *slot ? kOk : kOutOfMemory;
}

void ip_destroyTCInfo(Owned<TCCompressionInfo>* slot) { slot->reset(); }

IpwResult ip_setTCDictionary(TCCompressionInfo* store, int32_t number) {
  if (!store) return kInvalidParameter;
  store->dictionary = number;
  // Going back to a lower number leaves the highest alone: after 3 and then 1, the current is 1
  // and the highest 3.
  store->highestDictionary = std::max(store->highestDictionary, number);
  return kOk;
}

IpwResult ip_getTCDictionaryNumbers(const TCCompressionInfo* store, int32_t* current,
                                    int32_t* highest) {
  if (!store) return kInvalidParameter;
  *current = store->dictionary;
  *highest = store->highestDictionary;
  return kOk;
}

IpwResult ip_addTCSymbol(TCCompressionInfo& store, Size size) {
  TCSymbol* symbol = nullptr;
  MRC_TRY(ip_getPoolElement(store.pool, &symbol));
  if (!store.symbols.push(symbol)) {
    // The element goes back to the pool, and no serial has been used up yet.
    ip_putPoolElement(store.pool, symbol);
    return kOutOfMemory;
  }
  *symbol = {.size = size, .dictionary = store.dictionary, .serial = store.nextSerial++};
  dropDerived(store);
  return kOk;
}

void ip_removeTCSymbol(TCCompressionInfo& store, TCSymbol* symbol) {
  if (!symbol) return;
  eraseIf(store.symbols, [&](const TCSymbol* other) { return other == symbol; });
  const void* bitmap = symbol->bitmap.origin;
  const auto sharesBitmap = [&](const TCSymbol* other) { return other->bitmap.origin == bitmap; };
  // The symbol must be off the list by now, or it would count as a user of its own bitmap and the
  // words would stay.
  if (std::none_of(store.symbols.begin(), store.symbols.end(), sharesBitmap)) {
    eraseIf(store.bitmaps, [&](const Buffer<uint32_t>& words) { return words.data() == bitmap; });
  }
  ip_putPoolElement(store.pool, symbol);
  // The derived lists may still point at the element just given back, and the indices in
  // `pageCodes` have shifted.
  dropDerived(store);
}

IpwResult ip_buildTCSymbolArray(TCCompressionInfo& store) {
  if (!store.symbolArray.allocate(*store.allocator, store.symbols.size())) return kOutOfMemory;
  std::copy(store.symbols.begin(), store.symbols.end(), store.symbolArray.begin());
  return kOk;
}

void ip_freeTCSymbolArray(TCCompressionInfo& store) { store.symbolArray = {}; }

IpwResult ip_sortTCSymbols(TCCompressionInfo& store) {
  const auto count = std::count_if(store.symbols.begin(), store.symbols.end(), isRanked);
  if (!store.sorted.allocate(*store.allocator, count)) return kOutOfMemory;
  std::copy_if(store.symbols.begin(), store.symbols.end(), store.sorted.begin(), isRanked);
  std::sort(store.sorted.begin(), store.sorted.end(),
            [](const TCSymbol* a, const TCSymbol* b) { return rankKey(a) < rankKey(b); });
  uint32_t rank = 0;
  // Ranks run from 0 without gaps. In one dictionary, symbols of height 12, then height 10 and
  // width 8, then height 10 and width 6 get ranks 2, 1 and 0.
  for (TCSymbol* symbol : store.sorted) symbol->rank = rank++;
  return kOk;
}

void* ip_relocateBlock(IPWState* state, void** block, size_t bytes) {
  void* moved = state->records().allocate(bytes);
  if (!moved) return nullptr;
  // Both blocks must hold `bytes` bytes. The old one is released only after the copy, when the
  // slot already names the new one.
  std::memcpy(moved, *block, bytes);
  state->records().release(std::exchange(*block, moved));
  return moved;
}

IpwResult i_estimateTCSize(const PlaneView& image, uint32_t* bytes) {
  constexpr uint32_t kOverhead = 44;
  *bytes = 0;
  if (image.depth != 1) return kDepthNotSupported;
  uint32_t blackPixels = 0;
  // A failed count returns here with the 0 set above. Otherwise 8000 black pixels give 1000 + 44 =
  // 1044 bytes.
  MRC_TRY(i_countBits(image, boxOf(image.size()), &blackPixels));
  *bytes = blackPixels / 8 + kOverhead;
  return kOk;
}

}  // namespace mrc
