// The code tables of ITU-T T.88 Annex B: how codes are assigned, looked up and decoded.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "jb2/src/libjbig2/jbitfile.h"

namespace mrc {

struct Jb2HuffLine {
  enum Kind : uint8_t { kOrdinary, kLower, kUpper, kOob };
  static constexpr uint8_t kLongestPrefix = 31;
  static constexpr uint8_t kLongestRange = 32;

  uint8_t prefixLength = 0;  // 0: the line has no code.
  uint8_t rangeLength = 0;
  Kind kind = kOrdinary;
  int64_t rangeLow = 0;  // The lower range counts down from here.
};

// Refers to its lines and their order; Jb2OwnedHuffTable holds them too.
struct Jb2HuffTable {
  static constexpr int kFirstLevelBits = 8;

  // The codes of one length are consecutive numbers.
  struct Codes {
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t rank = 0;  // How many codes are shorter.
  };
  struct Match {
    uint32_t line = 0;
    uint8_t length = 0;  // 0 when no code is this short.
  };

  std::span<const Jb2HuffLine> lines;  // The ordinary ones, then lower, upper and OOB if present.
  std::span<const uint32_t> order;     // Indices of lines, from the lowest code to the highest.
  std::array<Codes, Jb2HuffLine::kLongestPrefix + 1> codes = {};
  std::array<Match, 1 << kFirstLevelBits> firstLevel = {};

  bool hasOob() const { return !lines.empty() && lines.back().kind == Jb2HuffLine::kOob; }

  // T.88 B.3. False when no code is left for the first line of some length. Further lines of a
  // length may run out of codes; they are then never decoded.
  constexpr bool assignCodes() {
    for (const Jb2HuffLine& line : lines) {
      if (line.prefixLength > 0) ++codes[line.prefixLength].count;
    }
    uint64_t first = 0;
    for (size_t length = 1; length < codes.size(); ++length) {
      const Codes& shorter = codes[length - 1];
      first = (first + shorter.count) * 2;
      if (codes[length].count > 0 && first >> length != 0) return false;
      codes[length].first = static_cast<uint32_t>(first);
      codes[length].rank = shorter.rank + shorter.count;
    }
    return true;
  }

  // `slots` has room for every line, and becomes the order.
  constexpr void buildLookup(std::span<uint32_t> slots) {
    std::array<uint32_t, Jb2HuffLine::kLongestPrefix + 1> used = {};
    for (uint32_t line = 0; line < lines.size(); ++line) {
      const uint8_t length = lines[line].prefixLength;
      if (length == 0) continue;
      const uint32_t nth = used[length]++;
      slots[codes[length].rank + nth] = line;
      const uint32_t code = codes[length].first + nth;
      if (length > kFirstLevelBits || code >> length != 0) continue;
      const int spare = kFirstLevelBits - length;
      std::fill_n(&firstLevel[code << spare], 1 << spare, Match{line, length});
    }
    order = slots;
  }
};

struct Jb2OwnedHuffTable {
  explicit Jb2OwnedHuffTable(const Allocator& memory) : lines(memory) {}

  Vector<Jb2HuffLine> lines;
  Buffer<uint32_t> order;
  Jb2HuffTable table;
};

// Once the lines are complete, these two in turn make the table ready for decoding.
HbxResult jb2HuffAssignCodes(Jb2OwnedHuffTable& owned, const HbxState& state);
HbxResult jb2HuffBuildLookup(Jb2OwnedHuffTable& owned, const HbxState& state);
void jb2HuffFreeLookup(Jb2OwnedHuffTable& owned);

// Reads one prefix code and gives the index of its line.
HbxResult jb2HuffDecode(const Jb2HuffTable& table, Jb2BitFile& bits, uint32_t& line);

// Table B.`number`, from 1 to 15.
const Jb2HuffTable& jb2StandardTable(int number);

}  // namespace mrc
