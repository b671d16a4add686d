// An encoder for the LD halftone code.
#include "tests/support/ld_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/bit_writer.h"

namespace mrc::test {
namespace {

// Eight rows each, the first in the highest byte.
constexpr std::array<uint64_t, 47> kPatterns = {
    0x57EAADD66BD5AED5, 0x5FEBBED77EF5BBEE, 0xEFF7BFFD7FFBFEDF, 0xFFFFFFFFFFFFFFFF,
    0x0000000000000000, 0x1008400280040120, 0xA0144128810A4411, 0xA8155229942A512A,
    0xC0C0C0C0C0C0C0C0, 0x6060181860601818, 0x06060C0C06060C0C, 0x0303030303030303,
    0xE0E0E0E0E0E0E0E0, 0x7070383870703838, 0x1C1C0E0E1C1C0E0E, 0x0707070707070707,
    0xC4D0C2C8C1C4D0C1, 0x6862981934B01A31, 0x8C0D46162C8C2616, 0x830B4313830B4313,
    0xF0F0F0F0F0F0F0F0, 0x78783C3C78783C3C, 0x1E1E0F0F1E1E0F0F, 0xE8E2E4E1E8E2E4E1,
    0x7471B83A72743AB8, 0x9C1D8E2E5C9C4E8E, 0x8717472787174727, 0xD4C9D1CAD2C5D1CA,
    0x6A655A9935B2599A, 0xAC2DA6564DAC5696, 0xA3538B2BA353934B, 0xCCCC3333CCCC3333,
    0x6C6C3636666C3636, 0xC3C3C3C3C3C3C3C3, 0xAA55AA55AA55AA55, 0x1F1F1F1F1F1F1F1F,
    0x8FC78FC78FC78FC7, 0xE3F1E3F1E3F1E3F1, 0xF8F8F8F8F8F8F8F8, 0x3B2F3D373E3B2F3E,
    0x979D67E6CB4FE5CE, 0x73F2D9E9D373D9E9, 0x7CF4BCEC7CF4BCEC, 0x3F3F3F3F3F3F3F3F,
    0x6060181860601818, 0xF3F3F9F9F3F3F9F9, 0xFCFCFCFCFCFCFCFC};
// The index of the all-zero pattern. Both codesOf and encodeLd take it for the row above the
// first, and they must agree for white at the top to be copied.
constexpr uint8_t kWhite = 4;

// The three prefix codes, by symbol.
// clang-format off
constexpr std::string_view kCopyCodes[] = {
    "000111", "10", "0011", "00101", "001000", "001001", "0001000", "0001001", "0001010", "0001011",
    "0001100", "00001011", "00001100", "00001101", "00001110", "000001011", "000001100",
    "000001101", "000001110", "000001111", "000010000", "000010001", "000010010", "000010011",
    "000010100", "0000001011", "0000001100", "0000001101", "0000001110", "0000001111", "0000010000",
    "0000010001", "0000010010", "0000010011", "0000010100", "0000010101", "00000000110",
    "00000000111", "00000001000", "00000001001", "00000001010", "00000001011", "00000001100",
    "00000001101", "00000001110", "00000001111", "00000010000", "00000010001", "00000010010",
    "00000010011", "00000010100", "00000010101", "000000000001", "000000000010", "000000000011",
    "000000000100", "000000000101", "000000000110", "000000000111", "000000001000", "000000001001",
    "000000001010", "000000001011", "0000000000000", "0001101", "000010101", "0000000000001",
    "00001111", "011", "11", "0100", "0101",
};
// A count of 0 does not occur, so its entry is blank. putLiterals passes the table from its second
// entry on, which puts the symbols at the same places as in the copy table.
constexpr std::string_view kCountCodes[] = {
    "", "1", "010", "011", "0010", "0011", "00011", "000100", "000101", "0000100", "0000101",
    "0000110", "00000101", "00000110", "00000111", "000000110", "000000111", "000001000",
    "0000000111", "0000001000", "0000001001", "0000001010", "00000001001", "00000001010",
    "00000001011", "00000001100", "00000001101", "000000001001", "000000001010", "000000001011",
    "000000001100", "000000001101", "000000001110", "000000001111", "000000010000", "000000010001",
    "0000000001001", "0000000001010", "0000000001011", "0000000001100", "0000000001101",
    "0000000001110", "0000000001111", "0000000010000", "0000000010001", "00000000000011",
    "00000000000100", "00000000000101", "00000000000110", "00000000000111", "00000000001000",
    "00000000001001", "00000000001010", "00000000001011", "00000000001100", "00000000001101",
    "00000000001110", "00000000001111", "00000000010000", "000000000000000", "000000000000001",
    "000000000000010", "000000000000011", "000000000000100", "000000000000101", "0000001011",
    "000001001", "00000000010001", "0000111",
};
constexpr std::string_view kPatternCodes[] = {
    "01001", "0110", "100", "101", "110", "0111", "111", "01010", "0000110", "0000111", "00000001",
    "0001000", "0001001", "00000010", "00000011", "0001010", "0001011", "001101", "001110",
    "00000100", "00000101", "000000000", "0001100", "00000110", "00000111", "00001000", "00001001",
    "0001101", "001111", "0001110", "0001111", "01011", "0010000", "000000001", "0010001",
    "0010010", "00001010", "00001011", "0010011", "0010100", "010000", "0010101", "0010110",
    "0010111", "010001", "0011000", "0011001",
};
// clang-format on

constexpr int kCopyToEnd = 67;  // The four symbols after it copy up to a change point.
constexpr int kCountToEnd = 68;

using CodeRow = std::vector<uint8_t>;

// Patterns repeat every eight rows: row 9 of the picture takes the second byte from the top.
uint8_t patternRow(size_t code, int y) { return kPatterns[code] >> (56 - y % 8 * 8) & 0xFF; }

// The pixels of a row's byte `index` that lie inside the width.
uint8_t validBits(int width, int index) { return 0xFF00 >> std::min(width - 8 * index, 8) & 0xFF; }

// A tie goes to the code above, which can be copied, and else to each of the equals in turn.
uint8_t nearestCode(uint8_t pixels, uint8_t valid, uint8_t above, int index, int y) {
  const auto distance = [&](size_t code) {
    return std::popcount(static_cast<uint8_t>((patternRow(code, y) ^ pixels) & valid));
  };
  // Starting with the code above and replacing it only by a strictly nearer one lets it win ties.
  uint8_t best = above;
  for (size_t i = 0; i < kPatterns.size() && distance(best) > 0; ++i) {
    // The search starts at a place that moves with the byte and the row, so equally near codes
    // take turns. Byte 3 of row 2 starts at code 5.
    const uint8_t code = (i + index + y) % kPatterns.size();
    if (distance(code) < distance(best)) best = code;
  }
  return best;
}

std::vector<CodeRow> codesOf(const Picture& picture) {
  const ByteString packed = picture.packed();
  const int bytes = (picture.width + 7) / 8;
  std::vector<CodeRow> rows;
  // The row is kept from one turn to the next, so before it is overwritten `row[i]` is the code
  // above.
  CodeRow row(bytes, kWhite);
  for (int y = 0; y < picture.height; ++y) {
    for (int i = 0; i < bytes; ++i) {
      row[i] = nearestCode(packed[y * bytes + i], validBits(picture.width, i), row[i], i, y);
    }
    rows.push_back(row);
  }
  return rows;
}

Picture pixelsOf(const std::vector<CodeRow>& rows, int width) {
  return Picture::of(width, static_cast<int>(rows.size()), 1, 1, [&](int x, int y, int) {
    // The leftmost pixel is the highest bit of the byte.
    return patternRow(rows[y][x / 8], y) >> (7 - x % 8) & 1;
  });
}

// Where each stretch ends in which the two rows agree.
std::vector<int> changePoints(const CodeRow& older, const CodeRow& last) {
  const int size = static_cast<int>(last.size());
  // The place before the row counts as agreeing and the one after it as not. A difference in byte
  // 0 therefore gives the point -1, and agreement up to the end gives size - 1.
  const auto agree = [&](int i) { return i < 0 || (i < size && older[i] == last[i]); };
  std::vector<int> points;
  for (int i = -1; i < size; ++i) {
    // For rows {4, 4, 7, 7} and {4, 4, 9, 7} the points are 1 and 3, followed by the two closing
    // ones of 4.
    if (agree(i) && !agree(i + 1)) points.push_back(i);
  }
  // Two closing points let putCopy read a point and its successor from any start within the row.
  points.insert(points.end(), 2, size);
  return points;
}

// Both codes state `value` alike, the count code with every symbol and length one higher.
void putLength(BitWriter& out, const std::string_view* codes, int value) {
  // Up to 63 a value has a symbol of its own.
  if (value < 64) return out.put(codes[value]);
  if (value < 256) {
    // Symbol 64 takes six more bits for 64 to 127, and symbol 65 seven for 128 to 255. A value of
    // 200 is symbol 65 and then 72.
    const int bits = value < 128 ? 6 : 7;
    out.put(codes[64 + bits - 6]);
    return out.put(value - (1 << bits), bits);
  }
  out.put(codes[66]);
  // Groups of seven bits, the lowest first, with the high bit set while more follow. 500 leaves
  // 244, which goes out as 0xF4 and 0x01.
  for (value -= 256; value >= 128; value >>= 7) out.put(0x80 | (value & 0x7F), 8);
  out.put(value, 8);
}

// Codes the copy of bytes `from` up to but not including `to`, by a change point if one fits and
// else by its length. An empty copy matches no end, since all of them lie beyond `from`, and goes
// out as length 0.
void putCopy(BitWriter& out, int from, int to, int size, const std::vector<int>& points) {
  const auto point = std::upper_bound(points.begin(), points.end(), from);
  // With points {1, 3, 4, 4} and a start at 0, the ends are 4, 1, 2, 3 and 4. A copy up to 2 thus
  // takes choice 2, with a code of two bits.
  const std::array ends = {size, point[0], point[0] + 1, point[0] + 2, point[1] + 1};
  for (const int choice : {2, 1, 3, 4, 0}) {  // Shortest code first.
    // Ends beyond the row are cut to its size, so a copy to the end can also take one of the
    // shorter codes.
    if (std::min(ends[choice], size) == to) return out.put(kCopyCodes[kCopyToEnd + choice]);
  }
  putLength(out, kCopyCodes, to - from);
}

void putLiterals(BitWriter& out, const CodeRow& row, int from, int to) {
  // The code for the rest of the row has seven bits. A count of 8 has six, and from 9 on a count
  // has at least seven.
  constexpr int kShortestWorthToEnd = 9;
  if (to == static_cast<int>(row.size()) && to - from >= kShortestWorthToEnd) {
    out.put(kCountCodes[kCountToEnd]);
  } else {
    // Needs a nonempty stretch, as the length is stated less one: a single literal is value 0.
    // putRow calls this only where a byte differs.
    putLength(out, kCountCodes + 1, to - from - 1);
  }
  for (int i = from; i < to; ++i) out.put(kPatternCodes[row[i]]);
}

void putRow(BitWriter& out, const CodeRow& row, const CodeRow& last, const CodeRow& older) {
  const int size = static_cast<int>(row.size());
  const std::vector<int> points = changePoints(older, last);
  const auto runEnd = [&](int i, bool same) {
    while (i < size && (row[i] == last[i]) == same) ++i;
    return i;
  };
  // A row alternates between copies and literals, and begins with a copy, which is empty if the
  // first byte differs. No literals follow a copy that reaches the end.
  for (int at = 0; at < size;) {
    const int copied = runEnd(at, true);
    putCopy(out, at, copied, size, points);
    at = runEnd(copied, false);
    if (copied < size) putLiterals(out, row, copied, at);
  }
}

}  // namespace

ByteString encodeLd(const Picture& bitonal) {
  BitWriter out;
  CodeRow last((bitonal.width + 7) / 8, kWhite);
  CodeRow older = last;
  for (const CodeRow& row : codesOf(bitonal)) {
    putRow(out, row, last, older);
    // The change points for the next row compare the two rows before it, so both move on by one.
    older = std::exchange(last, row);
  }
  return out.bytes();
}

Picture ldApproximation(const Picture& bitonal) {
  // Uses the same choice of codes as encodeLd, so this is the picture that its output stands for.
  return pixelsOf(codesOf(bitonal), bitonal.width);
}

Picture ldHalftone(int width, int height, uint32_t seed) {
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same picture with
  // any library. Distributions would not ensure that, hence the plain remainders below.
  std::mt19937 random(seed);
  const int size = (width + 7) / 8;
  const auto runLength = [&] {
    // Most runs go up to 70, so lengths fall on both sides of 64, where the coding of lengths
    // changes. `size` must be at least 1, as it can be the divisor.
    const std::array limits = {4, 70, 70, 70, size};
    const int limit = limits[random() % limits.size()];
    return 1 + static_cast<int>(random() % limit);
  };
  std::vector<CodeRow> rows;
  CodeRow row(size, kWhite);
  for (int y = 0; y < height; ++y) {
    // Alternates between stretches left as in the row above, which become copies, and stretches of
    // new codes, which become literals. The first stretch may be empty.
    for (int i = runLength() - 1; i < size; i += runLength()) {
      for (const int end = std::min(i + runLength(), size); i < end; ++i) {
        // Only the code that the encoder will choose again keeps the runs as they are laid here.
        for (const uint8_t above = row[i]; row[i] == above;) {
          const uint8_t pixels = patternRow(random() % kPatterns.size(), y);
          // The pixels come from a pattern, so the code found matches them exactly within the
          // width. If the one above looks the same in this row it is returned instead, and another
          // pattern is drawn.
          row[i] = nearestCode(pixels, validBits(width, i), above, i, y);
        }
      }
    }
    rows.push_back(row);
  }
  return pixelsOf(rows, width);
}

}  // namespace mrc::test
