// The fixed answers of the segment types and coders that this library does not have.
#include "jb2/src/libjbig2/left_out.h"

namespace mrc {
namespace {

// Answers for the handlers, sinks and coder entries without reading an argument or changing any
// state. The handlers are entered in the table of segment.cpp, so a stream with a halftone region
// gets as far as its decode handler and ends there with kLeftOut. Entries that return a plain
// number give the same code as an integer.
constexpr HbxResult kLeftOut = HbxResult::kNotImplemented;
// As a uint8_t it fits the narrowest return type below and widens unchanged to int32_t and
// uint32_t.
constexpr auto kLeftOutNumber = static_cast<uint8_t>(kLeftOut);

}  // namespace

// The error comes back through jb2DecodeSegment, so jb2DecodePage stops at such a segment and does
// not skip it by its declared length.
HbxResult jb2DecodeGenRefReg(Jb2File&, Jb2Source&, Jb2Segment&, Jb2Referred) { return kLeftOut; }
HbxResult jb2DecodeHTReg(Jb2File&, Jb2Source&, Jb2Segment&, Jb2Referred) { return kLeftOut; }
HbxResult jb2DecodeHTDict(Jb2File&, Jb2Source&, Jb2Segment&, Jb2Referred) { return kLeftOut; }
HbxResult jb2DecodeExtension(Jb2File&, Jb2Source&, Jb2Segment&, Jb2Referred) { return kLeftOut; }
// Still called, since jb2FreeSegment runs the free handler even for a segment whose decoding
// failed. The decoders above allocate nothing, so there is nothing to release.
void jb2FreeGenRefRegSegment(Jb2Segment&) {}
void jb2FreeHTRegSegment(Jb2Segment&) {}
void jb2FreeHTDictSegment(Jb2Segment&) {}
void jb2FreeExtensionSegment(Jb2Segment&) {}
HbxResult jb2RenderGenRefReg(Jb2Segment&) { return kLeftOut; }
HbxResult jb2RenderHTReg(Jb2Segment&) { return kLeftOut; }
HbxResult jb2RenderGenRefRegIntoPage(Jb2Segment&, const Jb2Page&) { return kLeftOut; }
HbxResult jb2RenderHTRegIntoPage(Jb2Segment&, const Jb2Page&) { return kLeftOut; }

HbxResult jb2DecodeRABParams(Jb2Source&) { return kLeftOut; }
int32_t jb2RABContextsNeeded() { return kLeftOutNumber; }
HbxResult jb2ArithDecodeRefinement(HbxMqDecoder&) { return kLeftOut; }

// Leaves *out unwritten, so the result has to be looked at before the pointer.
HbxResult jb2NewMemoryDataSink(const HbxState&, Jb2Sink**) { return kLeftOut; }
HbxResult jb2CloseMemoryDataSink(Jb2Sink*) { return kLeftOut; }
HbxResult _dsPutc(Jb2Sink*, uint8_t) { return kLeftOut; }
HbxResult dsWrite(Jb2Sink*, Bytes, size_t*) { return kLeftOut; }
HbxResult dsMark(Jb2Sink*) { return kLeftOut; }
HbxResult dsFillMark(Jb2Sink*, Bytes) { return kLeftOut; }
void dsAdjustCount(Jb2Sink*, size_t) {}
void dsResetCount(Jb2Sink*) {}
int32_t dsCount(Jb2Sink*) { return kLeftOutNumber; }
HbxResult jb2SimpleDataSinkMark(Jb2Sink*) { return kLeftOut; }
HbxResult jb2SimpleDataSinkFillmark(Jb2Sink*, Bytes) { return kLeftOut; }
void dsInitHbxEncode_MQEncoder(Jb2Sink*) {}
HbxResult dsFinalHbxEncode_MQEncoder(Jb2Sink*) { return kLeftOut; }

const uint8_t* HbxEncode_mqdFinish(HbxMqDecoder&) { return nullptr; }
void HbxEncode_mqdInitSW(HbxMqDecoder&) {}
// The answer is neither 0 nor 1, so a check like the one in jb2DecodeDecision can tell it from a
// decoded bit.
uint32_t HbxEncode_mqdDecodeSW(HbxMqDecoder&) { return kLeftOutNumber; }
uint8_t HbxEncode_mqdEndSeen(HbxMqDecoder&) { return kLeftOutNumber; }
uint8_t HbxEncode_mqdEndSeenSW(HbxMqDecoder&) { return kLeftOutNumber; }
void HbxEncode_mqeInit() {}
uint8_t HbxEncode_mqeEncode() { return kLeftOutNumber; }
uint8_t HbxEncode_mqeFlush() { return kLeftOutNumber; }

}  // namespace mrc
