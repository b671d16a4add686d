// The little there is of a CCITT encoder: its set-up, writing an EOL, and flushing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagelib/codecs/ccitt/mmr_decoder.h"

namespace mrc {

// The bit after an EOL, which tells how the next row is coded.
enum class EolTag : uint8_t { kNone = 0, kOneDimensional = 1, kTwoDimensional = 2 };

struct MMREncState {
  MMRState rows;  // An encoder follows what its decoder will know.
  int32_t k = 0;
  uint64_t pending = 0;  // The lowest pendingBits are still to be written, the highest first.
  int pendingBits = 0;
  bool eolPending = false;  // They end with an EOL whose call found the output full.
};

size_t i_getMMREncStateSize(int32_t width);
// A two-dimensional format needs a K of 2 or 4.
IpwResult i_initMMREncState(MMREncState& mmr, const Allocator& allocator, int32_t width,
                            T4Format format, int32_t k);

// Both answer kBufferOverflow when the output is full; the same call with more room goes on. An EOL
// is padded only to kByte, and bits short of a 16-bit unit wait for the next call.
IpwResult i_writeMMREOL(MMREncState& mmr, RowAlignment alignment, EolTag tag, MutableBytes output,
                        size_t& written);
// Pads with zeros to a whole byte.
IpwResult i_flushMMR(MMREncState& mmr, MutableBytes output, size_t& written);

}  // namespace mrc
