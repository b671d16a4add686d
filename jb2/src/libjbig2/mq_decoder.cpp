// The arithmetic decoder's entries. They are alone here so that a test can link its own instead.
#include "jb2/src/libjbig2/mq_decoder.h"

namespace mrc {

void HbxEncode_mqdInit(HbxMqDecoder&, Bytes, HbxMqRefill, void*, const HbxState&) {}

uint32_t HbxEncode_mqdDecode(HbxMqDecoder&, uint8_t&) {
  return static_cast<uint32_t>(HbxResult::kNotImplemented);
}

const uint8_t* HbxEncode_mqdFinishSW(HbxMqDecoder&) { return nullptr; }

}  // namespace mrc
