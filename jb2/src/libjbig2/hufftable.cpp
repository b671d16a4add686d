// Prepares tables and decodes with them; holds the standard tables.
#include "jb2/src/libjbig2/hufftable.h"

#include <initializer_list>

namespace mrc {
namespace {

using enum HbxResult;

// Builds one standard table in a constant expression: the constructor lays out the lines, assigns
// their codes and fills the lookup, all within the object's own arrays.
class StandardTable {
 public:
  // Both are counts of bits. In Table B.1, {1, 4} is a one-bit code followed by four bits that
  // choose among 16 values.
  struct Lengths {
    uint8_t prefix;
    uint8_t range;
  };
  // The prefix lengths of the special lines; 0 for a line that is absent.
  struct Special {
    uint8_t lower = 0;
    uint8_t upper = 0;
    uint8_t oob = 0;
  };

  // The ordinary lines cover adjoining ranges from `lowest` on.
  constexpr StandardTable(int64_t lowest, std::initializer_list<Lengths> ordinary,
                          Special special) {
    constexpr uint8_t kOpen = Jb2HuffLine::kLongestRange;
    size_t count = 0;
    int64_t low = lowest;
    for (const auto [prefix, range] : ordinary) {
      lines_[count++] = {prefix, range, Jb2HuffLine::kOrdinary, low};
      // The next line starts where this one ends. Table B.1 thus gets lines from 0, 16 and 272,
      // and its upper range starts at 65808.
      low += int64_t{1} << range;
    }
    // The special lines must come in this order. Lines with equal prefix lengths get their codes
    // in line order, and hasOob() looks only at the last line. In Table B.2 the upper range
    // therefore has code 62 and OOB has 63, both of six bits.
    if (special.lower) lines_[count++] = {special.lower, kOpen, Jb2HuffLine::kLower, lowest - 1};
    if (special.upper) lines_[count++] = {special.upper, kOpen, Jb2HuffLine::kUpper, low};
    if (special.oob) lines_[count++] = {special.oob, 0, Jb2HuffLine::kOob};
    table_.lines = {lines_.data(), count};
    // The lookup is built from the codes, so they are assigned first.
    table_.assignCodes();
    table_.buildLookup(order_);
  }
  StandardTable(const StandardTable&) = delete;  // The table points into this object.

  const Jb2HuffTable& table() const { return table_; }

 private:
  // Table B.9 is the longest, with 19 ordinary and 3 special lines. A longer one would overrun the
  // arrays and fail to compile.
  static constexpr size_t kMostLines = 22;

