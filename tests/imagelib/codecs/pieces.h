// Feeding a resumable row decoder its stream a little at a time.
#pragma once

#include <algorithm>

#include "imagelib/codecs/row_stream.h"
#include "tests/support/picture.h"

namespace mrc::test {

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
