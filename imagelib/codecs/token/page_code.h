// The Huffman code by which pages name symbols. It is never stored: both sides derive it from the
// use counts of all the symbols loaded, so every tie must be broken alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imagelib/codecs/token/symbol_store.h"

namespace mrc::token {

struct HuffmanNode {
  uint64_t weight = 0;
  uint32_t key = 0;  // Decides between equal weights.
  uint16_t parent = 0;
  uint16_t length = 0;
};

// Nodes are numbered in 16 bits.
inline constexpr size_t kMostNodes = UINT16_MAX;
inline constexpr size_t kMostSymbols = kMostNodes / 2;

// The longest codes start at zero, and the codes of one length are consecutive.
struct CodeLayout {
  PerCodeLength counts = {};
  PerCodeLength firstCodes = {};
};

// Of 2N + 1 nodes the first N are the leaves, in ascending order of weight and key; they receive
// their lengths. A node count that is even, 1 or above kMostNodes answers kInvalidParameter, and a
// code longer than kLongestPageCode kDecodeError.
IpwResult ip_buildHuffmanCodeLengths(std::span<HuffmanNode> nodes, CodeLayout* layout);

// Whether `a` goes first: the more often used, and of equals the one ranked later.
bool ip_compareTCSymbolUse(const TCSymbol* a, const TCSymbol* b);

// Gives the symbols their codes, in the order of their ranks, and counts the codes of each length.
IpwResult ip_assignTCCodes(IPWState* state, TCCompressionInfo& store, PerCodeLength* counts);

// Fills store.pageCodes, unless it is still there from an earlier page.
IpwResult preparePageCodes(IPWState* state, TCCompressionInfo& store);

}  // namespace mrc::token