  std::array<Jb2HuffLine, kMostLines> lines_ = {};
  std::array<uint32_t, kMostLines> order_ = {};
  Jb2HuffTable table_;
};

// clang-format off
constexpr StandardTable kStandardTables[] = {
    // B.1
    {0, {{1, 4}, {2, 8}, {3, 16}}, {.upper = 3}},
    // B.2
    {0, {{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, {.upper = 6, .oob = 6}},
    // B.3
    {-256, {{8, 8}, {1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, {.lower = 8, .upper = 7, .oob = 6}},
    // B.4
    {1, {{1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, {.upper = 5}},
    // B.5
    {-255, {{7, 8}, {1, 0}, {2, 0}, {3, 0}, {4, 3}, {5, 6}}, {.lower = 7, .upper = 6}},
    // B.6
    {-2048, {{5, 10}, {4, 9}, {4, 8}, {4, 7}, {5, 6}, {5, 5}, {4, 5}, {2, 7}, {3, 7}, {3, 8},
             {4, 9}, {4, 10}}, {.lower = 6, .upper = 6}},
    // B.7
    {-1024, {{4, 9}, {3, 8}, {4, 7}, {5, 6}, {5, 5}, {4, 5}, {4, 5}, {5, 5}, {5, 6}, {4, 7}, {3, 8},
             {3, 9}, {3, 10}}, {.lower = 5, .upper = 5}},
    // B.8
    {-15, {{8, 3}, {9, 1}, {8, 1}, {9, 0}, {7, 0}, {4, 0}, {2, 1}, {5, 0}, {6, 0}, {3, 4}, {6, 1},
           {4, 4}, {4, 5}, {5, 6}, {5, 7}, {6, 7}, {7, 8}, {6, 10}},
           {.lower = 9, .upper = 9, .oob = 2}},
    // B.9
    {-31, {{8, 4}, {9, 2}, {8, 2}, {9, 1}, {7, 1}, {4, 1}, {3, 1}, {3, 1}, {5, 1}, {6, 1}, {3, 5},
           {6, 2}, {4, 5}, {4, 6}, {5, 7}, {5, 8}, {6, 8}, {7, 9}, {6, 11}},
           {.lower = 9, .upper = 9, .oob = 2}},
    // B.10
    {-21, {{7, 4}, {8, 0}, {7, 0}, {5, 0}, {2, 2}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {2, 6}, {5, 5},
           {6, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}, {6, 10}, {7, 11}},
           {.lower = 8, .upper = 8, .oob = 2}},
    // B.11
    {1, {{1, 0}, {2, 1}, {4, 0}, {4, 1}, {5, 1}, {5, 2}, {6, 2}, {7, 2}, {7, 3}, {7, 4}, {7, 5},
         {7, 6}}, {.upper = 7}},
    // B.12
    {1, {{1, 0}, {2, 0}, {3, 1}, {5, 0}, {5, 1}, {6, 1}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4},
         {8, 5}}, {.upper = 8}},
    // B.13
    {1, {{1, 0}, {3, 0}, {4, 0}, {5, 0}, {4, 1}, {3, 3}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5},
         {7, 6}}, {.upper = 7}},
    // B.14
    {-2, {{3, 0}, {3, 0}, {1, 0}, {3, 0}, {3, 0}}, {}},
    // B.15
    {-24, {{7, 4}, {6, 2}, {5, 1}, {4, 0}, {3, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 2}, {7, 4}},
           {.lower = 7, .upper = 7}},
};
// clang-format on

}  // namespace

// Starting from a new table clears the counts, which assignCodes() adds to, and drops any earlier
// order, so that jb2HuffBuildLookup builds again. The table points into `lines`, which must not
// grow afterwards.
HbxResult jb2HuffAssignCodes(Jb2OwnedHuffTable& owned, const HbxState& state) {
  owned.table = {owned.lines.span()};
  HBX_REQUIRE(state, owned.table.assignCodes(), kInvalidParameter);
  return kOk;
}

HbxResult jb2HuffBuildLookup(Jb2OwnedHuffTable& owned, const HbxState& state) {
  // An order that is already there marks the lookup as built, so repeated calls cost nothing.
  if (owned.table.order.data()) return kOk;
  MRC_TRY(hbxAllocated(state, owned.order.allocate(state.memory, owned.lines.size())));
  owned.table.buildLookup(owned.order.span());
  return kOk;
}

// The codes stay, so jb2HuffBuildLookup alone makes the table usable again. Until then it must not
// be decoded with, as longer codes go through the order.
void jb2HuffFreeLookup(Jb2OwnedHuffTable& owned) {
  owned.table.order = {};
  owned.order = {};
}

// Tries all codes of up to eight bits at once through the next byte, then goes on bit by bit. Only
// the prefix is consumed; the range bits of the line are left to the caller. `line` is set only on
// success.
HbxResult jb2HuffDecode(const Jb2HuffTable& table, Jb2BitFile& bits, uint32_t& line) {
  static_assert(Jb2HuffTable::kFirstLevelBits == 8, "the first level is indexed by a byte");
  uint32_t code = 0;
  size_t length = 0;
  // Without a byte to peek at, the loop below starts from length 1, so that short codes at the end
  // of the data are still found.
  if (const int32_t byte = jbfPeekByte(bits); byte >= 0) {
    if (const Jb2HuffTable::Match match = table.firstLevel[byte]; match.length > 0) {
      // Peeking consumed nothing, so only the code's own bits are skipped. In Table B.1 the code
      // 10 matches every byte from 128 to 191, and six bits remain unread.
      bits.reader.skip(match.length);
      line = match.line;
      return kOk;
    }
    // No code of eight bits or fewer matches here, so the loop resumes at length 9.
    length = Jb2HuffTable::kFirstLevelBits;
    code = bits.reader.read(Jb2HuffTable::kFirstLevelBits);
  }
  while (++length < table.codes.size()) {
    uint32_t bit = 0;
    MRC_TRY(jbfReadBits(bits, 1, bit));
    code = code << 1 | bit;
    const auto& [first, count, rank] = table.codes[length];
    if (code - first < count) {
      line = table.order[rank + (code - first)];
      return kOk;
    }
  }
  // The bits read so far match no code of any length up to 31.
  return hbxReport(*bits.state, kBadData);
}

// These tables are complete from the start and last as long as the program, so callers neither
// prepare nor free them.
const Jb2HuffTable& jb2StandardTable(int number) { return kStandardTables[number - 1].table(); }

}  // namespace mrc
