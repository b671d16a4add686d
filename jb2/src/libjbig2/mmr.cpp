// Decodes T.4 and T.6 lines into their changing elements, and draws them.
#include "jb2/src/libjbig2/mmr.h"

#include <algorithm>
#include <bit>

#include "imagelib/codecs/ccitt/changes.h"
#include "imagelib/codecs/ccitt/t4_codes.h"
#include "imagelib/core/rasterop.h"

namespace mrc {
namespace {

using enum HbxResult;

constexpr PrefixCode kUncompressed1D = {0b000000001111, 12};
constexpr PrefixCode kUncompressed2D = {0b0000001111, 10};
using t4::kEolZeros;
constexpr int kEolsInEofb = 2;
constexpr int kEolsInRtc = 6;

// In uncompressed mode a code is so many zeros and a one. Fewer than kFiveWhite are as many white
// pixels and a black one; from kExit on they leave the mode, after the white pixels in excess.
constexpr int kFiveWhite = 5;
constexpr int kExit = 6;

// Behind its last change a list holds the width for b1 of either colour, and for b2.
constexpr size_t kSentinels = 3;
constexpr size_t kSpareBytes = 3;

constexpr char kBadTransitions[] = "error in line transitions";

int leadingZeros(BitReader& bits) {
  bits.refill();
  return std::countl_zero(bits.peek(32));
}

void skipFillBits(BitReader& bits) {
  while (leadingZeros(bits) > kEolZeros && bits.bitsLeft() > 0) bits.skip(1);
}

// The line in progress. It lives on the stack, so that its bit reader can stay in registers.
class Line {
 public:
  explicit Line(Jb2MmrDecoder& decoder)
      : bits(decoder.bits),
        uncompressed(decoder.uncompressed),
        width_(decoder.width),
        reference_(decoder.reference.positions.data()),
        changes_(decoder.coding.positions.span()) {}

  bool full() const { return a0_ >= width_; }
  bool overflowed() const { return count_ + kSentinels > changes_.size(); }
  bool black() const { return black_; }

  void advance(int64_t pixels) { moveTo(std::max(a0_, 0) + pixels); }

  void turn(bool toBlack) {
    if (toBlack == black_) return;
    black_ = toBlack;
    if (!full() && !overflowed()) changes_[count_++] = std::max(a0_, 0);
  }

  // Each of these takes the codes of one run or mode, and is false if it meets none.
  bool run() {
    PrefixMatch code;
    do {
      bits.refill();
      code = t4::findRun(black_, bits.window());
      if (code.length == 0) return false;
      bits.skip(code.length);
      advance(code.value);
    } while (code.value >= t4::kMakeUpStep);
    turn(!black_);
    return true;
  }

  bool mode() {
    bits.refill();
    const t4::ModeMatch code = t4::findMode(bits.window());
    bits.skip(code.length);
    if (code.mode == t4::Mode::kVertical) return vertical(code.offset);
    if (code.mode == t4::Mode::kHorizontal) return run() && run();
    if (code.mode == t4::Mode::kPass) moveTo(reference_[findB1() + 1]);
    return code.mode == t4::Mode::kPass;
  }

  // Gives the number of changes. A line that is cut off goes on in white.
  size_t finish() {
    turn(false);
    if (!overflowed()) std::fill_n(&changes_[count_], kSentinels, width_);
    return count_;
  }

  BitReader bits;
  bool uncompressed;

 private:
  void moveTo(int64_t x) { a0_ = static_cast<int32_t>(std::min<int64_t>(x, width_)); }

  // The first change of the line above that lies right of a0 and is to the other colour.
  size_t findB1() {
    while (reference_[passed_] <= a0_) ++passed_;  // Stops at the width, which a0 is below.
    return passed_ + ((passed_ ^ black_) & 1);
  }

  bool vertical(int offset) {
    const int64_t a1 = int64_t{reference_[findB1()]} + offset;
    if (a1 < std::max(a0_, 0)) return false;
    moveTo(a1);
    turn(!black_);
    return true;
  }

