// Decoding T.4 and T.6 rows into lists of changing elements, and the loops over those rows.
//
// A list follows the entry -1 and, once complete, is closed by the width three times. So the search
// for b1 and b2 needs no bounds while a0 lies inside the row.
#include "imagelib/codecs/ccitt/mmr_decoder.h"

#include <algorithm>
#include <utility>

#include "imagelib/codecs/ccitt/t4_codes.h"

namespace mrc {
namespace {

using enum IpwResult;
using t4::kEol;
using t4::kEolZeros;

constexpr int32_t kLargestPosition = 1 << 30;  // Leaves room to add any one code.
constexpr int32_t kClosingEntries = 3;
constexpr int32_t kEmptyRowsInRtc = 5;  // Between its six EOLs.

// One at every pixel, and the two runs of a horizontal mode that ends the row.
constexpr int64_t mostChanges(int32_t width) { return int64_t{width} + 2; }
// The -1, the changes, the end of a black run that was left open, and the closing entries.
constexpr int64_t listEntries(int32_t width) {
  return 1 + mostChanges(width) + 1 + kClosingEntries;
}

void adoptAsReference(MMRState& mmr, int32_t changes) {
  std::fill_n(mmr.current + changes, kClosingEntries, mmr.width);
  std::swap(mmr.current, mmr.reference);
  mmr.referenceSize = changes;
  mmr.cursor = {};
  mmr.inRow = false;
}

void startStream(MMRState& mmr) {
  adoptAsReference(mmr, 0);
  mmr.streamRows = 0;
  mmr.rowIs2D = false;
  mmr.emptyRows = 0;
}

// The row in progress, taken out of the state so that it can live in registers. A step takes a
// whole code or nothing, so the row can be suspended wherever the bits run out.
class RowDecoder {
 public:
  RowDecoder(const MMRState& mmr, const PieceReader& bits)
      : bits_(bits),
        width_(mmr.width),
        a0_(mmr.cursor.a0),
        runsPending_(mmr.cursor.runsPending),
        begin_(mmr.current),
        next_(mmr.current + mmr.cursor.changes),
        limit_(begin_ + mostChanges(width_)),
        b1_(mmr.reference + mmr.cursor.b1Index) {}

  [[gnu::always_inline]] IpwResult decode1D() {
    do {
      IpwResult result = readRun();
      while (failed(result) && skipFill()) result = readRun();
      if (failed(result)) return endAtEol(result);
    } while (a0_ < width_);
    return kOk;
  }

  [[gnu::always_inline]] IpwResult decode2D() {
    if (runsPending_ > 0) {
      for (; runsPending_ > 0; --runsPending_) MRC_TRY(readRun());
      if (!findB1()) return kOk;
    }
    do {
      if (bits_.buffered() < t4::kLongestModeCode) bits_.refill();
      const t4::ModeMatch code = t4::findMode(bits_.window());
      if (code.length > bits_.buffered()) [[unlikely]]
        return kBufferOverflow;
      bits_.skip(code.length);
      if (code.mode == t4::Mode::kVertical) [[likely]] {
        MRC_TRY(vertical(code.offset));
      } else if (code.mode == t4::Mode::kHorizontal) {
        MRC_TRY(horizontal());
      } else if (code.mode == t4::Mode::kPass) {
        a0_ = b1_[1];
      } else {
        return readEofb();
      }
    } while (findB1());
    return kOk;
  }

  // Puts everything back into the state: a complete row as the next reference, else the cursor.
  [[gnu::always_inline]] IpwResult finish(IpwResult result, MMRState& mmr, PieceReader& bits) {
    bits = bits_;
    if (result != kOk && result != kEndOfBlock) {
      mmr.cursor = {a0_, changes(), static_cast<int32_t>(b1_ - mmr.reference), runsPending_};
      return result;
    }
    // The last black run may be open, empty or beyond the row. Only a white one may overshoot.
    if (black()) *next_++ = a0_;
    if (changes() > 0 && next_[-2] == next_[-1]) next_ -= 2;
    const bool fits = next_[-1] <= width_;
    adoptAsReference(mmr, fits ? changes() : 0);
    return fits ? result : kDecodeError;
  }

 private:
  int32_t changes() const { return static_cast<int32_t>(next_ - begin_); }
  bool black() const { return changes() & 1; }

