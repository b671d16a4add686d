// Streams for the row decoders: spelled out in bits, and fed a little at a time.
#pragma once

#include <algorithm>
#include <string>

#include "imagelib/codecs/row_stream.h"
#include "tests/support/bit_writer.h"

namespace mrc::test {

inline ByteString bitsOf(const std::string& digits) {
  BitWriter out;
  out.put(digits);
  return out.bytes();
}

// Calls decode(piece, progress) on pieces of `size` bytes, none of them final, for as long as it
// asks for more. Each is a copy, so that the sanitizer sees any use of an earlier one.
template <typename Decode>
IpwResult decodeInPieces(const ByteString& stream, size_t size, Decode decode) {
  IpwResult result = IpwResult::kBufferOverflow;
  for (size_t at = 0; at < stream.size() && result == IpwResult::kBufferOverflow;) {
    const ByteString piece(stream.data() + at, stream.data() + std::min(at + size, stream.size()));
    RowProgress progress;
    result = decode(CodedPiece{piece, at > 0, at > 0, false}, progress);
    if (progress.bytesConsumed == 0) break;
    at += progress.bytesConsumed;
  }
  return result;
}

}  // namespace mrc::test
