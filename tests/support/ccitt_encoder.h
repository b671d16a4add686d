// Codes bitonal pictures by ITU-T T.4 and T.6, most significant bit first.
#pragma once

#include "tests/support/bit_writer.h"
#include "tests/support/picture.h"

namespace mrc::test {

struct T4Options {
  // 0: one-dimensional rows without tag bits. Else every k-th row is one-dimensional.
  int k = 0;
  bool fillBits = false;  // Each EOL ends on a byte boundary.
  bool leadingEol = true;
  bool rtc = false;
};

ByteString encodeT4(const Picture& picture, const T4Options& options = {});
ByteString encodeT6(const Picture& picture, bool eofb = true);

// The make-up and terminating codes of one run, for streams made by hand.
void putT4Run(BitWriter& out, bool black, int run);

}  // namespace mrc::test
