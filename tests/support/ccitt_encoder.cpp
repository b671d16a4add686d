// T.4 and T.6 coding, pixel by pixel as the recommendations define it.
#include "tests/support/ccitt_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "imagelib/codecs/ccitt/t4_codes.h"

namespace mrc::test {
namespace {

using Row = std::span<const uint8_t>;

constexpr int kEolsInRtc = 6;

void put(BitWriter& out, PrefixCode code) { out.put(code.bits, code.length); }

// Takes one sample per pixel, so the picture must be single-channel; a sample of 1 is black.
Row rowOf(const Picture& picture, int y) {
  return Row(picture.samples).subspan(static_cast<size_t>(y) * picture.width, picture.width);
}

// The first pixel of that colour from x on, or the width.
int findPixel(Row row, int x, bool black) {
  return static_cast<int>(std::find(row.begin() + x, row.end(), black) - row.begin());
}

// The first pixel beyond a0 at which the row turns to that colour. Left of the row is white.
int findChange(Row row, int a0, bool black) {
  // With a0 at -1 the white before the row counts as the earlier colour, so a black pixel 0 is
  // itself a change. Otherwise the other colour must be met first, from a0 on.
  return findPixel(row, a0 < 0 && black ? 0 : findPixel(row, std::max(a0, 0), !black), black);
}

void put1DRow(BitWriter& out, Row row) {
  bool black = false;
  for (int x = 0; x < std::ssize(row); black = !black) {
    // Rows start with a white run, so one that begins black gets a white run of 0 first.
    const int end = findPixel(row, x, !black);
    putT4Run(out, black, end - x);
    x = end;
  }
}

void put2DRow(BitWriter& out, Row row, Row reference) {
  bool black = false;
  // a0 starts on an imaginary white pixel left of the row, which lets a change at pixel 0 be coded
  // like the others.
  for (int a0 = -1; a0 < std::ssize(row);) {
    const int a1 = findPixel(row, a0 + 1, !black);
    const int b1 = findChange(reference, a0, !black);
    const int b2 = findPixel(reference, b1, black);
    if (b2 < a1) {
      put(out, t4::kPassCode);
      // The colour stays as it is, because the current run goes on below b2.
      a0 = b2;
    } else if (std::abs(a1 - b1) <= t4::kLargestOffset) {
      // The table starts at the most negative offset, so a1 == b1 takes its middle entry.
      put(out, t4::kVerticalCodes[a1 - b1 + t4::kLargestOffset]);
      a0 = a1;
      black = !black;
    } else {
      const int a2 = findPixel(row, a1, black);
      put(out, t4::kHorizontalCode);
      // The imaginary pixel is not part of the run. With a white reference 10 wide and black only
      // at 4 and 5, a1 is 4 and b1 is 10, so the runs are white 4 and black 2, and a0 becomes 6.
      putT4Run(out, black, a1 - std::max(a0, 0));
      putT4Run(out, !black, a2 - a1);
      a0 = a2;
    }
  }
}

void putEol(BitWriter& out, const T4Options& options) {
  while (options.fillBits && (out.bitCount() + t4::kEol.length) % 8 != 0) out.putBit(false);
  put(out, t4::kEol);
}

}  // namespace

void putT4Run(BitWriter& out, bool black, int run) {
  while (run >= t4::kMakeUpStep) {
    // With T.4's step of 64, a run of 200 gives make-up 192 and then terminating code 8. Runs
    // beyond the largest make-up code repeat it.
    const int makeUp = std::min(run - run % t4::kMakeUpStep, t4::kLargestMakeUp);
    put(out, t4::runCode(black, makeUp));
    run -= makeUp;
  }
  // Written even when nothing remains, since a make-up code does not end a run: 64 is make-up 64
  // and terminating 0.
  put(out, t4::runCode(black, run));
}

ByteString encodeT4(const Picture& picture, const T4Options& options) {
  BitWriter out;
  const auto startRow = [&](bool oneDimensional) {
    putEol(out, options);
    if (options.k > 0) out.putBit(oneDimensional);
  };
  for (int y = 0; y < picture.height; ++y) {
    // Testing k first avoids a division by zero. Row 0 is one-dimensional for any k, so the
    // reference row y - 1 exists whenever it is used.
    const bool oneDimensional = options.k == 0 || y % options.k == 0;
    if (y > 0 || options.leadingEol) startRow(oneDimensional);
    if (oneDimensional) {
      put1DRow(out, rowOf(picture, y));
    } else {
      put2DRow(out, rowOf(picture, y), rowOf(picture, y - 1));
    }
  }
  // With k above 0 each of these EOLs carries a tag bit of 1, as before a one-dimensional row.
  for (int i = 0; options.rtc && i < kEolsInRtc; ++i) startRow(true);
  return out.bytes();
}

ByteString encodeT6(const Picture& picture, bool eofb) {
  BitWriter out;
  // The row above the first counts as all white, and 0 is white.
  const ByteString white(picture.width);
  for (int y = 0; y < picture.height; ++y) {
    put2DRow(out, rowOf(picture, y), y == 0 ? Row(white) : rowOf(picture, y - 1));
  }
  if (eofb) put(out, t4::kEofb);
  return out.bytes();
}

}  // namespace mrc::test
