// The decoder of the LD halftone code, which names one of 47 patterns for every 8 pixels of a row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "imagelib/codecs/row_stream.h"
#include "imagelib/core/plane.h"

namespace mrc {

// How far the row in progress has come. A row alternates between runs of pattern numbers copied
// from the row above and runs of literal ones.
struct LDCursor {
  enum class Step : uint8_t { kCopyLength, kLiteralCount, kLiterals };

  Step step = Step::kCopyLength;
  int32_t position = 0;
  int64_t count = 0;    // The length or count being read, then the literals still to come.
  int groupShift = -1;  // Of the next group of a long number; negative outside one.
};

// Set up once, it serves any number of streams of its width.
struct LDDecState {
  int32_t width = 0;
  int32_t cells = 0;  // Pattern numbers per row.
  Buffer<uint8_t> last;
  Buffer<uint8_t> older;  // The row before the last, which the next one overwrites from the left.

  RowStream stream;
  LDCursor cursor;
};

// The bytes that set-up allocates.
size_t i_getLDDecStateSize(int32_t width);
IpwResult i_initLDDecState(LDDecState& ld, const Allocator& allocator, int32_t width);

// Decodes rows.height rows and stores every word of them, with zeros beyond the width. The top one
// shows row `firstRow` of the patterns, modulo 8. A count that cannot be answers kDecodeError.
IpwResult i_decompressRowsLD(LDDecState& ld, const PlaneView& rows, const CodedPiece& piece,
                             RowProgress& progress, int32_t firstRow = 0);

// Decodes one row of pattern numbers, which becomes ld.last.
IpwResult ip_decodeLDRow(LDDecState& ld, PieceReader& bits);

// Of the encoder there is only the set-up; the other four answer kNotImplemented.
struct LDEncState {
  LDDecState rows;  // An encoder follows what its decoder will know.
};

size_t i_getLDEncStateSize(int32_t width);
IpwResult i_initLDEncState(LDEncState& ld, const Allocator& allocator, int32_t width);
IpwResult i_writeLDEOL(LDEncState& ld, MutableBytes output, size_t& written);
IpwResult i_flushLD(LDEncState& ld, MutableBytes output, size_t& written);

}  // namespace mrc
