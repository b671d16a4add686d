// The decoder of MMR-coded bitmaps (ITU-T T.6), which reads the codings of T.4 as well.
//
// It differs from the image library's: it has all its data at once, knows the uncompressed mode,
// clamps what passes the width, and takes data that ends early as white from there on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bit_reader.h"
#include "base/buffer.h"
#include "imagelib/core/plane.h"
#include "jb2/src/liberr/hbx_state.h"

namespace mrc {

// A line as the positions where its colour changes, to black first. The width follows the last.
struct Jb2MmrChanges {
  Buffer<int32_t> positions;
  size_t count = 0;
};

struct Jb2MmrDecoder {
  const HbxState* state = nullptr;
  int32_t width = 0;
  // Negative for T.6; 0 for one-dimensional T.4; positive for T.4 with a tag bit after each EOL.
  int32_t k = -1;
  BitReader bits;
  Jb2MmrChanges reference;  // The line that was decoded last.
  Jb2MmrChanges coding;
  bool oneDimensional = false;  // The next line is.
  bool uncompressed = false;
  bool ended = false;  // An EOFB or RTC was met.
};

void jb2MmrDestroy(Jb2MmrDecoder* decoder);
using OwnedMmrDecoder = HbxOwned<Jb2MmrDecoder, jb2MmrDestroy>;
HbxResult jb2MmrCreate(const HbxState& state, OwnedMmrDecoder& out);

HbxResult jb2MmrStart(Jb2MmrDecoder& decoder, Bytes coded, int32_t width, int32_t k);
HbxResult jb2MmrDecodeLine(Jb2MmrDecoder& decoder);
// Takes the EOL codes that come next, up to an EOFB or RTC, and counts them.
int jb2MmrSkipEols(Jb2MmrDecoder& decoder);

// OR or store the pixels from `from` up to `to` of the last line, the first at bit `offset`.
void jb2MmrOrRow(const Jb2MmrDecoder& decoder, uint32_t* row, int32_t offset, int32_t from,
                 int32_t to);
void jb2MmrPutRow(const Jb2MmrDecoder& decoder, uint32_t* row, int32_t offset, int32_t from,
                  int32_t to, bool invert);

// OR a T.6 bitmap into `area`, whose corner lies in the destination; what passes the right or
// bottom edge is left out. Up to three spare bytes at the end count towards bytesUsed.
HbxResult jb2MmrDecodeBitmap(const PlaneView& destination, Box area, Bytes coded, bool expectEofb,
                             size_t& bytesUsed, const HbxState& state);
HbxResult jb2MmrDecodeBitmapWith(Jb2MmrDecoder& decoder, const PlaneView& destination, Box area,
                                 Bytes coded, bool expectEofb, size_t& bytesLeft);

}  // namespace mrc
