// What the CCITT and LD row decoders share: their input may arrive in pieces, cut at any byte.
//
// A decoder whose piece runs out answers kBufferOverflow. Unless the piece was final, the next
// call, with both continue flags set, goes on from the very code at which it stopped.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "imagelib/core/ipw_result.h"

namespace mrc {

// The defaults describe a whole strip.
struct CodedPiece {
  Bytes bytes;
  bool continueRun = false;     // Go on below the rows that earlier calls have decoded.
  bool continueStream = false;  // These bytes follow the ones consumed so far.
  bool final = true;            // No more will come.
};

struct RowProgress {
  bool rowsComplete = false;
  bool inputEnded = false;  // Every byte was consumed, or the stream said that it ends.
  uint32_t percent = 0;     // Of the rows.
  // A decoder keeps up to 31 unread bits for its next call; their bytes count as consumed.
  size_t bytesConsumed = 0;
};

// Like BitReader, but it carries bits over from piece to piece, and counts only real ones: a code
// longer than buffered() after a refill is cut off. Hot loops work on a local copy.
class PieceReader {
 public:
  PieceReader() = default;
  explicit PieceReader(Bytes piece) { attach(piece); }

  void attach(Bytes piece) {
    next_ = piece.data();
    end_ = next_ + piece.size();
    bytesToEnd_ += piece.size();
  }

  // Lets go of the piece, and tells how many of its bytes were not taken.
  size_t detach();

  // Afterwards at least 56 bits are buffered, or all that are left. Zeros follow the last.
  void refill() {
    if (end_ - next_ >= 8) [[likely]] {
      window_ |= loadBig<uint64_t>(next_) >> count_;
      next_ += (63 - count_) >> 3;
      count_ |= kRefillBits;
      return;
    }
    for (; count_ < kRefillBits && next_ != end_; count_ += 8) {
      window_ |= uint64_t{*next_++} << (kRefillBits - count_);
    }
  }

  uint64_t window() const { return window_; }
  int buffered() const { return count_; }
  int leadingZeros() const { return std::min(std::countl_zero(window_), count_); }

  // The next 0 to 32 bits.
  uint32_t peek(int bits) const { return static_cast<uint32_t>(window_ >> 32 >> (32 - bits)); }
  // The bits must be buffered.
  void skip(int bits) {
    window_ <<= bits;
    count_ -= bits;
  }

  // In bits, from the start of the first piece.
  uint64_t position() const { return (bytesToEnd_ - (end_ - next_)) * 8 - count_; }

 private:
  static constexpr int kRefillBits = 56;

  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t bytesToEnd_ = 0;
  uint64_t window_ = 0;
  int count_ = 0;
};

// The part of a row decoder's state that joins its calls. A run is the rows of one destination.
struct RowStream {
  // Answers kInvalidParameter for continuing what is not open.
  IpwResult enter(const CodedPiece& piece);
  // Ends a call whose outcome is `result`, and gives that back.
  IpwResult leave(IpwResult result, const CodedPiece& piece, int32_t totalRows,
                  RowProgress& progress);
  void close() { runOpen = streamOpen = false; }

  PieceReader bits;
  int32_t rowsDone = 0;  // In this run.
  bool runOpen = false;
  bool streamOpen = false;
};

}  // namespace mrc
