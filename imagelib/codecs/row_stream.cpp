// Entering and leaving a call of a resumable row decoder.
#include "imagelib/codecs/row_stream.h"

namespace mrc {

using enum IpwResult;

// Brackets each call of a resumable decoder: enter refuses to continue what is not open, resets
// the rest and attaches the piece, and leave detaches it and turns rowsDone and the untaken bytes
// into progress.
IpwResult RowStream::enter(const CodedPiece& piece) {
  if (piece.continueRun && !runOpen) return kInvalidParameter;
  if (piece.continueStream && !streamOpen) return kInvalidParameter;
  if (!piece.continueRun) rowsDone = 0;
  if (!piece.continueStream) bits = {};
  runOpen = streamOpen = true;
  bits.attach(piece.bytes);
  return kOk;
}

IpwResult RowStream::leave(IpwResult result, const CodedPiece& piece, int32_t totalRows,
                           RowProgress& progress) {
  const size_t untaken = bits.detach();
  // Taken before close(), so running out of a final piece does not count as the page having ended.
  const bool pageEnded = !streamOpen;
  if (result == kBufferOverflow && piece.final) close();
  progress = {
      .rowsComplete = result == kOk && !pageEnded,
      .inputEnded = untaken == 0 || pageEnded,
      .percent = totalRows > 0 ? static_cast<uint32_t>(int64_t{rowsDone} * 100 / totalRows) : 100,
      .bytesConsumed = piece.bytes.size() - untaken,
  };
  return result;
}

}  // namespace mrc
