// Jb2Source, the bytes that segments are read from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"
#include "base/bytes.h"
#include "jb2/src/liberr/hbx_state.h"
#include "jb2/src/libjbig2/mq_decoder.h"

namespace mrc {

// Without a refill procedure, reading past the end answers kNullPointer.
struct Jb2Source {
  const HbxState& state;
  Bytes data;
  size_t position = 0;
  // Replaces data and position with the next piece of the stream.
  HbxResult (*refill)(Jb2Source& source) = nullptr;

  Bytes unread() const { return data.subspan(position); }
};

HbxResult jb2SourceRefill(Jb2Source& source);

HbxResult jb2SourceReadByte(Jb2Source& source, uint8_t& byte);
// Gives -1 at the end, also when it fails.
HbxResult jb2SourcePeekByte(Jb2Source& source, int32_t& byte);
HbxResult jb2SourceRead(Jb2Source& source, MutableBytes buffer, size_t* delivered = nullptr);

// A big-endian number of 1 to 4 bytes.
HbxResult jb2SourceReadNumber(Jb2Source& source, size_t bytes, uint32_t& number);
// Each field in turn, as a big-endian number of its own size.
template <std::integral Field, std::integral... Rest>
HbxResult jb2SourceReadFields(Jb2Source& source, Field& field, Rest&... rest) {
  uint32_t number = 0;
  MRC_TRY(jb2SourceReadNumber(source, sizeof field, number));
  field = static_cast<Field>(number);
  if constexpr (sizeof...(rest) > 0) return jb2SourceReadFields(source, rest...);
  return HbxResult::kOk;
}

// Fails as reading `count` bytes would, so that nothing is allocated for bytes that are not there.
HbxResult jb2SourceExpect(const Jb2Source& source, uint64_t count);
HbxResult jb2SourceReadBlock(Jb2Source& source, uint32_t count, Buffer<uint8_t>& block);

// Lend the unread bytes to the arithmetic decoder, and go on from where it stopped.
void jb2SourceStartMQ(Jb2Source& source, HbxMqDecoder& decoder);
bool jb2SourceMQRefill(Bytes* data, void* source);
HbxResult jb2SourceFinishMQ(Jb2Source& source, HbxMqDecoder& decoder);

}  // namespace mrc
