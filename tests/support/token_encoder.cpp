// The token code's dictionary and page streams.
#include "tests/support/token_encoder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "tests/support/bit_writer.h"
#include "tests/support/ccitt_encoder.h"

namespace mrc::test {
namespace {

// Cuts pictures into connected shapes and writes them as dictionaries of distinct shapes plus
// pages that list where each one stands. tokenise() produces the shapes and placements.
// encodeTokens() counts the uses, ranks the symbols and gives them Huffman codes, and then writes
// the dictionaries and pages with the variable-length tables below. The codes are not written:
// they follow from the use counts and the ranking, so both must match what the dictionaries state.
// tokenDictionaryBlock() and tokenStrip() finally frame the streams for a file.
constexpr std::string_view kEndOfList = "1110111";
// No code in kSSteps begins with 00, so this can stand wherever a step to the next instance could.
constexpr std::string_view kEndOfStrip = "00";

// `code` and `extraBits` more bits give the values from `low` on, but for the last `lost` ones:
// their bits would spell an escape.
struct Range {
  // The fixed prefix, which precedes the extra bits.
  std::string_view code;
  int low = 0;
  int extraBits = 0;
  int lost = 0;
};

// The escape and a 1 give `above` plus an integer; the escape and a 0, `below` minus one.
struct ValueCode {
  std::string_view escape;
  int above = 0;
  std::vector<Range> ranges;
  // Tables that leave this at the minimum cannot express values under their lowest range. There
  // the escape and a 0 begin an ordinary code, as 111 and 0 do in kSizeStep, where 1110 starts the
  // range from 3.
  int below = std::numeric_limits<int>::min();
};

// clang-format off
const ValueCode kSizeStep = {"111", 10, {{"0", 0}, {"10", 1}, {"110", 2}, {"1110", 3, 3, 1}}};

// Indexed by TokenOptions::codeSet. The first range of each holds the smallest count it can state,
// 0 or 2, and encodeTokens relies on that position.
const ValueCode kUseCounts[] = {
    {"11", 35, {{"100", 0}, {"0", 1}, {"101", 2}, {"110", 3, 5}}},
    {"1111", 95, {{"0", 2}, {"100", 3}, {"1010", 4}, {"1011", 5, 1}, {"1100", 7, 2},
                  {"11110", 11, 2}, {"1101", 15, 4}, {"1110", 31, 6}}},
};

// The range from -31 stops at -1, because 1110 and five ones are the escape of the first table.
// Zero belongs to the next range.
const ValueCode kFirstS[] = {
    {"111011111", 2048,
     {{"1010", -2047, 10}, {"1011", -1023, 9}, {"1100", -511, 8}, {"1101", -255, 7},
      {"11110", -127, 6}, {"11111", -63, 5}, {"1110", -31, 5, 1}, {"00", 0, 7}, {"010", 128, 7},
      {"011", 256, 8}, {"1000", 512, 9}, {"1001", 1024, 10}}, -2048},
    {"101111111", 2048,
     {{"000", -1023, 9}, {"001", -511, 8}, {"1010", -255, 7}, {"11100", -127, 6},
      {"11101", -63, 5}, {"1011", -31, 5, 1}, {"1100", 0, 5}, {"11110", 32, 5}, {"11111", 64, 6},
      {"1101", 128, 7}, {"010", 256, 8}, {"011", 512, 9}, {"100", 1024, 10}}, -1024},
};

// Where a range loses two values, the escape ends one bit before the range's code does, so both
// settings of that last bit are taken.
const ValueCode kSSteps[] = {
    {"1111100111", 1670,
     {{"1111100", -14, 3, 1}, {"111111110", -7, 1}, {"11111110", -5, 1}, {"111111111", -3},
      {"1111101", -2}, {"1010", -1}, {"01", 0, 1}, {"11010", 2}, {"111010", 3}, {"100", 4, 4},
      {"111011", 20, 1}, {"1011", 22, 4}, {"1100", 38, 5}, {"11011", 70, 6}, {"11100", 134, 7},
      {"111100", 262, 7}, {"1111110", 390, 8}, {"111101", 646, 10}}, -15},
    {"1111100111", 3339,
     {{"1111100", -29, 4, 2}, {"111111110", -15, 2}, {"11111110", -11, 2}, {"111111111", -7, 1},
      {"1111101", -5, 1}, {"1010", -3, 1}, {"010", -1, 1}, {"011", 1, 1}, {"11010", 3, 1},
      {"111010", 5, 1}, {"100", 7, 5}, {"111011", 39, 2}, {"1011", 43, 5}, {"1100", 75, 6},
      {"11011", 139, 7}, {"11100", 267, 8}, {"111100", 523, 8}, {"1111110", 779, 9},
      {"111101", 1291, 11}}, -30},
    {"110110111", 4166,
     {{"110110", -19, 4, 2}, {"11111110", -5}, {"1111100", -4}, {"11000", -3}, {"01", -2, 2},
      {"11001", 2}, {"110111", 3}, {"1111101", 4}, {"11111111", 5}, {"10", 6, 6}, {"11010", 70, 5},
      {"111000", 102, 5}, {"111001", 134, 6}, {"111010", 198, 7}, {"111011", 326, 8},
      {"111100", 582, 9}, {"111101", 1094, 10}, {"1111110", 2118, 11}}, -20},
};

// The lowest step is 1, so strips must come in strictly rising order. In the third table only one
// value is lost: 101110 is still 13, and 101111 is the escape with its 1.
const ValueCode kStripSteps[] = {
    {"111111", 141,
     {{"0", 1}, {"10", 2, 1}, {"1100", 4}, {"1101", 5, 1}, {"11100", 7, 1}, {"11101", 9, 2},
      {"111100", 13, 2}, {"1111010", 17, 2}, {"1111011", 21, 3}, {"1111100", 29, 4},
      {"1111101", 45, 5}, {"1111110", 77, 6}}},
    {"1111111", 73,
     {{"0", 1}, {"10", 2}, {"110", 3, 1}, {"11100", 5}, {"11101", 6, 1}, {"111100", 8, 1},
      {"1111010", 10}, {"1111011", 11, 1}, {"1111100", 13, 2}, {"1111101", 17, 3},
      {"1111110", 25, 4}, {"11111110", 41, 5}}},
    {"10111", 140,
     {{"0", 1}, {"100", 2}, {"1100", 3}, {"11100", 4}, {"1101", 5, 1}, {"101", 7, 3, 1},
      {"111010", 14, 1}, {"111011", 16, 2}, {"111100", 20, 3}, {"111101", 28, 4},
      {"111110", 44, 5}, {"111111", 76, 6}}},
};
// clang-format on

void putInteger(BitWriter& out, uint64_t value) {
  // The leading bits tell the lengths apart: 0 for 8 bits, 10 for 12 bits, 11 for 17. For example,
  // 130 becomes 10 and then 2 in ten bits.
  if (value < 128) return out.put(value, 8);
  if (value < 128 + 1024) return out.put(0b10 << 10 | (value - 128), 12);
  if (value < 32768) return out.put(0b11 << 15 | value, 17);
  // This prefix looks like a 17-bit form whose value is below 1024. Such values have taken a
  // shorter form above, so there is no clash. The value has to fit in 32 bits.
  out.put(uint64_t{0b1100000} << 32 | value, 39);
}

void putValue(BitWriter& out, const ValueCode& code, int value) {
  for (const Range& range : code.ranges) {
    // With kSizeStep, 5 falls in the range from 3 and becomes 1110 and 010. 12 is in no range and
    // becomes 111, 1 and the integer 2.
    if (value < range.low || value >= range.low + (1 << range.extraBits) - range.lost) continue;
    out.put(range.code);
    return out.put(value - range.low, range.extraBits);
  }
  const bool above = value >= code.above;
  out.put(code.escape);
  out.putBit(above);
  putInteger(out, above ? int64_t{value} - code.above : int64_t{code.below} - value);
}

struct Symbol {
  // Points into the caller's TokenText, which has to outlive the symbol.
  const Picture* bitmap = nullptr;
  uint32_t dictionary = 0;
  int uses = 0;  // As the dictionary states them.
  int codeLength = 0;
  uint32_t code = 0;
};

// In the order that a decoder gives them too: by dictionary, height, width and age.
using Ranking = std::vector<Symbol*>;

Ranking rank(std::vector<Symbol>& symbols) {
  Ranking ranking;
  // The ranking points into `symbols`, so that vector must not grow afterwards.
  for (Symbol& symbol : symbols) ranking.push_back(&symbol);
  const auto key = [](const Symbol* s) {
    // The address comes last as the age, since elements of one vector lie in order of their index.
    // It also rules out ties, so the sort need not be stable.
    return std::tuple(s->dictionary, s->bitmap->height, s->bitmap->width, s);
  };
  std::sort(ranking.begin(), ranking.end(), [&](auto* a, auto* b) { return key(a) < key(b); });
  return ranking;
}

// Huffman's construction. Among equal weights, the subtree with the lowest rank goes first.
void assignCodeLengths(const Ranking& ranking) {
  std::set<std::tuple<int64_t, size_t, size_t>> queue;  // Weight, lowest rank, node.
  // Leaves come first, under their rank, and each joined node is appended. The root is therefore
  // the last entry.
  std::vector<size_t> parents(ranking.size());
  // An unused symbol weighs as much as one used once, so it gets a code as well.
  for (size_t i = 0; i < ranking.size(); ++i) queue.emplace(std::max(ranking[i]->uses, 1), i, i);
  while (queue.size() > 1) {
    // Copied rather than referenced, because the entry is erased on the next line.
    const auto [weightA, rankA, a] = *queue.begin();
    queue.erase(queue.begin());
    const auto [weightB, rankB, b] = *queue.begin();
    queue.erase(queue.begin());
    // The index that the new node receives when it is appended below.
    parents[a] = parents[b] = parents.size();
    queue.emplace(weightA + weightB, std::min(rankA, rankB), parents.size());
    parents.push_back(0);
  }
  for (size_t i = 0; i < ranking.size(); ++i) {
    int depth = 0;
    for (size_t node = i; node + 1 < parents.size(); node = parents[node]) ++depth;
    // A lone symbol is its own root at depth 0 but still needs one bit. Weights of 1, 1 and 2 give
    // lengths of 2, 2 and 1.
    ranking[i]->codeLength = std::max(depth, 1);
  }
}

// The longest codes start at zero.
void assignCodes(const Ranking& ranking) {
  constexpr int kLongest = 31;
  std::array<uint32_t, kLongest + 1> counts = {};
  std::array<uint32_t, kLongest + 1> next = {};
  // at() throws for a code of more than kLongest bits.
  for (const Symbol* symbol : ranking) ++counts.at(symbol->codeLength);
  for (int length = kLongest; length > 0; --length) {
    // Codes of one length follow on from the longer ones, with the last bit cut off. Lengths 2, 2
    // and 1 give next[2] = 0 and next[1] = (0 + 2) / 2 = 1, so the codes are 00, 01 and 1.
    next[length - 1] = (next[length] + counts[length]) / 2;
  }
  // Within a length, codes go up in the order of the ranking.
  for (Symbol* symbol : ranking) symbol->code = next[symbol->codeLength]++;
}

Picture sideBySide(const Ranking& members) {
  int width = 0;
  for (const Symbol* member : members) width += member->bitmap->width;
  // Expects at least one member, and the same height for all.
  Picture all(width, members[0]->bitmap->height, 1);
  int left = 0;
  for (const Symbol* member : members) {
    for (int y = 0; y < all.height; ++y) {
      for (int x = 0; x < member->bitmap->width; ++x)
        all.at(left + x, y) = member->bitmap->at(x, y);
    }
    left += member->bitmap->width;
  }
  return all;
}

void putHeightClass(BitWriter& out, const Ranking& members, const TokenOptions& options) {
  int width = 0;
  for (const Symbol* member : members) {
    // Members are sorted by width, so the difference is never negative; equal widths give 0.
    putValue(out, kSizeStep, member->bitmap->width - width);
    putValue(out, kUseCounts[options.codeSet], member->uses);
    width = member->bitmap->width;
  }
  out.put(kEndOfList);

  const Picture bitmap = sideBySide(members);
  const ByteString bytes = options.rawBitmaps ? bitmap.packed() : encodeT6(bitmap, options.eofb);
  // A length of 0 marks a bitmap that is stored unpacked by any code.
  putInteger(out, options.rawBitmaps ? 0 : bytes.size());
  // The bitmap starts on a whole byte, right after its length.
  out.alignToByte();
  out.putBytes(bytes);
}

ByteString encodeDictionary(const Ranking& ranking, uint32_t number, const TokenOptions& options) {
  // The map brings the heights into rising order, and each class keeps its members in the order of
  // the ranking.
  std::map<int, Ranking> classes;
  size_t count = 0;
  for (Symbol* symbol : ranking) {
    if (symbol->dictionary != number) continue;
    classes[symbol->bitmap->height].push_back(symbol);
    ++count;
  }

  BitWriter out;
  putInteger(out, count);  // Decoders pass over it.
  out.put(options.codeSet, 1);
  int previous = 0;
  for (const auto& [height, members] : classes) {
    // Heights differ from class to class, so the step is at least 1 and is stored less 1. Heights
    // 10 and 12 are written as 9 and 1.
    putValue(out, kSizeStep, height - previous - 1);
    putHeightClass(out, members, options);
    previous = height;
  }
  out.put(kEndOfList);
  return out.bytes();
}

// S runs along a strip and T across it.
struct Instance {
  const Symbol* symbol = nullptr;
  int s = 0;
  int t = 0;
  int extent = 0;  // Along S.
};

using Strip = std::vector<Instance>;

std::map<int, Strip> stripsOf(const TokenPage& page, const std::vector<Symbol>& symbols,
                              const TokenOptions& options) {
  std::map<int, Strip> strips;
  for (const TokenPlacement& at : page.placements) {
    const Symbol& symbol = symbols.at(at.symbol);
    const Picture& bitmap = *symbol.bitmap;
    // Upright, T is the bottom row and S the left edge; transposed, T is the left edge and S the
    // top. A shape 8 wide and 12 high at (10, 20) has S 10 and T 31 upright, but S 20 and T 10
    // transposed.
    const Instance instance = options.transposed
                                  ? Instance{&symbol, at.y, at.x, bitmap.height}
                                  : Instance{&symbol, at.x, at.y + bitmap.height - 1, bitmap.width};
    strips[instance.t / options.stripSize].push_back(instance);
  }
  for (auto& [index, strip] : strips) {
    // The placements then stay as given, and steps along S may run backwards.
    if (options.keepOrder) break;
    // Stable, so that instances with equal S keep the order of their placements.
    std::stable_sort(strip.begin(), strip.end(), [](auto& a, auto& b) { return a.s < b.s; });
  }
  return strips;
}

void putInstances(BitWriter& out, const Strip& strip, const TokenOptions& options) {
  for (size_t i = 0; i < strip.size(); ++i) {
    if (i > 0) {
      // Where the next shape would start if it followed directly, `sOffset` apart. Only the
      // deviation is written. The strip's first S has no predecessor here, and encodePage writes
      // it.
      const int expected = strip[i - 1].s + strip[i - 1].extent + options.sOffset;
      putValue(out, kSSteps[options.sStepTable], strip[i].s - expected);
    }
    // Half the strip size is the number of bits T needs for sizes 1, 2 and 4: none, one and two.
    out.put(strip[i].t % options.stripSize, options.stripSize / 2);
    out.put(strip[i].symbol->code, strip[i].symbol->codeLength);
  }
  out.put(kEndOfStrip);
}

ByteString encodePage(const TokenPage& page, const std::vector<Symbol>& symbols,
                      const TokenOptions& options) {
  BitWriter out;
  putInteger(out, page.placements.size());
  out.put(options.sOffset, 4);
  for (const int field :
       {options.stripSize - 1, options.firstSTable, options.sStepTable, options.stripStepTable}) {
    out.put(field, 2);
  }
  out.putBit(options.transposed);

  const ValueCode& stripSteps = kStripSteps[options.stripStepTable];
  // One before the first strip, so that even strip 0 is a step of 1, the least that the table can
  // express.
  int lastIndex = -1;
  int firstS = 0;
  for (const auto& [index, strip] : stripsOf(page, symbols, options)) {
    putValue(out, stripSteps, index - lastIndex);
    // Relative to the first S of the strip before, not to its last instance.
    putValue(out, kFirstS[options.firstSTable], strip[0].s - firstS);
    putInstances(out, strip, options);
    lastIndex = index;
    firstS = strip[0].s;
  }
  const int end = options.transposed ? page.width : page.height;
  // A last step leads to the strip just past the end of the page and so closes the list. With
  // strips of 4 and a height of 100 that is strip 25: a step of 1 after strip 24, or of 26 on an
  // empty page.
  putValue(out, stripSteps, (end + options.stripSize - 1) / options.stripSize - lastIndex);
  return out.bytes();
}

struct Component {
  Picture bitmap;
  int x = 0;
  int y = 0;
};

// Takes the black pixels that are connected to (x, y), diagonally too, out of the picture. No black
// is left above that row.
Component extractComponent(Picture& picture, int x, int y) {
  // Serves as both the queue of pixels to visit and the list of those found.
  std::vector<std::pair<int, int>> pixels = {{x, y}};
  // A pixel is cleared as soon as it is listed, so none is listed twice.
  picture.at(x, y) = 0;
  int left = x, right = x, bottom = y;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // A copy, since emplace_back below may move the vector's contents.
    const auto [cx, cy] = pixels[i];
    left = std::min(left, cx);
    right = std::max(right, cx);
    bottom = std::max(bottom, cy);
    for (int ny = cy - 1; ny <= cy + 1; ++ny) {
      for (int nx = cx - 1; nx <= cx + 1; ++nx) {
        if (!picture.contains(nx, ny) || !picture.at(nx, ny)) continue;
        picture.at(nx, ny) = 0;
        pixels.emplace_back(nx, ny);
      }
    }
  }
  Picture bitmap(right - left + 1, bottom - y + 1, 1);
  for (const auto& [px, py] : pixels) bitmap.at(px - left, py - y) = 1;
  // The starting row is the top one, because tokenise scans downwards and has already removed any
  // black above it.
  return {bitmap, left, y};
}

void putNumber(ByteString& out, uint64_t value, int bytes, std::endian order) {
  for (int i = 0; i < bytes; ++i) {
    // For two bytes of 0x0102, big-endian order gives 01 02 and little-endian 02 01. Higher bytes
    // that do not fit are dropped.
    out.push_back(
        static_cast<uint8_t>(value >> 8 * (order == std::endian::big ? bytes - 1 - i : i)));
  }
}

// A zero flag and the payload's length, then `between`, then the payload.
ByteString framed(const ByteString& payload, const ByteString& between, std::endian order) {
  ByteString block = {0};
  putNumber(block, payload.size(), 4, order);
  for (const ByteString* part : {&between, &payload}) {
    block.insert(block.end(), part->begin(), part->end());
  }
  return block;
}

}  // namespace

