// The bitmaps of token streams, which are either plain rows of whole bytes or T.6 data.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/byte_reader.h"
#include "imagelib/codecs/ccitt/mmr_decoder.h"
#include "imagelib/core/ipw_state.h"

namespace mrc::token {

// A bitonal plane without a frame, and its memory.
struct Bitmap {
  Buffer<uint32_t> words;
  PlaneView plane;
};

// Both fill `bitmap` with memory from `allocator`.
IpwResult readPlainBitmap(ByteReader& in, Size size, const Allocator& allocator, Bitmap& bitmap);
// `mmr` is set up for the bitmap's width. Data left over, beyond room for an EOFB, answers
// kInternalError.
IpwResult readCodedBitmap(MMRState& mmr, Bytes data, Size size, const Allocator& allocator,
                          Bitmap& bitmap);

// Stores a bitmap in `area` of the image, or ORs it with `combine`. Coded rows are stored as by
// ip_changesToRow. An area that leaves the image answers kInvalidParameter.
IpwResult i_drawTCBitmap(IPWState* state, Bytes data, bool coded, bool combine,
                         const PlaneView& image, Box area);

}  // namespace mrc::token