  const int32_t width_;
  const int32_t* const reference_;
  const std::span<int32_t> changes_;
  size_t count_ = 0;
  size_t passed_ = 0;  // Changes of the line above that are known not to lie right of a0.
  int32_t a0_ = -1;    // A line starts on an imaginary white pixel before its first.
  bool black_ = false;
};

// Each of these three decodes until the line is full or it meets bits that are not its codes.
void jb2MmrDecode1D(Line& line) {
  while (!line.full() && line.run()) {
  }
  line.uncompressed = !line.full() && takeCode(line.bits, kUncompressed1D);
}

void jb2MmrDecode2D(Line& line) {
  while (!line.full() && line.mode()) {
  }
  line.uncompressed = !line.full() && takeCode(line.bits, kUncompressed2D);
}

void jb2MmrDecodeUncompressed(Line& line) {
  while (line.uncompressed) {
    const int zeros = leadingZeros(line.bits);
    if (line.full() && zeros < kExit) return;  // The mode goes on in the next line.
    line.uncompressed = zeros < kExit;
    if (zeros >= kEolZeros) return;
    line.bits.skip(zeros + 1);

    if (const int white = line.uncompressed ? zeros : zeros - kExit; white > 0) {
      line.turn(false);
      line.advance(white);
    }
    if (!line.uncompressed) {
      line.turn(line.bits.read(1));
    } else if (zeros < kFiveWhite) {
      line.turn(true);
      line.advance(1);
    }
  }
}

// False when the line stops at bits that are no code.
bool decodeParts(Line& line, bool oneDimensional) {
  while (true) {
    const uint64_t start = line.bits.position();
    if (line.uncompressed) {
      jb2MmrDecodeUncompressed(line);
    } else if (oneDimensional) {
      jb2MmrDecode1D(line);
    } else {
      jb2MmrDecode2D(line);
    }
    if (line.full() || leadingZeros(line.bits) >= kEolZeros) return true;
    if (line.bits.position() != start) continue;
    // The data may end inside the code that opens the uncompressed mode.
    const bool cutOff = line.bits.bitsLeft() < kUncompressed2D.length;
    if (!cutOff) return false;
    line.bits.skip(kUncompressed2D.length);
  }
}

// An EOFB ends T.6 data, an RTC ends T.4 data.
int closingEols(const Jb2MmrDecoder& decoder) { return decoder.k < 0 ? kEolsInEofb : kEolsInRtc; }

// Whether all further lines of a T.6 bitmap are white, and take no bits.
bool isExhausted(Jb2MmrDecoder& decoder) {
  return decoder.ended || leadingZeros(decoder.bits) > kEolZeros;
}

HbxResult makeWhite(const HbxState& state, Jb2MmrChanges& line, size_t capacity, int32_t width) {
  MRC_TRY(hbxAllocated(state, line.positions.allocate(state.memory, capacity + kSentinels)));
  std::fill_n(line.positions.data(), kSentinels, width);
  line.count = 0;
  return kOk;
}

}  // namespace

void jb2MmrDestroy(Jb2MmrDecoder* decoder) { decoder->state->memory.destroy(decoder); }

HbxResult jb2MmrCreate(const HbxState& state, OwnedMmrDecoder& out) {
  return hbxNew(state, Jb2MmrDecoder{&state}, out);
}

HbxResult jb2MmrStart(Jb2MmrDecoder& decoder, Bytes coded, int32_t width, int32_t k) {
  decoder.width = width;
  decoder.k = k;
  decoder.bits = BitReader(coded);
  decoder.oneDimensional = k == 0;
  decoder.uncompressed = decoder.ended = false;
  // Only empty runs give a line more changes than pixels, and every change takes a bit.
  const size_t capacity = std::min<size_t>(width, coded.size() * 8) + 1;
  MRC_TRY(makeWhite(*decoder.state, decoder.reference, capacity, width));
  return makeWhite(*decoder.state, decoder.coding, capacity, width);
}

HbxResult jb2MmrDecodeLine(Jb2MmrDecoder& decoder) {
  if (!decoder.ended && !decoder.uncompressed) {
    decoder.ended = jb2MmrSkipEols(decoder) == closingEols(decoder);
  }
  Line line(decoder);
  const bool sound = decoder.ended || decodeParts(line, decoder.oneDimensional);
  decoder.coding.count = line.finish();
  HBX_REQUIRE(*decoder.state, sound && !line.overflowed(), kBadTransitions);
  decoder.bits = line.bits;
  decoder.uncompressed = line.uncompressed;
  std::swap(decoder.reference, decoder.coding);
  return kOk;
}

int jb2MmrSkipEols(Jb2MmrDecoder& decoder) {
  int count = 0;
  for (; count < closingEols(decoder); ++count) {
    if (decoder.k >= 0) skipFillBits(decoder.bits);
    if (!takeCode(decoder.bits, t4::kEol)) break;
    if (decoder.k > 0) decoder.oneDimensional = decoder.bits.read(1);
  }
  return count;
}

void jb2MmrOrRow(const Jb2MmrDecoder& decoder, uint32_t* row, int32_t offset, int32_t from,
                 int32_t to) {
  // The runs lie within the range, so drawing them cannot fail.
  const auto draw = [&](Changes runs) {
    static_cast<void>(ip_changesToRow(row, offset + (to - from), runs, true, offset - from));
  };
  const Jb2MmrChanges& line = decoder.reference;
  const Changes runs = line.positions.span().first(roundUp(line.count, 2));
  if (from == 0 && to >= decoder.width) return draw(runs);
  for (size_t i = 0; i < runs.size(); i += 2) {
    const int32_t run[] = {std::max(runs[i], from), std::min(runs[i + 1], to)};
    if (run[0] < run[1]) draw(run);
  }
}

void jb2MmrPutRow(const Jb2MmrDecoder& decoder, uint32_t* row, int32_t offset, int32_t from,
                  int32_t to, bool invert) {
  const Box range = {offset, 0, to - from, 1};
  const PlaneView line = {reinterpret_cast<uint8_t*>(row), 0, offset + range.width, 1, 1};
  fillBox(line, range, 0);
  jb2MmrOrRow(decoder, row, offset, from, to);
  if (invert) static_cast<void>(i_rasterop(line, range, ropNot(kRopDest)));
}

HbxResult jb2MmrDecodeBitmap(const PlaneView& destination, Box area, Bytes coded, bool expectEofb,
                             size_t& bytesUsed, const HbxState& state) {
  OwnedMmrDecoder decoder;
  MRC_TRY(jb2MmrCreate(state, decoder));
  size_t bytesLeft = 0;
  MRC_TRY(jb2MmrDecodeBitmapWith(*decoder, destination, area, coded, expectEofb, bytesLeft));
  bytesUsed = coded.size() - (bytesLeft > kSpareBytes ? bytesLeft : 0);
  return kOk;
}

HbxResult jb2MmrDecodeBitmapWith(Jb2MmrDecoder& decoder, const PlaneView& destination, Box area,
                                 Bytes coded, bool expectEofb, size_t& bytesLeft) {
  MRC_TRY(jb2MmrStart(decoder, coded, area.width, -1));
  const Box visible = intersect(area, boxOf(destination.size()));
  for (int32_t y = visible.y; y < visible.bottom() && !isExhausted(decoder); ++y) {
    MRC_TRY(jb2MmrDecodeLine(decoder));
    jb2MmrOrRow(decoder, destination.words(y), visible.x, 0, visible.width);
  }
  if (expectEofb) jb2MmrSkipEols(decoder);
  bytesLeft = std::max<int64_t>(decoder.bits.bitsLeft(), 0) / 8;
  return kOk;
}

}  // namespace mrc
