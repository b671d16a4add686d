// Deriving the page code from the symbols' use counts.
#include "imagelib/codecs/token/page_code.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace mrc::token {
namespace {

using enum IpwResult;

// The 2N - 1 nodes begin with the N leaves. Inner nodes arise in ascending order too, so the
// lightest item is always at the front of one of the two runs.
void buildTree(std::span<HuffmanNode> tree, size_t leaves) {
  size_t leaf = 0;
  size_t inner = leaves;
  const auto order = [&](size_t node) { return std::tie(tree[node].weight, tree[node].key); };
  for (size_t parent = leaves; parent < tree.size(); ++parent) {
    tree[parent] = {.key = UINT32_MAX};
    for (int children = 0; children < 2; ++children) {
      const bool takeLeaf = leaf < leaves && (inner == parent || order(leaf) < order(inner));
      HuffmanNode& child = tree[takeLeaf ? leaf++ : inner++];
      child.parent = static_cast<uint16_t>(parent);
      tree[parent].weight += child.weight;
      tree[parent].key = std::min(tree[parent].key, child.key);
    }
  }
  for (size_t node = tree.size() - 1; node-- > 0;) {
    tree[node].length = tree[tree[node].parent].length + 1;
  }
}

bool takesPart(const TCCompressionInfo& store, const TCSymbol* symbol) {
  return !store.onlyRepeatedSymbols || symbol->useCount > 1;
}

// Gives the symbols the lengths of their codes, and reorders them on the way.
IpwResult assignLengths(IPWState* state, std::span<TCSymbol*> symbols, CodeLayout* layout) {
  Buffer<HuffmanNode> nodes;
  if (!nodes.allocate(state->records(), 2 * symbols.size() + 1)) return kOutOfMemory;
  std::sort(symbols.rbegin(), symbols.rend(), ip_compareTCSymbolUse);
  for (size_t i = 0; i < symbols.size(); ++i) nodes[i] = {symbols[i]->useCount, symbols[i]->rank};
  MRC_TRY(ip_buildHuffmanCodeLengths(nodes.span(), layout));
  for (size_t i = 0; i < symbols.size(); ++i) symbols[i]->code.length = nodes[i].length;
  return kOk;
}

}  // namespace

IpwResult ip_buildHuffmanCodeLengths(std::span<HuffmanNode> nodes, CodeLayout* layout) {
  if (nodes.size() % 2 == 0 || nodes.size() < 3 || nodes.size() > kMostNodes) {
    return kInvalidParameter;
  }
  *layout = {};
  size_t leaves = nodes.size() / 2;
  for (; leaves > 0 && nodes[0].weight == 0; --leaves, nodes = nodes.subspan(1)) {
    nodes[0].length = kLongestPageCode;
  }
  if (leaves == 0) return kOk;
  if (leaves == 1) {
    nodes[0].length = 1;
    layout->counts[1] = 2;  // With an unused twin the code is complete.
    return kOk;
  }

  buildTree(nodes.first(2 * leaves - 1), leaves);
  for (const HuffmanNode& leaf : nodes.first(leaves)) {
    if (leaf.length > kLongestPageCode) return kDecodeError;
    ++layout->counts[leaf.length];
  }
  for (int length = kLongestPageCode; length > 0; --length) {
    layout->firstCodes[length - 1] = (layout->firstCodes[length] + layout->counts[length]) / 2;
  }
  return kOk;
}

bool ip_compareTCSymbolUse(const TCSymbol* a, const TCSymbol* b) {
  return std::tie(a->useCount, a->rank) > std::tie(b->useCount, b->rank);
}

IpwResult ip_assignTCCodes(IPWState* state, TCCompressionInfo& store, PerCodeLength* counts) {
  *counts = {};
  MRC_TRY(ip_sortTCSymbols(store));
  MRC_TRY(ip_buildTCSymbolArray(store));
  for (TCSymbol* symbol : store.symbols) symbol->code = {};
  const std::span coded(store.symbolArray.begin(),
                        std::partition(store.symbolArray.begin(), store.symbolArray.end(),
                                       [&](const TCSymbol* s) { return takesPart(store, s); }));
  if (coded.empty()) return kOk;

  CodeLayout layout;
  MRC_TRY(assignLengths(state, coded, &layout));
  for (TCSymbol* symbol : store.sorted) {
    if (symbol->code.length > 0) symbol->code.bits = layout.firstCodes[symbol->code.length]++;
  }
  *counts = layout.counts;
  return kOk;
}

IpwResult preparePageCodes(IPWState* state, TCCompressionInfo& store) {
  if (!store.pageCodes.slots.empty()) return kOk;
  PerCodeLength counts;
  MRC_TRY(ip_assignTCCodes(state, store, &counts));
  LookupTable table;
  if (!table.slots.allocateZeroed(*store.allocator, ip_getLookupTableSize(counts))) {
    return kOutOfMemory;
  }
  // An unranked symbol has a length but no code of its own, so it collides here with any other.
  for (uint32_t index = 0; index < store.symbols.size(); ++index) {
    MRC_TRY(ip_insertLookupCode(table, store.symbols[index]->code, index));
  }
  store.pageCodes = std::move(table);
  return kOk;
}

}  // namespace mrc::token
