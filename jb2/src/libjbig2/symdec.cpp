// Symbol IDs by their prefix codes, or by the procedure of ITU-T T.88 A.3.
#include "jb2/src/libjbig2/symdec.h"

namespace mrc {

// Reads symbol IDs in one of two ways, settled when the decoder is made: with a bit reader it
// looks up prefix codes, and otherwise it builds the ID bit by bit from arithmetic decisions. The
// reader, the arithmetic decoder and the state are only pointed at, so they must outlive it.
// Freeing drops the lookup before the record that holds it.
void jb2FreeSymIdDecoder(Jb2SymIdDecoder* decoder) {
  jb2HuffFreeLookup(decoder->codes);
  decoder->state->memory.destroy(decoder);
}

HbxResult jb2NewHuffSymIdDecoder(Vector<Jb2HuffLine> lines, Jb2BitFile& bits,
                                 OwnedSymIdDecoder& out) {
  const HbxState& state = *bits.state;
  MRC_TRY(hbxNew(state, Jb2SymIdDecoder{.state = &state, .bits = &bits}, out));
  out->codes.lines = std::move(lines);
  MRC_TRY(jb2HuffAssignCodes(out->codes, state));
  return jb2HuffBuildLookup(out->codes, state);
}

HbxResult jb2NewArithSymIdDecoder(uint32_t symbolCount, HbxMqDecoder& mq, const HbxState& state,
                                  OwnedSymIdDecoder& out) {
  // Five symbols take 3 bits and 8 contexts; one symbol takes no bits, and its ID is 0 without
  // reading.
  const int length = jb2CeilLog2(symbolCount);
  MRC_TRY(hbxNew(state, Jb2SymIdDecoder{.state = &state, .mq = &mq, .codeLength = length}, out));
  return hbxAllocated(state, out->contexts.allocateZeroed(state.memory, uint64_t{1} << length));
}

HbxResult jb2DecodeSymId(Jb2SymIdDecoder& decoder, uint32_t& id) {
  if (decoder.bits) {
    uint32_t line = 0;
    MRC_TRY(jb2HuffDecode(decoder.codes.table, *decoder.bits, line));
    id = decoder.codes.lines[line].rangeLow;
    return HbxResult::kOk;
  }
  id = 0;
  for (int known = 0; known < decoder.codeLength; ++known) {
    uint32_t bit = 0;
    // The leading 1 gives each prefix its own context: after the bits 1, 0 the index is binary
    // 110, or 6.
    MRC_TRY(
        jb2DecodeDecision(*decoder.state, *decoder.mq, decoder.contexts[1u << known | id], bit));
    id = id << 1 | bit;
  }
  return HbxResult::kOk;
}

}  // namespace mrc
