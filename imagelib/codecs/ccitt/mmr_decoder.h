// The decoder of ITU-T T.4 rows with EOL codes (MR) and of ITU-T T.6 rows (MMR).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "imagelib/codecs/ccitt/changes.h"
#include "imagelib/codecs/row_stream.h"
#include "imagelib/core/plane.h"

namespace mrc {

// The boundary on which an EOL or a row ends.
enum class RowAlignment : uint8_t { kByte = 0, kWord16 = 1, kNone = 2 };

// What T.4 leaves to the container. It means nothing to T.6.
struct T4Format {
  bool twoDimensional = false;  // Each EOL is followed by a tag bit.
  // Only with kNone may the first row come without an EOL.
  RowAlignment eolAlignment = RowAlignment::kNone;
};

// How far the row in progress has come.
struct RowCursor {
  int32_t a0 = 0;
  int32_t changes = 0;      // Found so far; an odd count means that a0 is black.
  int32_t b1Index = 0;      // In the reference row.
  int32_t runsPending = 0;  // Of a horizontal mode.
};

// Set up once, it serves any number of streams of its width.
struct MMRState {
  int32_t width = 0;
  T4Format format;
  Buffer<int32_t> lists;  // Holds the two lists below, which trade places after each row.
  int32_t* current = nullptr;
  int32_t* reference = nullptr;
  int32_t referenceSize = 0;

  RowStream stream;
  RowCursor cursor;
  uint32_t streamRows = 0;

  // T.4 only.
  bool inRow = false;  // The row's EOL has been found.
  bool rowIs2D = false;
  uint64_t rowStart = 0;  // The bit after the row's EOL.
  int32_t emptyRows = 0;  // In succession.
};

// What ip_decodeLine2D answers for an EOFB.
inline constexpr IpwResult kEndOfBlock = IpwResult::kDataOutOfBounds;

// The bytes that set-up allocates. Decoding touches only as many as its input calls for.
size_t i_getMMRStateSize(int32_t width);
// Keeps the state's memory when that is large enough. The reference row becomes white.
IpwResult i_initMMRState(MMRState& mmr, const Allocator& allocator, int32_t width,
                         T4Format format = {});

// Decode rows.height rows, drawn as by ip_changesToRow: white must be there already. With a null
// origin the rows are only counted. A bad code answers kDecodeError.
//
// An RTC ends one-dimensional T.4 data with kOk, the input ended and the rows not complete. An
// EOFB ends T.6 data with the rows complete, however many are missing.
IpwResult i_decompressRowsMR(MMRState& mmr, const PlaneView& rows, const CodedPiece& piece,
                             RowProgress& progress, bool combine = false);
IpwResult i_decompressRowsMMR(MMRState& mmr, const PlaneView& rows, const CodedPiece& piece,
                              RowProgress& progress, bool combine = false);
// Answers kNotImplemented.
IpwResult i_decompressRowsMH(MMRState& mmr, const PlaneView& rows, const CodedPiece& piece,
                             RowProgress& progress, bool combine = false);

// The steps of those loops. A row that is decoded becomes the reference of the next, and
// i_getMMRLastRowChanges gives it.
IpwResult ip_findEOL(MMRState& mmr, PieceReader& bits);
IpwResult ip_decodeLine1D(MMRState& mmr, PieceReader& bits, RowAlignment alignment);
IpwResult ip_decodeLine2D(MMRState& mmr, PieceReader& bits);

Changes i_getMMRLastRowChanges(const MMRState& mmr);
// The rows that the loops have decoded since the stream began.
uint32_t i_getMMRRowCount(const MMRState& mmr);

}  // namespace mrc
