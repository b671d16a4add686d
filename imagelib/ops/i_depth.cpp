// The inner functions of depth conversion and look-up mapping.
#include <array>

#include "imagelib/core/step.h"
#include "imagelib/ops/depth.h"
#include "imagelib/ops/expansion_table.h"

namespace mrc {
namespace {

using enum IpwResult;

// Converts lines of packed pixels between depths and maps them through look-up tables, mostly in
// 32-bit words with the leftmost pixel in the high bits. Bilevel sources go through constant
// tables that turn eight pixels into masks, which then choose between two fill words, while 4-bit
// and 8-bit pixels are converted by shifts. Lines are written in whole words, so the excess in the
// last word is cleared afterwards, or put back when 4 bits become 8.
constexpr int32_t kLinesPerYield = 1024;
constexpr uint32_t kEveryByte = 0x0101'0101;

// The high nibbles of four 8-bit pixels, side by side.
constexpr uint32_t narrow(uint32_t word) {
  // 0x12345678 becomes 0x01030507, then 0x00130057, then 0x1357.
  const uint32_t nibbles = word >> 4 & 0x0F0F'0F0F;
  const uint32_t pairs = (nibbles | nibbles >> 4) & 0x00FF'00FF;
  return (pairs | pairs >> 8) & 0xFFFF;
}

// Four 4-bit pixels, each with its nibble twice.
constexpr uint32_t widen(uint32_t half) {
  // 0x1357 becomes 0x00130057, then 0x01030507, then 0x11335577. Doubling the nibble keeps the
  // full range, as 0 gives 0 and 15 gives 255.
  const uint32_t pairs = (half | half << 8) & 0x00FF'00FF;
  const uint32_t nibbles = (pairs | pairs << 4) & 0x0F0F'0F0F;
  return nibbles | nibbles << 4;
}

// The words that eight bilevel pixels become, leftmost first, with all bits of a set pixel set.
template <int32_t depth>
constexpr auto kBitMasks = [] {
  // Eight pixels fill one word at depth 4, two at depth 8 and four at depth 16.
  constexpr int32_t kWords = 8 * depth / kWordBits;
  std::array<std::array<uint32_t, kWords>, kExpansionEntries> table = {};
  for (uint32_t byte = 0; byte < kExpansionEntries; ++byte) {
    for (int32_t i = 0; i < kWords; ++i) {
      // expandedWord counts words from the right, so the index is turned round to store the
      // leftmost first.
      table[byte][i] = expandedWord(byte, 1, depth, kWords - 1 - i);
    }
  }
  return table;
}();

// `clear` and `set` are words full of the value that such a bit becomes.
template <int32_t depth>
void deepenLine(const uint8_t* source, uint32_t* line, int32_t width, uint32_t clear,
                uint32_t set) {
  constexpr ptrdiff_t kWordsPerByte = 8 * depth / kWordBits;
  const auto wordOf = [&](uint8_t byte, ptrdiff_t index) {
    // Where the mask is 0 this leaves clear, and where it is 1 the exclusive or turns clear into
    // set.
    return clear ^ (kBitMasks<depth>[byte][index] & (clear ^ set));
  };
  ptrdiff_t done = 0;
  for (ptrdiff_t word = 0; word < width / kWordBits; ++word) {
    const auto bits = load<uint32_t>(source + word * kWordBytes);
    // The leftmost pixels sit in the highest byte, so that byte goes first. wordOf takes a single
    // byte, which drops the higher bits.
    for (int shift = kWordBits - 8; shift >= 0; shift -= 8) {
      std::array<uint32_t, kWordsPerByte> pixels;
      for (ptrdiff_t i = 0; i < kWordsPerByte; ++i) pixels[i] = wordOf(bits >> shift, i);
      store(line + done, pixels);
      done += kWordsPerByte;
    }
  }
  // Finishes what whole source words did not cover. For width 40 at depth 8 the loop above writes
  // 8 words, and words 8 and 9 come from source byte 4.
  for (; done < wordsFor(width, depth); ++done) {
    line[done] = wordOf(source[rasterByte(done / kWordsPerByte)], done % kWordsPerByte);
  }
  clearBeyondWidth(line, width, depth);
}

template <int32_t depth>
void deepen(const PlaneView& source, const PlaneView& destination, uint32_t clear, uint32_t set) {
  for (int32_t y = 0; y < source.height; ++y) {
    deepenLine<depth>(source.row(y), destination.words(y), source.width, clear, set);
  }
}

template <int32_t depth>
void deepen(const PlaneView& source, const PlaneView& destination, bool inverted) {
  const uint32_t set = inverted ? 0 : UINT32_MAX;
  deepen<depth>(source, destination, ~set, set);
}

void mapLine(const PlaneView& source, const PlaneView& destination, int32_t y,
             const uint8_t* table) {
  // Whole words are mapped, padding included, and a table may turn zero padding into something
  // else, so the excess has to be cleared afterwards.
  ip_mapBytesLine(source.words(y), destination.words(y), source.wordsPerRow(), table);
  clearBeyondWidth(destination.words(y), source.width, source.depth);
}

}  // namespace

void ip_8To4bppLine(const uint32_t* source, uint32_t* line, int32_t width) {
  const ptrdiff_t words = wordsFor(width, 8);
  for (ptrdiff_t i = 0; i < words / 2; ++i) {
    line[i] = narrow(source[2 * i]) << 16 | narrow(source[2 * i + 1]);
  }
  // With an odd count the last word fills just the left half of its output word. Ten pixels take
  // three words, and the third goes to the top of line[1].
  if (words % 2) line[words / 2] = narrow(source[words - 1]) << 16;
  clearBeyondWidth(line, width, 4);
}

void ip_4To8bppLine(const uint32_t* source, uint32_t* line, int32_t width) {
  // Has to be set up before the first write, because the last word is written whole and the pixels
  // past the width are put back at the end. The source must not share memory with the line, whose
  // output runs ahead of the reading.
  const BeyondWidth beyond(line, width, 8);
  const ptrdiff_t words = wordsFor(width, 8);
  for (ptrdiff_t i = 0; i < words / 2; ++i) {
    const uint32_t pixels = source[i];
    line[2 * i] = widen(pixels >> 16);
    line[2 * i + 1] = widen(pixels & 0xFFFF);
  }
  if (words % 2) line[words - 1] = widen(source[words / 2] >> 16);
  beyond.restore();
}

void ip_mapBytesLine(const uint32_t* source, uint32_t* line, int32_t words, const uint8_t* table) {
  const auto* from = reinterpret_cast<const uint8_t*>(source);
  auto* to = reinterpret_cast<uint8_t*>(line);
  // Each byte stays at its own position, so the byte order within a word does not matter.
  for (ptrdiff_t i = 0; i < ptrdiff_t{words} * kWordBytes; ++i) to[i] = table[from[i]];
}

void i_convert8To4(const PlaneView& source, const PlaneView& destination) {
  for (int32_t y = 0; y < source.height; ++y) {
    ip_8To4bppLine(source.words(y), destination.words(y), source.width);
  }
}

void i_convert4To8(const PlaneView& source, const PlaneView& destination) {
  for (int32_t y = 0; y < source.height; ++y) {
    ip_4To8bppLine(source.words(y), destination.words(y), source.width);
  }
}

// A set bit becomes 15 with normal polarity and 0 with any other.
void i_convert1To4(const PlaneView& source, const PlaneView& destination, Polarity polarity) {
  deepen<4>(source, destination, polarity != Polarity::kNormal);
}

// A set bit becomes 0 with inverted polarity and 255 with any other.
void i_convert1To8(const PlaneView& source, const PlaneView& destination, Polarity polarity) {
  deepen<8>(source, destination, polarity == Polarity::kInverted);
}

void i_convert1To16(const PlaneView& source, const PlaneView& destination, Polarity polarity) {
  deepen<16>(source, destination, polarity == Polarity::kInverted);
}

void i_convert1To8WithValues(const PlaneView& source, const PlaneView& destination,
                             uint8_t clearValue, uint8_t setValue) {
  deepen<8>(source, destination, clearValue * kEveryByte, setValue * kEveryByte);
}

void i_mapPixelsThroughLut4bpp(const PlaneView& source, const PlaneView& destination,
                               const uint8_t* table) {
  std::array<uint8_t, 256> pairs;
  for (size_t byte = 0; byte < pairs.size(); ++byte) {
    // Two pixels are mapped at once. If the table turns 1 into 14 and 2 into 13, byte 0x12 becomes
    // 0xED. Values have to stay within 15, or the right pixel would spill into the left.
    pairs[byte] = static_cast<uint8_t>(table[byte >> 4] << 4 | table[byte & 0x0F]);
  }
  for (int32_t y = 0; y < source.height; ++y) mapLine(source, destination, y, pairs.data());
}

IpwResult i_mapPixelsThroughLut8bpp(const IPWState& state, const PlaneView& source,
                                    const PlaneView& destination, const uint8_t* table) {
  for (int32_t y = 0; y < source.height; ++y) {
    mapLine(source, destination, y, table);
    // Counted from the bottom: 3000 rows yield after rows 952 and 1976, and fewer than 1024 rows
    // never yield. A failed yield leaves the rows done so far in place.
    if ((source.height - y) % kLinesPerYield == 0) MRC_TRY(yieldNow(state));
  }
  return kOk;
}

}  // namespace mrc
