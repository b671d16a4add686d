// Decoding LD rows into pattern numbers, and those into pixels.
#include "imagelib/codecs/ld/ld_decoder.h"

#include <algorithm>
#include <utility>

#include "imagelib/codecs/ld/ld_codes.h"
#include "imagelib/codecs/left_out.h"

namespace mrc {
namespace {

using enum IpwResult;
using namespace ld;
using Step = LDCursor::Step;

constexpr int kGroupBits = 7;
// Five groups of 7 bits make 35.
constexpr int kMostGroups = 5;  // Enough for any 32-bit number.

using PatternRow = std::array<uint8_t, kPatternCount>;

// Turns the patterns round, so that drawing one pixel row looks in a single table. A pattern's top
// row is its highest byte, hence the shift by 56 for y = 0.
constexpr auto kPatternRows = [] {
  std::array<PatternRow, kPatternSide> rows = {};
  for (int y = 0; y < kPatternSide; ++y) {
    for (int n = 0; n < kPatternCount; ++n) rows[y][n] = kPatterns[n] >> 8 * (kPatternSide - 1 - y);
  }
  return rows;
}();

// Whole words of the destination, so that drawing needs no special last one.
int64_t paddedCells(int32_t width) { return wordsFor(width, 1) * kWordBytes; }

// The row in progress, taken out of the state so that it can live in registers. A step takes a
// whole code or nothing, so the row can be suspended wherever the bits run out.
class RowDecoder {
 public:
  RowDecoder(LDDecState& ld, const PieceReader& bits)
      : bits_(bits),
        at_(ld.cursor),
        cells_(ld.cells),
        last_(ld.last.data()),
        row_(ld.older.data()) {}

  // The steps fall through in order, and at_.step moves on only when one is complete. After a
  // suspension the loop therefore re-enters at the step that ran out of bits.
  IpwResult decode() {
    while (at_.position < cells_) {
      if (at_.step == Step::kCopyLength) {
        MRC_TRY(readLength(kCopyLengths, 0));
        copyRun();
        // A copy that fills the row ends it, with no literal count after it.
        if (at_.position == cells_) break;
        at_.step = Step::kLiteralCount;
      }
      if (at_.step == Step::kLiteralCount) {
        // The least count of 1 keeps the row advancing even when the copy before it was empty.
        MRC_TRY(readLength(kLiteralCounts, 1));
        // Literals are written without a further bounds check, so too large a count must be
        // refused here.
        if (at_.count > cells_ - at_.position) return kDecodeError;
        at_.step = Step::kLiterals;
      }
      MRC_TRY(readLiterals());
      at_.step = Step::kCopyLength;
    }
    return kOk;
  }

  const PieceReader& bits() const { return bits_; }
  const LDCursor& cursor() const { return at_; }

 private:
  template <typename Table>
  IpwResult readLength(const Table& table, int least) {
    if (at_.groupShift >= 0) return readGroups();
    bits_.refill();
    const auto [symbol, length] = table.find(bits_.window());
    const int extraBits = symbol == kSixBits ? 6 : symbol == kSevenBits ? 7 : 0;
    // Code and extra bits must both be there before anything is skipped; otherwise a retry would
    // start in the middle of a code.
    if (length + extraBits > bits_.buffered()) return kBufferOverflow;
    bits_.skip(length);

    if (symbol < kSixBits) {
      at_.count = least + symbol;
    } else if (symbol <= kGroups) {
      // Symbols below kSixBits are their own value. The longer classes go on from there: the first
      // starts at kSixBits, the next at twice that, and the extra bits are added.
      at_.count = least + (kSixBits << (symbol - kSixBits)) + bits_.peek(extraBits);
      bits_.skip(extraBits);
    } else {
      at_.count = endOfRun(symbol) - at_.position;
    }
    if (symbol != kGroups) return kOk;
    at_.groupShift = 0;
    return readGroups();
  }

  // Each group is a continuation bit and 7 bits of value, lowest group first: 0x83 then 0x01 adds
  // 3 + 128 = 131. Count and shift live in the cursor, so a suspension between groups loses
  // nothing.
  IpwResult readGroups() {
    for (bool more = true; more; at_.groupShift += kGroupBits) {
      if (at_.groupShift == kMostGroups * kGroupBits) return kDecodeError;
      bits_.refill();
      if (bits_.buffered() < 1 + kGroupBits) return kBufferOverflow;
      more = bits_.peek(1);
      at_.count += int64_t{bits_.peek(1 + kGroupBits) & lowBits(kGroupBits)} << at_.groupShift;
      bits_.skip(1 + kGroupBits);
    }
    // A negative shift tells the next readLength() to start with a new code.
    at_.groupShift = -1;
    return kOk;
  }

  int32_t endOfRun(int symbol) const {
    if (symbol == kToRowEnd) return cells_;
    const int32_t change = changePointAfter(at_.position);
    if (symbol == kThroughSecondChange) return changePointAfter(change) + 1;
    return change + (symbol - kUpToChange);
  }

