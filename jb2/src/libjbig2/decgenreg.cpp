// The generic region segment, ITU-T T.88 7.4.6. Its bytes are kept, and decoded when it is drawn.
#include "jb2/src/libjbig2/left_out.h"
#include "jb2/src/libjbig2/segment_util.h"

namespace mrc {
namespace {

using enum HbxResult;

// Data of unknown length would be gathered in a memory sink, which this library does not have.
HbxResult refuseUnknownLength(const Jb2Segment& segment) {
  // Splits the work on a generic region in two: jb2DecodeGenReg reads the parameters and stores
  // the coded bytes in the segment, and the render functions decode them on demand.
  // jb2RenderGenReg keeps the decoded bitmap in the segment, and jb2RenderGenRegIntoPage either
  // combines that bitmap with the page or decodes straight into it. The coded bytes must therefore
  // stay until drawing is done.
  HBX_REQUIRE(*segment.state, segment.type != Jb2SegmentType::kIntermediateGeneric,
              "non-immediate streaming generic region");
  Jb2Sink* sink = nullptr;
  return jb2NewMemoryDataSink(*segment.state, &sink);
}

HbxResult decodeBitmap(const HbxState& state, const Jb2GenericRegion& region,
                       const PlaneView& bitmap) {
  if (region.mmr) return jb2MMRDecodeRows(state, bitmap, boxOf(bitmap.size()), region.coded.span());
  HbxMqDecoder mq;
  // No refill procedure is given, because the coded bytes already lie complete in one block.
  HbxEncode_mqdInit(mq, region.coded.span(), nullptr, nullptr, state);
  return jb2ArithDecodeGenericBitmap(state, bitmap, region.params, {}, mq);
}

}  // namespace

HbxResult jb2DecodeGenReg(Jb2File&, Jb2Source& source, Jb2Segment& segment, Jb2Referred) {
  HBX_REQUIRE(source.state, segment.references.empty(),
              "generic region segment can't refer to anything");
  MRC_TRY(jb2ReadRegionInfo(source, segment.region));
  uint8_t flags = 0;
  MRC_TRY(jb2SourceReadByte(source, flags));
  Jb2GenericRegion& region = segment.data.emplace<Jb2GenericRegion>();
  region.mmr = bitField(flags, 0);
  region.params.templateNumber = bitField(flags, 1, 2);
  region.params.typicalPrediction = bitField(flags, 3);
  // Counts the bytes consumed so far, so that the rest of the segment can be taken as coded data.
  uint32_t bytesRead = kRegionInfoBytes + sizeof flags;
  if (!region.mmr) MRC_TRY(jb2DecodeGABParams(source, region.params, bytesRead));

  if (segment.dataLength == Jb2Segment::kUnknownLength) return refuseUnknownLength(segment);
  // A shorter length would make the unsigned subtraction below wrap: 10 - 20 would ask for
  // 4294967286 bytes.
  HBX_REQUIRE(source.state, segment.dataLength >= bytesRead, kOutOfMemory);
  return jb2SourceReadBlock(source, segment.dataLength - bytesRead, region.coded);
}

void jb2FreeGenRegSegment(Jb2Segment& segment) { segment.data = {}; }

HbxResult jb2RenderGenReg(Jb2Segment& segment) {
  if (segment.bitmap) return kOk;
  OwnedImage bitmap;
  MRC_TRY(imCreate(*segment.state, HbxImageType::kPacked, segment.region.box.size(), bitmap));
  MRC_TRY(decodeBitmap(*segment.state, segment.as<Jb2GenericRegion>(), bitmap->packedView()));
  // Stored only once decoding has succeeded, since the test at the top takes a bitmap that is
  // present for a finished one.
  segment.bitmap = std::move(bitmap);
  return kOk;
}

HbxResult jb2RenderGenRegIntoPage(Jb2Segment& segment, const Jb2Page& page) {
  Box visible;
  MRC_TRY(jb2PlaceRegion(segment, page, visible));
  const auto& region = segment.as<Jb2GenericRegion>();
  // Decoding in place saves the intermediate bitmap, but it is chosen only for OR and only if
  // nothing of the region is clipped off.
  if (region.mmr && segment.region.op() == BlitOp::kOr && visible == segment.region.box) {
    return jb2MMRDecodeRows(*segment.state, page.pixels, visible, region.coded.span());
  }
  MRC_TRY(jb2RenderGenReg(segment));
  blitClipped(page.pixels, visible, sliceOf(segment.bitmap->packedView()), visible.corner(),
              segment.region.op());
  return kOk;
}

}  // namespace mrc
