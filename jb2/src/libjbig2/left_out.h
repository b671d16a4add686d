// The operations that this library has in name only. Each does nothing, and answers
// kNotImplemented (or its number, 6) unless it has no result or its comment says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jb2/src/libjbig2/mq_decoder.h"
#include "jb2/src/libjbig2/segment.h"

namespace mrc {

// Refinement regions, halftone regions, pattern dictionaries and extensions.
Jb2DecodeHandler jb2DecodeGenRefReg, jb2DecodeHTReg, jb2DecodeHTDict, jb2DecodeExtension;
Jb2FreeHandler jb2FreeGenRefRegSegment, jb2FreeHTRegSegment, jb2FreeHTDictSegment,
    jb2FreeExtensionSegment;
Jb2RenderHandler jb2RenderGenRefReg, jb2RenderHTReg;
Jb2RenderIntoPageHandler jb2RenderGenRefRegIntoPage, jb2RenderHTRegIntoPage;

// Refined and aggregated symbols.
HbxResult jb2DecodeRABParams(Jb2Source& source);
int32_t jb2RABContextsNeeded();
HbxResult jb2ArithDecodeRefinement(HbxMqDecoder& decoder);

// Data sinks.
HbxResult jb2NewMemoryDataSink(const HbxState& state, Jb2Sink** out);
HbxResult jb2CloseMemoryDataSink(Jb2Sink* sink);
HbxResult _dsPutc(Jb2Sink* sink, uint8_t byte);
HbxResult dsWrite(Jb2Sink* sink, Bytes bytes, size_t* written);
HbxResult dsMark(Jb2Sink* sink);
HbxResult dsFillMark(Jb2Sink* sink, Bytes bytes);
void dsAdjustCount(Jb2Sink* sink, size_t written);
void dsResetCount(Jb2Sink* sink);
int32_t dsCount(Jb2Sink* sink);
HbxResult jb2SimpleDataSinkMark(Jb2Sink* sink);
HbxResult jb2SimpleDataSinkFillmark(Jb2Sink* sink, Bytes bytes);
void dsInitHbxEncode_MQEncoder(Jb2Sink* sink);
HbxResult dsFinalHbxEncode_MQEncoder(Jb2Sink* sink);

// The arithmetic coder, beyond the entries of mq_decoder.h.
const uint8_t* HbxEncode_mqdFinish(HbxMqDecoder& decoder);  // Answers null.
void HbxEncode_mqdInitSW(HbxMqDecoder& decoder);
uint32_t HbxEncode_mqdDecodeSW(HbxMqDecoder& decoder);
uint8_t HbxEncode_mqdEndSeen(HbxMqDecoder& decoder);
uint8_t HbxEncode_mqdEndSeenSW(HbxMqDecoder& decoder);
void HbxEncode_mqeInit();
uint8_t HbxEncode_mqeEncode();
uint8_t HbxEncode_mqeFlush();

}  // namespace mrc