  // The row's end if there is none. Beyond the cursor, row_ still holds the row before the last;
  // and since the copy then covers what was searched, a row costs no more than its length.
  int32_t changePointAfter(int32_t position) const {
    // Passes the cells where the two rows differ, then those where they agree, and gives the last
    // of these: if only cells 1 and 4 differ, a search from 0 gives 3.
    int32_t x = position + 1;
    while (x < cells_ && row_[x] != last_[x]) ++x;
    if (x >= cells_) return cells_;
    while (x < cells_ && row_[x] == last_[x]) ++x;
    return x - 1;
  }

  // A copy may reach beyond the row.
  void copyRun() {
    // The minimum is taken in 64 bits, as a grouped length can exceed 32; after that it fits.
    const auto count = static_cast<int32_t>(std::min<int64_t>(at_.count, cells_ - at_.position));
    std::copy_n(last_ + at_.position, count, row_ + at_.position);
    at_.position += count;
  }

  IpwResult readLiterals() {
    for (; at_.count > 0; --at_.count) {
      // Near the end of a piece the window may hold less than the longest code. A shorter code
      // still decodes, as long as its own length is buffered.
      if (bits_.buffered() < kLongestPatternCode) bits_.refill();
      const auto [number, length] = kPatternNumbers.find(bits_.window());
      if (length > bits_.buffered()) return kBufferOverflow;
      bits_.skip(length);
      row_[at_.position++] = static_cast<uint8_t>(number);
    }
    return kOk;
  }

  PieceReader bits_;
  LDCursor at_;
  int32_t cells_;
  const uint8_t* last_;
  uint8_t* row_;
};

// Four numbers make a word, the leftmost in its top byte. At width 50 two words are drawn from 8
// cells though only 7 are decoded; the padding exists in the buffer, and its pixels are cleared at
// the end.
void drawRow(const LDDecState& ld, const PatternRow& patterns, uint32_t* out) {
  const uint8_t* numbers = ld.last.data();
  const int64_t words = wordsFor(ld.width, 1);
  for (int64_t i = 0; i < words; ++i, numbers += kWordBytes) {
    out[i] = uint32_t{patterns[numbers[0]]} << 24 | patterns[numbers[1]] << 16 |
             patterns[numbers[2]] << 8 | patterns[numbers[3]];
  }
  clearBeyondWidth(out, ld.width, 1);
}

IpwResult decodeRows(LDDecState& ld, const PlaneView& rows, uint32_t firstRow) {
  // The counter is a reference into the stream, so finished rows stay counted when the bits run
  // out.
  for (int32_t& y = ld.stream.rowsDone; y < rows.height; ++y) {
    MRC_TRY(ip_decodeLDRow(ld, ld.stream.bits));
    // Unsigned arithmetic keeps the phase right for a negative first row: -3 gives 5, since 8
    // divides 2^32.
    drawRow(ld, kPatternRows[(firstRow + y) % kPatternSide], rows.words(y));
  }
  return kOk;
}

void whitenRows(LDDecState& ld) {
  for (Buffer<uint8_t>* row : {&ld.last, &ld.older})
    std::fill(row->begin(), row->end(), kWhitePattern);
}

}  // namespace

size_t i_getLDDecStateSize(int32_t width) { return 2 * paddedCells(width); }

IpwResult i_initLDDecState(LDDecState& ld, const Allocator& allocator, int32_t width) {
  // Clearing first drops the buffers of an earlier set-up, even if this one fails.
  ld = {};
  if (width < 0) return kInvalidParameter;
  for (Buffer<uint8_t>* row : {&ld.last, &ld.older}) {
    if (!row->allocateZeroed(allocator, paddedCells(width))) return kOutOfMemory;
  }
  ld.width = width;
  ld.cells = static_cast<int32_t>(ceilDiv(width, kPatternSide));
  return kOk;
}

IpwResult i_decompressRowsLD(LDDecState& ld, const PlaneView& rows, const CodedPiece& piece,
                             RowProgress& progress, int32_t firstRow) {
  if (!rows.origin || rows.width < ld.width) return kInvalidParameter;
  MRC_TRY(ld.stream.enter(piece));
  // A new run has no rows above it, so its first row copies from white.
  if (!piece.continueRun) whitenRows(ld);
  if (!piece.continueStream) ld.cursor = {};
  return ld.stream.leave(decodeRows(ld, rows, firstRow), piece, rows.height, progress);
}

IpwResult ip_decodeLDRow(LDDecState& ld, PieceReader& bits) {
  RowDecoder row(ld, bits);
  const IpwResult result = row.decode();
  bits = row.bits();
  // A failed row keeps its cursor, so that more bits can continue it; a finished one starts the
  // next row afresh.
  ld.cursor = failed(result) ? row.cursor() : LDCursor{};
  // Only a complete row becomes the last one. Until then its cells stay in ld.older, where the
  // next call goes on writing.
  if (!failed(result)) std::swap(ld.last, ld.older);
  return result;
}

size_t i_getLDEncStateSize(int32_t width) { return i_getLDDecStateSize(width); }

IpwResult i_initLDEncState(LDEncState& ld, const Allocator& allocator, int32_t width) {
  return i_initLDDecState(ld.rows, allocator, width);
}

IpwResult i_writeLDEOL(LDEncState&, MutableBytes, size_t& written) {
  written = 0;
  return ip_writeLDEOL();
}

IpwResult i_flushLD(LDEncState&, MutableBytes, size_t& written) {
  written = 0;
  return ip_flushLD();
}

}  // namespace mrc
