// The place of the arithmetic decoder of ITU-T T.88 Annex E, which this library does not have.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "jb2/src/liberr/hbx_state.h"

namespace mrc {

struct HbxMqDecoder {};

// Gives the decoder further coded bytes, if there are any.
using HbxMqRefill = bool (*)(Bytes* data, void* context);

// Does nothing.
void HbxEncode_mqdInit(HbxMqDecoder& decoder, Bytes data, HbxMqRefill refill, void* context,
                       const HbxState& state);
// Answers 6 in place of a decision. `context` would hold the adaptive state, which starts at 0.
uint32_t HbxEncode_mqdDecode(HbxMqDecoder& decoder, uint8_t& context);
// Answers null in place of the address at which the coded bytes ended.
const uint8_t* HbxEncode_mqdFinishSW(HbxMqDecoder& decoder);

// The one way to a decision. An answer that is none ends the segment.
inline HbxResult jb2DecodeDecision(const HbxState& state, HbxMqDecoder& decoder, uint8_t& context,
                                   uint32_t& decision) {
  decision = HbxEncode_mqdDecode(decoder, context);
  return decision <= 1 ? HbxResult::kOk : hbxReport(state, HbxResult::kNullPointer);
}

}  // namespace mrc
