// Reads bytes from a data source, across its pieces.
#include "jb2/src/libjbig2/datasource.h"

#include <algorithm>
#include <array>

namespace mrc {

using enum HbxResult;

// Delivers bytes from a source that may arrive in pieces: a read uses up the unread bytes, asks
// the refill procedure for the next piece, and repeats until the request is met or fails. Position
// moves with each copy, so a read that fails midway has still consumed what it delivered. Between
// jb2SourceStartMQ and jb2SourceFinishMQ the arithmetic decoder works on the lent bytes and
// position lags behind, so nothing else may read then.
HbxResult jb2SourceRefill(Jb2Source& source) {
  HBX_REQUIRE(source.state, source.refill, kNullPointer);
  return source.refill(source);
}

HbxResult jb2SourceReadByte(Jb2Source& source, uint8_t& byte) {
  return jb2SourceRead(source, {&byte, 1});
}

HbxResult jb2SourcePeekByte(Jb2Source& source, int32_t& byte) {
  byte = -1;
  // A refill that succeeds but brings no bytes counts as the end here, whereas jb2SourceRead
  // answers it with kBadLength.
  if (source.unread().empty()) MRC_TRY(jb2SourceRefill(source));
  if (!source.unread().empty()) byte = source.unread().front();
  return kOk;
}

HbxResult jb2SourceRead(Jb2Source& source, MutableBytes buffer, size_t* delivered) {
  for (size_t done = 0;;) {
    const size_t count = std::min(source.unread().size(), buffer.size() - done);
    std::copy_n(source.unread().data(), count, buffer.data() + done);
    source.position += count;
    done += count;
    if (delivered) *delivered = done;
    // Tested before refilling, so an empty buffer succeeds even on an exhausted source.
    if (done == buffer.size()) return kOk;
    MRC_TRY(jb2SourceRefill(source));
    HBX_REQUIRE(source.state, !source.unread().empty(), kBadLength);
  }
}

HbxResult jb2SourceReadNumber(Jb2Source& source, size_t bytes, uint32_t& number) {
  // The bytes fill the tail of a zeroed word: 12 34 becomes 00 00 12 34, which loads as 0x1234.
  std::array<uint8_t, sizeof number> word = {};
  MRC_TRY(jb2SourceRead(source, std::span(word).last(bytes)));
  number = loadBig<uint32_t>(word.data());
  return kOk;
}

HbxResult jb2SourceExpect(const Jb2Source& source, uint64_t count) {
  HBX_REQUIRE(source.state, source.refill || count <= source.unread().size(), kNullPointer);
  return kOk;
}

HbxResult jb2SourceReadBlock(Jb2Source& source, uint32_t count, Buffer<uint8_t>& block) {
  MRC_TRY(jb2SourceExpect(source, count));
  MRC_TRY(hbxAllocated(source.state, block.allocate(source.state.memory, count)));
  return jb2SourceRead(source, block.span());
}

void jb2SourceStartMQ(Jb2Source& source, HbxMqDecoder& decoder) {
  HbxEncode_mqdInit(decoder, source.unread(), jb2SourceMQRefill, &source, source.state);
}

bool jb2SourceMQRefill(Bytes* data, void* source) {
  auto& self = *static_cast<Jb2Source*>(source);
  if (failed(jb2SourceRefill(self))) return false;
  *data = self.unread();
  return true;
}

HbxResult jb2SourceFinishMQ(Jb2Source& source, HbxMqDecoder& decoder) {
  const uint8_t* end = HbxEncode_mqdFinishSW(decoder);
  HBX_REQUIRE(source.state, end, kNullPointer);
  source.position = end - source.data.data();
  return kOk;
}

}  // namespace mrc
