// The Huffman data of a wavelet band, coded with the example tables of ITU-T T.81, Annex K.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "imagelib/codecs/wavelet/wave_source.h"

namespace mrc::wavelet {

inline constexpr int kLongestHuffmanCode = 16;

// A table as T.81 states it: how many codes there are of each length from 1 on, and their symbols.
struct HuffmanLists {
  std::array<uint8_t, kLongestHuffmanCode> counts;
  std::span<const uint8_t> symbols;
};

// The same table ready for decoding (T.81 F.2.2.3).
struct HuffmanTable {
  static constexpr int kLookaheadBits = 8;

  struct Match {
    uint8_t length = 0;  // 0: the code is longer.
    uint8_t symbol = 0;
  };

  std::span<const uint8_t> symbols;
  // By code length: the code after the last, and what turns a code into its symbol's index.
  std::array<int32_t, kLongestHuffmanCode + 1> endCode = {};
  std::array<int32_t, kLongestHuffmanCode + 1> indexOffset = {};
  std::array<Match, 1 << kLookaheadBits> lookahead = {};
};

constexpr HuffmanTable ip_huffMakeDerivedTable(const HuffmanLists& lists) {
  HuffmanTable table = {lists.symbols};
  int32_t code = 0;
  int32_t index = 0;
  for (uint8_t length = 1; length <= kLongestHuffmanCode; ++length, code *= 2) {
    table.indexOffset[length] = index - code;
    table.endCode[length] = code + lists.counts[length - 1];
    const int spare = HuffmanTable::kLookaheadBits - length;
    for (; code < table.endCode[length]; ++code, ++index) {
      for (int32_t low = 0; spare >= 0 && low < 1 << spare; ++low) {
        table.lookahead[code << spare | low] = {length, lists.symbols[index]};
      }
    }
  }
  return table;
}

// When and how far the decoder reads ahead is part of the format: the bits that it still holds at
// the end are dropped, and the band goes on at the first byte that it has not read.
struct HuffmanDecoder {
  WaveSource source;
  const HuffmanTable* table = nullptr;
  uint32_t buffer = 0;  // The next bit is the highest of the low `count` bits.
  int count = 0;
  uint16_t predictor = 0;
};

struct AcCoefficient {
  static constexpr int16_t kEndOfBlock = 1024;  // As a run.

  int16_t value = 0;
  int16_t run = 0;
};

void ip_huffDecoderInit(HuffmanDecoder& decoder, WaveSource source);
// Component 0 has the luminance tables, the others the chrominance ones. Resets the predictor.
void ip_huffSelectTables(HuffmanDecoder& decoder, int32_t component, bool dc);

// Reads until 15 bits are buffered. At a marker, zeros stand in for a byte, or for as many as it
// takes to have `target` bits; later calls read on behind it.
void ip_huffFillBits(HuffmanDecoder& decoder, int target);

// Bits that are no code give symbol 0. The slow form knows that the code has `length` bits or more.
uint8_t ip_huffDecodeSymbol(HuffmanDecoder& decoder);
uint8_t ip_huffSlowDecode(HuffmanDecoder& decoder, int length);

// The next difference, added to the predictor.
uint16_t ip_huffDecodeDC(HuffmanDecoder& decoder);
AcCoefficient ip_huffDecodeAC(HuffmanDecoder& decoder);

}  // namespace mrc::wavelet
