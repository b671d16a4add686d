// Reads untrusted bits, most significant first, through a 64-bit window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace mrc {

// Past its end the data reads as zeros, so a decoder needs no test per code: it asks overrun()
// once per row or record. The reader is a small value; a hot loop works on a local copy, which the
// compiler keeps in registers.
class BitReader {
 public:
  static constexpr int kRefillBits = 56;

  BitReader() = default;
  explicit BitReader(Bytes data) : data_(data) {}

  // Afterwards kRefillBits bits may be peeked and skipped.
  void refill() {
    const bool whole = next_ + sizeof(uint64_t) <= data_.size();
    window_ |= (whole ? loadBig<uint64_t>(data_.data() + next_) : tail(data_, next_)) >> count_;
    next_ += (63 - count_) >> 3;
    count_ |= kRefillBits;
  }

  // The next 0 to 32 bits. They must be in the window.
  uint32_t peek(int bits) const { return static_cast<uint32_t>(window_ >> 32 >> (32 - bits)); }
  void skip(int bits) {
    window_ <<= bits;
    count_ -= bits;
  }

  // The window itself, next bit highest, and how many of its bits may be skipped.
  uint64_t window() const { return window_; }
  int buffered() const { return count_; }

  // Takes 0 to 32 bits, refilling when needed.
  uint32_t read(int bits) {
    if (count_ < bits) refill();
    const uint32_t value = peek(bits);
    skip(bits);
    return value;
  }

  void alignToByte() { skip(count_ & 7); }

  void seek(uint64_t bitPosition) {
    next_ = bitPosition / 8;
    window_ = 0;
    count_ = 0;
    read(static_cast<int>(bitPosition % 8));
  }

  Bytes data() const { return data_; }
  uint64_t position() const { return uint64_t{next_} * 8 - count_; }
  // Negative once bits beyond the data have been taken.
  int64_t bitsLeft() const { return static_cast<int64_t>(data_.size() * 8 - position()); }
  bool overrun() const { return bitsLeft() < 0; }

 private:
  // Static, so that the rare call does not force the reader out of its registers.
  [[gnu::cold]] static uint64_t tail(Bytes data, size_t from) {
    uint64_t bits = 0;
    for (size_t i = from; i < from + sizeof bits; ++i) {
      bits = bits << 8 | (i < data.size() ? data[i] : 0);
    }
    return bits;
  }

  Bytes data_;
  size_t next_ = 0;  // The first byte that is not yet counted in the window.
  uint64_t window_ = 0;
  int count_ = 0;
};

}  // namespace mrc
