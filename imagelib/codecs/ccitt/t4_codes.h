// The code tables of ITU-T T.4, which T.6 and T.88 use too, and their look-ups.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "imagelib/codecs/prefix_code.h"

namespace mrc::t4 {

inline constexpr PrefixCode kEol = {1, 12};
inline constexpr int kEolZeros = kEol.length - 1;
inline constexpr PrefixCode kEofb = {kEol.bits << kEol.length | kEol.bits, 2 * kEol.length};

// A run is any number of make-up codes, for multiples of kMakeUpStep, and one terminating code.
inline constexpr int kMakeUpStep = 64;
inline constexpr int kLargestMakeUp = 2560;
inline constexpr int kLongestRunCode = 13;

// Runs 0 to 63, white and then black.
inline constexpr std::array kTerminatingCodes = {
    spelledCodes<64>("00110101 000111 0111 1000 1011 1100 1110 1111 "
                     "10011 10100 00111 01000 001000 000011 110100 110101 "
                     "101010 101011 0100111 0001100 0001000 0010111 0000011 0000100 "
                     "0101000 0101011 0010011 0100100 0011000 00000010 00000011 00011010 "
                     "00011011 00010010 00010011 00010100 00010101 00010110 00010111 00101000 "
                     "00101001 00101010 00101011 00101100 00101101 00000100 00000101 00001010 "
                     "00001011 01010010 01010011 01010100 01010101 00100100 00100101 01011000 "
                     "01011001 01011010 01011011 01001010 01001011 00110010 00110011 00110100"),
    spelledCodes<64>(
        "0000110111 010 11 10 011 0011 0010 00011 "
        "000101 000100 0000100 0000101 0000111 00000100 00000111 000011000 "
        "0000010111 0000011000 0000001000 00001100111 00001101000 00001101100 00000110111 "
        "00000101000 00000010111 00000011000 000011001010 000011001011 000011001100 "
        "000011001101 000001101000 000001101001 000001101010 000001101011 000011010010 "
        "000011010011 000011010100 000011010101 000011010110 000011010111 000001101100 "
        "000001101101 000011011010 000011011011 000001010100 000001010101 000001010110 "
        "000001010111 000001100100 000001100101 000001010010 000001010011 000000100100 "
        "000000110111 000000111000 000000100111 000000101000 000001011000 000001011001 "
        "000000101011 000000101100 000001011010 000001100110 000001100111")};

// Runs 64 to 1728, white and then black.
inline constexpr std::array kMakeUpCodes = {
    spelledCodes<27>(
        "11011 10010 010111 0110111 00110110 00110111 01100100 01100101 01101000 "
        "01100111 011001100 011001101 011010010 011010011 011010100 011010101 011010110 011010111 "
        "011011000 011011001 011011010 011011011 010011000 010011001 010011010 011000 010011011"),
    spelledCodes<27>(
        "0000001111 000011001000 000011001001 000001011011 000000110011 000000110100 "
        "000000110101 0000001101100 0000001101101 0000001001010 0000001001011 0000001001100 "
        "0000001001101 0000001110010 0000001110011 0000001110100 0000001110101 0000001110110 "
        "0000001110111 0000001010010 0000001010011 0000001010100 0000001010101 0000001011010 "
        "0000001011011 0000001100100 0000001100101")};

// Runs 1792 to 2560 of either colour.
inline constexpr auto kExtendedMakeUpCodes = spelledCodes<13>(
    "00000001000 00000001100 00000001101 000000010010 000000010011 000000010100 000000010101 "
    "000000010110 000000010111 000000011100 000000011101 000000011110 000000011111");

// The code of a run below kMakeUpStep, or of a multiple of it up to kLargestMakeUp.
constexpr PrefixCode runCode(bool black, int run) {
  if (run < kMakeUpStep) return kTerminatingCodes[black][run];
  const auto& own = kMakeUpCodes[black];
  const size_t index = run / kMakeUpStep - 1;
  return index < own.size() ? own[index] : kExtendedMakeUpCodes[index - own.size()];
}

inline constexpr auto kRunTables = [] {
  std::array<PrefixTable<kLongestRunCode>, 2> tables;
  for (const bool black : {false, true}) {
    for (int run = 0; run <= kLargestMakeUp; run += run < kMakeUpStep ? 1 : kMakeUpStep) {
      tables[black].add(runCode(black, run), run);
    }
  }
  return tables;
}();

// The run code at the top of a 64-bit window. Only bits that begin with eight zeros match none.
constexpr PrefixMatch findRun(bool black, uint64_t window) {
  return kRunTables[black].find(window);
}

inline constexpr int kLargestOffset = 3;
inline constexpr int kLongestModeCode = 7;

inline constexpr PrefixCode kPassCode = {0b0001, 4};
inline constexpr PrefixCode kHorizontalCode = {0b001, 3};
// For a1 - b1 from -kLargestOffset to kLargestOffset.
inline constexpr auto kVerticalCodes = spelledCodes<7>("0000010 000010 010 1 011 000011 0000011");

// kNone stands for the six zeros that begin an extension or an EOL.
enum class Mode : uint8_t { kNone, kVertical, kHorizontal, kPass };

struct alignas(4) ModeMatch {
  uint8_t length = 0;
  Mode mode = Mode::kNone;
  int16_t offset = 0;  // a1 - b1 in vertical mode.
};

inline constexpr auto kModeTable = [] {
  std::array<ModeMatch, 1 << kLongestModeCode> table;
  const auto add = [&](PrefixCode code, Mode mode, int offset) {
    const int spare = kLongestModeCode - code.length;
    std::fill_n(&table[code.bits << spare], 1 << spare,
                ModeMatch{static_cast<uint8_t>(code.length), mode, static_cast<int16_t>(offset)});
  };
  add(kPassCode, Mode::kPass, 0);
  add(kHorizontalCode, Mode::kHorizontal, 0);
  for (int offset = -kLargestOffset; offset <= kLargestOffset; ++offset) {
    add(kVerticalCodes[offset + kLargestOffset], Mode::kVertical, offset);
  }
  return table;
}();

// The mode code at the top of a 64-bit window.
constexpr ModeMatch findMode(uint64_t window) {
  return kModeTable[window >> (64 - kLongestModeCode)];
}

}  // namespace mrc::t4