  IpwResult addChange() {
    if (next_ == limit_) [[unlikely]]
      return kDecodeError;
    *next_++ = a0_;
    return kOk;
  }

  // Moves b1 on to the first change of its kind beyond a0; false when the row is complete.
  bool findB1() {
    if (a0_ >= width_) return false;
    while (*b1_ <= a0_) b1_ += 2;
    return true;
  }

  IpwResult vertical(int32_t offset) {
    const int32_t a1 = *b1_ + offset;
    if (a1 < a0_) [[unlikely]]
      return kDecodeError;
    a0_ = a1;
    // The colour turns. An a1 to the left of b1 may also be left of the change before b1.
    if (b1_[-1] > a1) [[unlikely]]
      b1_ -= 2;
    ++b1_;
    return addChange();
  }

  [[gnu::always_inline]] IpwResult horizontal() {
    runsPending_ = 2;
    MRC_TRY(readRun());
    runsPending_ = 1;
    MRC_TRY(readRun());
    runsPending_ = 0;
    return kOk;
  }

  [[gnu::always_inline]] IpwResult readRun() {
    PrefixMatch code;
    do {
      bits_.refill();
      code = t4::findRun(black(), bits_.window());
      if (code.length == 0) return bits_.buffered() < kEol.length ? kBufferOverflow : kDecodeError;
      if (code.length > bits_.buffered()) return kBufferOverflow;
      if (a0_ > kLargestPosition) return kDecodeError;
      bits_.skip(code.length);
      a0_ += code.value;
    } while (code.value >= t4::kMakeUpStep);
    return addChange();
  }

  // Drops the zeros that an EOL cannot account for.
  bool skipFill() {
    const int fill = bits_.leadingZeros() - kEolZeros;
    if (fill > 0) bits_.skip(fill);
    return fill > 0;
  }

  // An EOL stretches the run in progress to the row's end, and stays unread.
  IpwResult endAtEol(IpwResult otherwise) {
    if (bits_.peek(kEol.length) != kEol.bits) return otherwise;
    a0_ = width_;
    return addChange();
  }

  IpwResult readEofb() {
    bits_.refill();
    const int present = std::min(bits_.buffered(), t4::kEofb.length);
    if (bits_.peek(present) != t4::kEofb.bits >> (t4::kEofb.length - present)) return kDecodeError;
    if (present < t4::kEofb.length) return kBufferOverflow;
    bits_.skip(present);
    return kEndOfBlock;
  }