TokenText tokenise(const std::vector<Picture>& pictures) {
  TokenText text;
  // The height need not be in the key, since it follows from the width and the number of samples.
  std::map<std::pair<int, ByteString>, int> known;  // By width and samples.
  // A copy, because finding the shapes eats the picture up.
  for (Picture rest : pictures) {
    TokenPage& page = text.pages.emplace_back(TokenPage{rest.width, rest.height});
    for (int y = 0; y < rest.height; ++y) {
      for (int x = 0; x < rest.width; ++x) {
        if (!rest.at(x, y)) continue;
        const Component found = extractComponent(rest, x, y);
        const auto [entry, isNew] =
            known.try_emplace({found.bitmap.width, found.bitmap.samples}, known.size());
        if (isNew) text.symbols.push_back(found.bitmap);
        page.placements.push_back({entry->second, found.x, found.y});
      }
    }
  }
  return text;
}

TokenStreams encodeTokens(const TokenText& text, const TokenOptions& options) {
  const std::vector<uint32_t>& numbers = options.dictionaryNumbers;
  std::vector<Symbol> symbols;
  for (const Picture& bitmap : text.symbols) {
    // Deals the symbols out in turn: with numbers 7 and 9, symbols 0 and 2 go to dictionary 7, and
    // 1 and 3 to dictionary 9. At least one number is required.
    symbols.push_back({&bitmap, numbers[symbols.size() % numbers.size()]});
  }
  for (const TokenPage& page : text.pages) {
    // Uses are counted over all pages together, since the pages share one set of codes.
    for (const TokenPlacement& placement : page.placements) ++symbols.at(placement.symbol).uses;
  }
  const int fewestUses = kUseCounts[options.codeSet].ranges[0].low;
  // Must come before the code lengths are assigned. Code set 1 cannot state fewer than 2 uses, so
  // a symbol used once counts as 2 here too, and the codes agree with the stated counts.
  for (Symbol& symbol : symbols) symbol.uses = std::max(symbol.uses, fewestUses);

  const Ranking ranking = rank(symbols);
  assignCodeLengths(ranking);
  assignCodes(ranking);

  TokenStreams streams;
  for (const uint32_t number : numbers) {
    streams.dictionaries.push_back(encodeDictionary(ranking, number, options));
  }
  for (const TokenPage& page : text.pages)
    streams.pages.push_back(encodePage(page, symbols, options));
  return streams;
}

ByteString tokenDictionaryBlock(const ByteString& dictionary, std::endian order) {
  return framed(dictionary, {}, order);
}

ByteString tokenStrip(const ByteString& page, const std::vector<uint32_t>& dictionaryNumbers,
                      std::endian order) {
  ByteString list;
  // The count takes two bytes and each number four, in the byte order of the file.
  putNumber(list, dictionaryNumbers.size(), 2, order);
  for (const uint32_t number : dictionaryNumbers) putNumber(list, number, 4, order);
  return framed(page, list, order);
}

}  // namespace mrc::test
