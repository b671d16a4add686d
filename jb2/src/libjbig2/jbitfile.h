// Jb2BitFile, which reads bit fields from the unread bytes of a data source.
#pragma once

#include <cstdint>

#include "base/bit_reader.h"
#include "jb2/src/libjbig2/datasource.h"

namespace mrc {

// It owns nothing. Its source stands still until jbfSync or jbfCloseReader moves it on.
struct Jb2BitFile {
  using Refill = HbxResult (*)(Bytes* data, Jb2Source* source);

  const HbxState* state = nullptr;
  BitReader reader;  // Never overrun.
  Refill refill = nullptr;
  Jb2Source* source = nullptr;
};

// Without data, asks `refill` for some at once.
HbxResult jbfNew(Bytes data, Jb2BitFile::Refill refill, Jb2Source* source, const HbxState& state,
                 Jb2BitFile& out);
HbxResult jbfNewSourceReader(Jb2Source& source, Jb2BitFile& out);
HbxResult jbfSourceRefill(Bytes* data, Jb2Source* source);
HbxResult jbfRefill(Jb2BitFile& bits);

// What jbfReadBits does when the field does not end in the present piece.
HbxResult jbfReadBitsAcross(Jb2BitFile& bits, int count, uint32_t& value);

// Reads 0 to 32 bits.
inline HbxResult jbfReadBits(Jb2BitFile& bits, int count, uint32_t& value) {
  if (count > bits.reader.bitsLeft()) return jbfReadBitsAcross(bits, count, value);
  value = bits.reader.read(count);
  return HbxResult::kOk;
}

// The next 8 bits, or -1 when the present piece has fewer.
inline int32_t jbfPeekByte(Jb2BitFile& bits) {
  bits.reader.refill();
  return bits.reader.bitsLeft() < 8 ? -1 : static_cast<int32_t>(bits.reader.peek(8));
}

inline void jbfAlignByte(Jb2BitFile& bits) { bits.reader.alignToByte(); }

// The byte after the last one that a bit was taken from.
const uint8_t* jbfTell(const Jb2BitFile& bits);
// Drops what was read, up to that byte.
void jbfFlush(Jb2BitFile& bits);
// Moves the source to that byte; jbfReset takes up again wherever the source then stands.
void jbfSync(Jb2BitFile& bits);
void jbfReset(Jb2BitFile& bits);
void jbfCloseReader(Jb2BitFile& bits);

}  // namespace mrc
