// Reads untrusted bits, most significant first, through a 64-bit window.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace mrc {

// What the readers below share: the bits they have loaded and not yet given out. A reader is a
// small value; a hot loop works on a local copy, which the compiler keeps in registers.
class BitWindow {
 public:
  static constexpr int kRefillBits = 56;

  // The next 0 to 32 bits. They must be in the window.
  uint32_t peek(int bits) const { return static_cast<uint32_t>(window_ >> 32 >> (32 - bits)); }
  void skip(int bits) {
    window_ <<= bits;
    count_ -= bits;
  }

  // The window itself, next bit highest, and how many of its bits may be skipped.
  uint64_t window() const { return window_; }
  int buffered() const { return count_; }
  // Those of the zeros at the top that may be skipped.
  int leadingZeros() const { return std::min(std::countl_zero(window_), count_); }

 protected:
  // Appends the eight bytes in `next`, first byte highest, until kRefillBits bits are buffered.
  // Gives the number of bytes that are now wholly in the window.
  size_t append(uint64_t next) {
    window_ |= next >> count_;
    const int whole = (63 - count_) >> 3;
    count_ |= kRefillBits;
    return static_cast<size_t>(whole);
  }
  // Below kRefillBits bits.
  void appendByte(uint8_t next) {
    window_ |= uint64_t{next} << (kRefillBits - count_);
    count_ += 8;
  }

  uint64_t window_ = 0;
  int count_ = 0;
};

// Past its end the data reads as zeros, so a decoder needs no test per code: it asks overrun()
// once per row or record.
class BitReader : public BitWindow {
 public:
  BitReader() = default;
  explicit BitReader(Bytes data) : data_(data) {}

  // Afterwards kRefillBits bits may be peeked and skipped.
  void refill() {
    const bool whole = next_ + sizeof(uint64_t) <= data_.size();
    next_ += append(whole ? loadBig<uint64_t>(data_.data() + next_) : tail(data_, next_));
  }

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
  // The bytes that bits have been taken from, the last perhaps in part.
  uint64_t bytesBegun() const { return (position() + 7) / 8; }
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
};

// For input that arrives in pieces, cut at any byte: it carries bits over from piece to piece, and
// buffers only real ones, so a code longer than buffered() after a refill is cut off.
class PieceReader : public BitWindow {
 public:
  // The bits that detach() may keep for the next piece.
  static constexpr int kMostBitsKept = 31;

  PieceReader() = default;
  explicit PieceReader(Bytes piece) { attach(piece); }

  // The piece follows the bits that are buffered.
  void attach(Bytes piece) {
    next_ = piece.data();
    end_ = next_ + piece.size();
    bytesToEnd_ += piece.size();
  }

  // Lets go of the piece, and tells how many of its bytes were not taken.
  size_t detach() {
    refill();
    // No more than this was carried over, so the surplus bytes all came from this piece.
    for (; count_ > kMostBitsKept; count_ -= 8) --next_;
    window_ &= ~(~uint64_t{0} >> count_);

    const size_t untaken = end_ - next_;
    bytesToEnd_ -= untaken;
    next_ = end_ = nullptr;
    return untaken;
  }

  // Afterwards at least kRefillBits bits are buffered, or all that are left. Zeros follow the last.
  void refill() {
    if (end_ - next_ >= 8) [[likely]] {
      next_ += append(loadBig<uint64_t>(next_));
      return;
    }
    while (count_ < kRefillBits && next_ != end_) appendByte(*next_++);
  }

  // In bits, from the start of the first piece.
  uint64_t position() const { return (bytesToEnd_ - (end_ - next_)) * 8 - count_; }

 private:
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t bytesToEnd_ = 0;
};

}  // namespace mrc
