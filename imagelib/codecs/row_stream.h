// What the CCITT and LD row decoders share: their input may arrive in pieces, cut at any byte.
//
// A decoder whose piece runs out answers kBufferOverflow. Unless the piece was final, the next
// call, with both continue flags set, goes on from the very code at which it stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bit_reader.h"
#include "base/bytes.h"
#include "imagelib/core/ipw_result.h"

namespace mrc {

// The defaults describe a whole strip.
struct CodedPiece {
  Bytes bytes;
  bool continueRun = false;     // Go on below the rows that earlier calls have decoded.
  bool continueStream = false;  // These bytes follow the ones consumed so far.
  bool final = true;            // No more will come.
};

struct RowProgress {
  bool rowsComplete = false;
  bool inputEnded = false;  // Every byte was consumed, or the stream said that it ends.
  uint32_t percent = 0;     // Of the rows.
  // A decoder keeps up to PieceReader::kMostBitsKept unread bits for its next call; their bytes
  // count as consumed.
  size_t bytesConsumed = 0;
};

// The part of a row decoder's state that joins its calls. A run is the rows of one destination.
struct RowStream {
  // Answers kInvalidParameter for continuing what is not open.
  IpwResult enter(const CodedPiece& piece);
  // Ends a call whose outcome is `result`, and gives that back.
  IpwResult leave(IpwResult result, const CodedPiece& piece, int32_t totalRows,
                  RowProgress& progress);
  void close() { runOpen = streamOpen = false; }

  PieceReader bits;
  int32_t rowsDone = 0;  // In this run.
  bool runOpen = false;
  bool streamOpen = false;
};

}  // namespace mrc
