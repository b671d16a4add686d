// Writes bits, most significant first, for the encoders.
#pragma once

#include <cstdint>
#include <string_view>

#include "tests/support/picture.h"

namespace mrc::test {

class BitWriter {
 public:
  void putBit(bool bit) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= 0x80 >> (bits_ % 8);
    ++bits_;
  }

  // The low `count` bits of `value`.
  void put(uint64_t value, int count) {
    while (count-- > 0) putBit(value >> count & 1);
  }

  // Bits spelled out, as in "0011 01"; other characters are ignored.
  void put(std::string_view digits) {
    for (const char digit : digits) {
      if (digit == '0' || digit == '1') putBit(digit == '1');
    }
  }

  void putBytes(const ByteString& bytes) {
    for (const uint8_t byte : bytes) put(byte, 8);
  }

  void alignToByte() { bits_ = bytes_.size() * 8; }

  size_t bitCount() const { return bits_; }
  // Padded with zeros to a whole byte.
  const ByteString& bytes() const { return bytes_; }

 private:
  ByteString bytes_;
  size_t bits_ = 0;
};

}  // namespace mrc::test
