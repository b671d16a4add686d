// Decoding the Huffman data of a wavelet band.
#include "imagelib/codecs/wavelet/miwdhuff.h"

#include <algorithm>
#include <initializer_list>

namespace mrc::wavelet {
namespace {

// Turns entropy-coded bytes into DC values and AC run and value pairs, by way of a small bit
// buffer in the decoder. A symbol comes from an 8-bit lookup or, if its code is longer, from a
// bit-by-bit search, and its low half then says how many value bits follow. A caller initialises
// the decoder, selects a table for the component and kind of coefficient, and then decodes. A fill
// adds bytes while fewer than 15 bits are held, so it leaves at most 14 + 8 = 22.
constexpr int kFullBuffer = 15;
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr int kZeroRun = 15;  // An AC symbol with this run and no value is not the end of a block.

constexpr std::array<uint8_t, 12> kDcSymbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// After the frequent symbols an AC table has all other runs with sizes 1 to 10, in order.
consteval std::array<uint8_t, 162> acSymbols(std::initializer_list<uint8_t> frequent) {
  // The 162 places are 16 runs times 10 sizes, plus 0x00 and 0xF0. Those two have size 0, which
  // the loop does not generate, so `frequent` has to list them.
  std::array<uint8_t, 162> symbols = {};
  auto* next = std::copy(frequent.begin(), frequent.end(), symbols.begin());
  for (int run = 0; run <= kZeroRun; ++run) {
    for (int size = 1; size <= 10; ++size) {
      const auto symbol = static_cast<uint8_t>(run << 4 | size);
      if (std::find(frequent.begin(), frequent.end(), symbol) == frequent.end()) *next++ = symbol;
    }
  }
  return symbols;
}

constexpr auto kLumaAcSymbols =
    acSymbols({0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13,
               0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42,
               0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82});
constexpr auto kChromaAcSymbols = acSymbols(
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
     0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1});

// Tables K.3 to K.6.
constexpr std::array kDcTables = {
    ip_huffMakeDerivedTable({{0, 1, 5, 1, 1, 1, 1, 1, 1}, kDcSymbols}),
    ip_huffMakeDerivedTable({{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}, kDcSymbols}),
};
// The last count covers the generated symbols: 37 frequent ones leave 162 - 37 = 125, and 43 leave
// 119.
constexpr std::array kAcTables = {
    ip_huffMakeDerivedTable({{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125}, kLumaAcSymbols}),
    ip_huffMakeDerivedTable({{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119}, kChromaAcSymbols}),
};

void append(HuffmanDecoder& decoder, uint8_t byte) {
  // Bits already taken stay above the low `count` bits until shifts push them out, so readers must
  // mask.
  decoder.buffer = decoder.buffer << 8 | byte;
  decoder.count += 8;
}

// Having read 0xFF: whether it is data, which a zero follows, and not the start of a marker.
bool readStuffing(const WaveSource& source) {
  // Starting with the prefix forces a first read, and repeated 0xFF bytes are skipped. The byte
  // that ends the loop is consumed too, even if it belongs to a marker.
  uint8_t next = kMarkerPrefix;
  while (next == kMarkerPrefix) next = source.byte();
  return next == 0;
}

int32_t peek(const HuffmanDecoder& decoder, int bits) {
  return static_cast<int32_t>(decoder.buffer >> (decoder.count - bits) & lowBits(bits));
}

int32_t take(HuffmanDecoder& decoder, int bits) {
  // Zero bits need no read, even with an empty buffer.
  if (decoder.count < bits) ip_huffFillBits(decoder, bits);
  const int32_t value = peek(decoder, bits);
  decoder.count -= bits;
  return value;
}

// RECEIVE and EXTEND of T.81 F.2.2.1, for the size in a symbol's low half.
int16_t takeValue(HuffmanDecoder& decoder, uint8_t symbol) {
  const int size = symbol & 0x0F;
  const int32_t bits = take(decoder, size);
  // With size 3, the bits 101 give 5, while 010 is below 4 and gives 2 - 8 + 1 = -5.
  return static_cast<int16_t>(bits < (1 << size) / 2 ? bits - (1 << size) + 1 : bits);
}

}  // namespace

void ip_huffDecoderInit(HuffmanDecoder& decoder, WaveSource source) {
  decoder = {source, kDcTables.data()};
}

void ip_huffSelectTables(HuffmanDecoder& decoder, int32_t component, bool dc) {
  // The bits already buffered are kept and belong to the next table's codes.
  decoder.table = &(dc ? kDcTables : kAcTables)[component == 0 ? 0 : 1];
  decoder.predictor = 0;
}

void ip_huffFillBits(HuffmanDecoder& decoder, int target) {
  while (decoder.count < kFullBuffer) {
    const uint8_t byte = decoder.source.byte();
    if (byte == kMarkerPrefix && !readStuffing(decoder.source)) {
      // This byte is added even for target 0, which guarantees ip_huffDecodeSymbol its 8 bits.
      append(decoder, 0);
      while (decoder.count < target) append(decoder, 0);
      return;
    }
    append(decoder, byte);
  }
}

uint8_t ip_huffSlowDecode(HuffmanDecoder& decoder, int length) {
  const HuffmanTable& table = *decoder.table;
  ip_huffFillBits(decoder, length);
  for (int32_t code = take(decoder, length); length <= kLongestHuffmanCode; ++length) {
    // An upper bound is enough, as the prefix of a longer code is never below endCode. In the
    // luminance DC table, 111111110 is 510, the offset for length 9 is -499, and the symbol is at
    // index 11.
    if (code < table.endCode[length]) return table.symbols[code + table.indexOffset[length]];
    code = code << 1 | take(decoder, 1);
  }
  // By now 17 bits are consumed: 9 at first and one after each of 8 failed lengths.
  return 0;
}

uint8_t ip_huffDecodeSymbol(HuffmanDecoder& decoder) {
  constexpr int kBits = HuffmanTable::kLookaheadBits;
  if (decoder.count < kBits) ip_huffFillBits(decoder, 0);  // Always adds a byte.
  const HuffmanTable::Match match = decoder.table->lookahead[peek(decoder, kBits)];
  // The 8 bits looked at are still buffered, so the slow form takes them again with a ninth.
  if (match.length == 0) return ip_huffSlowDecode(decoder, kBits + 1);
  decoder.count -= match.length;
  return match.symbol;
}

uint16_t ip_huffDecodeDC(HuffmanDecoder& decoder) {
  // The sum wraps at 16 bits: from 0, a difference of -5 gives 65531.
  decoder.predictor += takeValue(decoder, ip_huffDecodeSymbol(decoder));
  return decoder.predictor;
}

AcCoefficient ip_huffDecodeAC(HuffmanDecoder& decoder) {
  const uint8_t symbol = ip_huffDecodeSymbol(decoder);
  const AcCoefficient coefficient = {takeValue(decoder, symbol), static_cast<int16_t>(symbol >> 4)};
  // A value is 0 just when the size is 0, so 0x00 ends the block and 0xF0 passes through with run
  // 15.
  if (coefficient.value == 0 && coefficient.run != kZeroRun) return {0, AcCoefficient::kEndOfBlock};
  return coefficient;
}

}  // namespace mrc::wavelet
