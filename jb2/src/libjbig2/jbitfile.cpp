// Moves a bit reader from piece to piece, and hands its position back to its source.
#include "jb2/src/libjbig2/jbitfile.h"

namespace mrc {

using enum HbxResult;

// Feeds a Jb2BitFile piece by piece: a reader starts on the bytes it is given or on its source's
// unread ones, and when a field runs past them the refill callback supplies the next piece. Taking
// bits within a piece leaves the source's position alone, so jbfSync or jbfCloseReader has to run
// before other code reads on from the source.
HbxResult jbfNew(Bytes data, Jb2BitFile::Refill refill, Jb2Source* source, const HbxState& state,
                 Jb2BitFile& out) {
  out = {&state, BitReader(data), refill, source};
  return data.empty() ? jbfRefill(out) : kOk;
}

HbxResult jbfNewSourceReader(Jb2Source& source, Jb2BitFile& out) {
  return jbfNew(source.unread(), jbfSourceRefill, &source, source.state, out);
}

HbxResult jbfSourceRefill(Bytes* data, Jb2Source* source) {
  MRC_TRY(jb2SourceRefill(*source));
  *data = source->unread();
  return kOk;
}

HbxResult jbfRefill(Jb2BitFile& bits) {
  HBX_REQUIRE(*bits.state, bits.refill, kNullPointer);
  Bytes data;
  MRC_TRY(bits.refill(&data, bits.source));
  // An empty piece counts as a failure, so after kOk jbfReadBitsAcross has at least one bit to
  // take.
  HBX_REQUIRE(*bits.state, !data.empty(), kBadLength);
  bits.reader = BitReader(data);
  return kOk;
}

// Goes bit by bit because a field may span several pieces: with 3 bits left and a count of 8 it
// takes 3, refills, and appends the other 5 below them.
HbxResult jbfReadBitsAcross(Jb2BitFile& bits, int count, uint32_t& value) {
  for (value = 0; count > 0; --count) {
    if (bits.reader.bitsLeft() == 0) MRC_TRY(jbfRefill(bits));
    value = value << 1 | bits.reader.read(1);
  }
  return kOk;
}

const uint8_t* jbfTell(const Jb2BitFile& bits) {
  return bits.reader.data().data() + bits.reader.bytesBegun();
}

// The rest of a begun byte goes too: after 11 bits the new reader starts at the third byte.
void jbfFlush(Jb2BitFile& bits) {
  const Bytes data = bits.reader.data();
  bits.reader = BitReader(data.subspan(jbfTell(bits) - data.data()));
}

void jbfSync(Jb2BitFile& bits) {
  jbfFlush(bits);
  bits.source->position = jbfTell(bits) - bits.source->data.data();
}

void jbfReset(Jb2BitFile& bits) { bits.reader = BitReader(bits.source->unread()); }

void jbfCloseReader(Jb2BitFile& bits) {
  jbfSync(bits);
  bits = {};
}

}  // namespace mrc