  PieceReader bits_;
  int32_t width_;
  int32_t a0_;  // Make-up codes move it before their run is complete.
  int32_t runsPending_;
  const int32_t* begin_;
  int32_t* next_;
  const int32_t* limit_;
  const int32_t* b1_;
};

// Only the first byte of a stream can stand in for its first EOL, by being anything but zero.
bool startsWithoutEol(const MMRState& mmr, const PieceReader& bits) {
  return mmr.format.eolAlignment == RowAlignment::kNone && bits.position() == 0 &&
         bits.peek(8) != 0;
}

IpwResult decodeT4Row(MMRState& mmr, PieceReader& bits) {
  MRC_TRY(ip_findEOL(mmr, bits));
  MRC_TRY(mmr.rowIs2D ? ip_decodeLine2D(mmr, bits)
                      : ip_decodeLine1D(mmr, bits, RowAlignment::kNone));
  const bool empty = !mmr.format.twoDimensional && bits.position() == mmr.rowStart;
  mmr.emptyRows = empty ? mmr.emptyRows + 1 : 0;
  return kOk;
}

IpwResult deliverRow(MMRState& mmr, const PlaneView& rows, bool combine) {
  if (rows.origin) {
    MRC_TRY(ip_changesToRow(rows.words(mmr.stream.rowsDone), rows.width,
                            i_getMMRLastRowChanges(mmr), combine));
  }
  ++mmr.stream.rowsDone;
  ++mmr.streamRows;
  return kOk;
}

IpwResult decodeT4Rows(MMRState& mmr, const PlaneView& rows, bool combine) {
  while (mmr.stream.rowsDone < rows.height) {
    MRC_TRY(decodeT4Row(mmr, mmr.stream.bits));
    if (mmr.emptyRows == kEmptyRowsInRtc) {
      mmr.stream.close();
      break;
    }
    MRC_TRY(deliverRow(mmr, rows, combine));
  }
  return kOk;
}

IpwResult decodeT6Rows(MMRState& mmr, const PlaneView& rows, bool combine) {
  for (bool ended = false; !ended && mmr.stream.rowsDone < rows.height;) {
    const IpwResult result = ip_decodeLine2D(mmr, mmr.stream.bits);
    ended = result == kEndOfBlock;
    if (!ended) MRC_TRY(result);
    MRC_TRY(deliverRow(mmr, rows, combine));
  }
  return kOk;
}

template <auto decodeRows>
IpwResult decodePiece(MMRState& mmr, const PlaneView& rows, const CodedPiece& piece,
                      RowProgress& progress, bool combine) {
  if (mmr.lists.empty()) return kInvalidParameter;
  MRC_TRY(mmr.stream.enter(piece));
  if (!piece.continueStream) startStream(mmr);
  return mmr.stream.leave(decodeRows(mmr, rows, combine), piece, rows.height, progress);
}

}  // namespace

size_t i_getMMRStateSize(int32_t width) { return 2 * listEntries(width) * sizeof(int32_t); }

IpwResult i_initMMRState(MMRState& mmr, const Allocator& allocator, int32_t width,
                         T4Format format) {
  if (width < 0 || width > kLargestPosition) return kInvalidParameter;
  if (format.eolAlignment > RowAlignment::kNone) return kInvalidParameter;
  if (!mmr.lists.allocate(allocator, 2 * listEntries(width))) return kOutOfMemory;
  mmr.width = width;
  mmr.format = format;
  mmr.current = mmr.lists.data() + 1;
  mmr.reference = mmr.current + listEntries(width);
  mmr.current[-1] = mmr.reference[-1] = -1;
  mmr.stream = {};
  startStream(mmr);
  return kOk;
}

IpwResult i_decompressRowsMR(MMRState& mmr, const PlaneView& rows, const CodedPiece& piece,
                             RowProgress& progress, bool combine) {
  return decodePiece<decodeT4Rows>(mmr, rows, piece, progress, combine);
}

IpwResult i_decompressRowsMMR(MMRState& mmr, const PlaneView& rows, const CodedPiece& piece,
                              RowProgress& progress, bool combine) {
  return decodePiece<decodeT6Rows>(mmr, rows, piece, progress, combine);
}

IpwResult i_decompressRowsMH(MMRState&, const PlaneView&, const CodedPiece&, RowProgress&, bool) {
  return kNotImplemented;
}

IpwResult ip_findEOL(MMRState& mmr, PieceReader& bits) {
  const int length = kEol.length + (mmr.format.twoDimensional ? 1 : 0);
  while (!mmr.inRow) {
    bits.refill();
    const int zeros = bits.leadingZeros();
    if (startsWithoutEol(mmr, bits)) {
      mmr.inRow = true;
    } else if (bits.buffered() < length) {
      return kBufferOverflow;
    } else if (zeros == kEolZeros) {
      mmr.rowIs2D = mmr.format.twoDimensional && (bits.peek(length) & 1) == 0;
      bits.skip(length);
      mmr.inRow = true;
    } else {
      bits.skip(zeros > kEolZeros ? zeros - kEolZeros : zeros + 1);
    }
    mmr.rowStart = bits.position();
  }
  return kOk;
}

IpwResult ip_decodeLine1D(MMRState& mmr, PieceReader& bits, RowAlignment alignment) {
  RowDecoder row(mmr, bits);
  MRC_TRY(row.finish(row.decode1D(), mmr, bits));
  if (alignment != RowAlignment::kNone) {
    const int unit = alignment == RowAlignment::kByte ? 8 : 16;
    bits.refill();
    bits.skip(std::min(static_cast<int>(-bits.position() % unit), bits.buffered()));
  }
  return kOk;
}

IpwResult ip_decodeLine2D(MMRState& mmr, PieceReader& bits) {
  RowDecoder row(mmr, bits);
  return row.finish(row.decode2D(), mmr, bits);
}

Changes i_getMMRLastRowChanges(const MMRState& mmr) {
  return {mmr.reference, static_cast<size_t>(mmr.referenceSize)};
}

uint32_t i_getMMRRowCount(const MMRState& mmr) { return mmr.streamRows; }

}  // namespace mrc
