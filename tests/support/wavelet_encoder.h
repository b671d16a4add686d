// Codes 8-bit gray or colour pictures with the wavelet code.
#pragma once

#include "tests/support/picture.h"

namespace mrc::test {

struct WaveletOptions {
  int levels = 3;       // 1 to 5.
  int bands = 1;        // Each needs at least 8 rows.
  int finestLevel = 0;  // The details of finer levels are dropped.
  int passes = 16;      // At most; fewer give a coarser picture, and 0 only the lowest frequencies.
  int fillBytes = 0;    // 0 to 4 after each band's Huffman data.
};

// With the defaults a smooth picture comes back within a few levels of gray.
ByteString encodeWavelet(const Picture& picture, const WaveletOptions& options = {});

}  // namespace mrc::test
