// The tables of the token streams' constant codes, and the numbers that follow their escapes.
#include "imagelib/codecs/token/value_codes.h"

#include <initializer_list>
#include <string_view>

namespace mrc::token {
namespace {

using enum IpwResult;

// Builds the code tables at compile time from prefixes spelled as binary digits, and reads the
// numbers that lie beyond them. valueCode spreads each range over the slots that readValue looks
// up with the next nine bits, so one lookup gives the prefix length, the extra bits and the base.
// readValue tests for an escape before it uses the table, and then leaves the rest to
// ip_readTCEscape, which gets the distance from ip_readTCInteger.
struct SpelledEscape {
  std::string_view digits;  // Those of the upper escape.
  int32_t upperBase;
  int32_t lowerBase = 0;  // Negative where there is a lower escape.
};

struct SpelledRange {
  std::string_view digits;
  uint8_t extraBits;
  int16_t base;
};

consteval ValueCode valueCode(SpelledEscape escape, std::initializer_list<SpelledRange> ranges) {
  ValueCode table;
  const PrefixCode upper = spelledCodes<1>(escape.digits)[0];
  const int signBits = escape.lowerBase < 0 ? 1 : 0;
  // Two escapes differ only in their last bit, so the shared prefix drops it: 1110111111 leaves
  // nine bits to compare, while escapeLength stays 10. A lone escape is kept whole, and has to end
  // in 1 to be read as the upper one.
  table.escapePrefix = {upper.bits >> signBits, upper.length - signBits};
  table.escapeLength = upper.length;
  table.upperBase = escape.upperBase;
  table.lowerBase = escape.lowerBase;
  for (const SpelledRange& range : ranges) {
    const PrefixCode code = spelledCodes<1>(range.digits)[0];
    // A range's prefix can have nine digits at most; a longer one would make this shift negative
    // and stop the compilation.
    const int spare = ValueCode::kIndexBits - code.length;
    // Every index that begins with the prefix gets the same entry: 1110 leaves 5 spare bits and
    // fills slots 448 to 479.
    for (uint32_t slot = code.bits << spare; slot < (code.bits + 1) << spare; ++slot) {
      table.ranges[slot] = {static_cast<uint8_t>(code.length), range.extraBits, range.base};
    }
  }
  return table;
}

}  // namespace

// Some escapes lie inside a range, whose last values then have a second code.
// clang-format off
constexpr ValueCode kSizeSteps = valueCode({"1111", 10}, {
    {"0", 0, 0}, {"10", 0, 1}, {"110", 0, 2}, {"1110", 3, 3}});

// In the first table 110 and then 00100 read as 3 + 4 = 7. The second has no code for 0 or 1.
constexpr std::array<ValueCode, 2> kUseCounts = {
    valueCode({"111", 35}, {
        {"100", 0, 0}, {"0", 0, 1}, {"101", 0, 2}, {"110", 5, 3}}),
    valueCode({"11111", 95}, {
        {"0", 0, 2}, {"100", 0, 3}, {"1010", 0, 4}, {"1011", 1, 5}, {"1100", 2, 7},
        {"11110", 2, 11}, {"1101", 4, 15}, {"1110", 6, 31}}),
};

// In the first table the escapes begin like range 1110 with extra bits 11111, which would be -31 +
// 31 = 0. That value is stated as 00 and seven zeros instead, and the escape must be tested before
// the range.
constexpr std::array<ValueCode, 2> kFirstSSteps = {
    valueCode({"1110111111", 2048, -2048}, {
        {"1010", 10, -2047}, {"1011", 9, -1023}, {"1100", 8, -511}, {"1101", 7, -255},
        {"11110", 6, -127}, {"11111", 5, -63}, {"1110", 5, -31}, {"00", 7, 0}, {"010", 7, 128},
        {"011", 8, 256}, {"1000", 9, 512}, {"1001", 10, 1024}}),
    valueCode({"1011111111", 2048, -1024}, {
        {"000", 9, -1023}, {"001", 8, -511}, {"1010", 7, -255}, {"11100", 6, -127},
        {"11101", 5, -63}, {"1011", 5, -31}, {"1100", 5, 0}, {"11110", 5, 32}, {"11111", 6, 64},
        {"1101", 7, 128}, {"010", 8, 256}, {"011", 9, 512}, {"100", 10, 1024}}),
};

// No range begins with 00, so slots 0 to 127 stay empty. A reader has to test for kEndOfStrip
// before it calls readValue, which would answer 0 there without moving on.
constexpr std::array<ValueCode, 3> kSSteps = {
    valueCode({"11111001111", 1670, -15}, {
        {"1111100", 3, -14}, {"111111110", 1, -7}, {"11111110", 1, -5}, {"111111111", 0, -3},
        {"1111101", 0, -2}, {"1010", 0, -1}, {"01", 1, 0}, {"11010", 0, 2}, {"111010", 0, 3},
        {"100", 4, 4}, {"111011", 1, 20}, {"1011", 4, 22}, {"1100", 5, 38}, {"11011", 6, 70},
        {"11100", 7, 134}, {"111100", 7, 262}, {"1111110", 8, 390}, {"111101", 10, 646}}),
    valueCode({"11111001111", 3339, -30}, {
        {"1111100", 4, -29}, {"111111110", 2, -15}, {"11111110", 2, -11}, {"111111111", 1, -7},
        {"1111101", 1, -5}, {"1010", 1, -3}, {"010", 1, -1}, {"011", 1, 1}, {"11010", 1, 3},
        {"111010", 1, 5}, {"100", 5, 7}, {"111011", 2, 39}, {"1011", 5, 43}, {"1100", 6, 75},
        {"11011", 7, 139}, {"11100", 8, 267}, {"111100", 8, 523}, {"1111110", 9, 779},
        {"111101", 11, 1291}}),
    valueCode({"1101101111", 4166, -20}, {
        {"110110", 4, -19}, {"11111110", 0, -5}, {"1111100", 0, -4}, {"11000", 0, -3},
        {"01", 2, -2}, {"11001", 0, 2}, {"110111", 0, 3}, {"1111101", 0, 4}, {"11111111", 0, 5},
        {"10", 6, 6}, {"11010", 5, 70}, {"111000", 5, 102}, {"111001", 6, 134},
        {"111010", 7, 198}, {"111011", 8, 326}, {"111100", 9, 582}, {"111101", 10, 1094},
        {"1111110", 11, 2118}}),
};

// The ranges start at 1 and there is no lower escape, so a step read from these tables is at least
// 1.
constexpr std::array<ValueCode, 3> kStripSteps = {
    valueCode({"1111111", 141}, {
        {"0", 0, 1}, {"10", 1, 2}, {"1100", 0, 4}, {"1101", 1, 5}, {"11100", 1, 7},
        {"11101", 2, 9}, {"111100", 2, 13}, {"1111010", 2, 17}, {"1111011", 3, 21},
        {"1111100", 4, 29}, {"1111101", 5, 45}, {"1111110", 6, 77}}),
    valueCode({"11111111", 73}, {
        {"0", 0, 1}, {"10", 0, 2}, {"110", 1, 3}, {"11100", 0, 5}, {"11101", 1, 6},
        {"111100", 1, 8}, {"1111010", 0, 10}, {"1111011", 1, 11}, {"1111100", 2, 13},
        {"1111101", 3, 17}, {"1111110", 4, 25}, {"11111110", 5, 41}}),
    valueCode({"101111", 140}, {
        {"0", 0, 1}, {"100", 0, 2}, {"1100", 0, 3}, {"11100", 0, 4}, {"1101", 1, 5},
        {"101", 3, 7}, {"111010", 1, 14}, {"111011", 2, 16}, {"111100", 3, 20}, {"111101", 4, 28},
        {"111110", 5, 44}, {"111111", 6, 76}}),
};
// clang-format on

IpwResult ip_readTCInteger(BitReader& bits, uint32_t* value) {
  // These are the digits 11 and five zeros, so the 17-bit form cannot state a number below 1024.
  constexpr uint32_t kLongPrefix = 0b1100000;
  constexpr uint32_t kFirstOf12Bits = 128;
  bits.refill();
  // The leading 0 is also the top bit of the eight, so no mask is needed: 00000101 is 5. In the
  // next form 10 and then 0000000101 give 128 + 5 = 133.
  if (bits.peek(1) == 0) {
    *value = bits.read(8);
    return kOk;  // The last byte of a stream may hold only the start of this form.
  }
  if (bits.peek(2) == 0b10) {
    *value = kFirstOf12Bits + (bits.read(12) & lowBits(10));
  } else if (bits.peek(7) != kLongPrefix) {
    *value = bits.read(17) & lowBits(15);
  } else {
    bits.skip(7);
    *value = bits.read(32);
  }
  return bits.overrun() ? kBufferOverflow : kOk;
}

IpwResult ip_readTCEscape(BitReader& bits, const ValueCode& code, int64_t* value) {
  const bool upper = bits.read(code.escapeLength) & 1;
  // This check cannot be left to ip_readTCInteger, whose 8-bit form does not report an overrun.
  if (bits.overrun()) return kBufferOverflow;
  // The distance can fill 32 bits, hence the 64-bit sums. With a lower base of -2048, a distance
  // of 5 gives -2053.
  uint32_t distance = 0;
  MRC_TRY(ip_readTCInteger(bits, &distance));
  *value = upper ? code.upperBase + int64_t{distance} : code.lowerBase - int64_t{distance};
  return kOk;
}

}  // namespace mrc::token
