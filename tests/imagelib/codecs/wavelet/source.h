// Bytes in memory for the wavelet decoder, and refinement symbols spelled out as such bytes.
#pragma once

#include <vector>

#include "imagelib/codecs/wavelet/wave_source.h"
#include "tests/support/picture.h"

namespace mrc::test {

struct WaveletSource {
  static IpwResult read(void* source, MutableBytes buffer) {
    auto& self = *static_cast<WaveletSource*>(source);
    for (uint8_t& byte : buffer) {
      byte = self.position < self.bytes.size() ? self.bytes[self.position] : 0;
      ++self.position;
    }
    return self.position > self.failsBeyond ? IpwResult::kReadError : IpwResult::kOk;
  }

  WaveSource source() { return {read, this}; }

  ByteString bytes;
  size_t position = 0;  // Goes on counting past the end.
  size_t failsBeyond = SIZE_MAX;
};

// Each symbol in its long form of five bits.
inline ByteString spelledSymbols(const std::vector<int>& symbols) {
  ByteString bytes((5 * symbols.size() + 7) / 8);
  for (size_t bit = 0; bit < 5 * symbols.size(); ++bit) {
    bytes[bit / 8] |= (symbols[bit / 5] << 1 >> bit % 5 & 1) << bit % 8;
  }
  return bytes;
}

}  // namespace mrc::test
