// The segments that give a stream its structure: ITU-T T.88 7.4.8 to 7.4.11.
#include "jb2/src/libjbig2/segment_util.h"

namespace mrc {

using enum HbxResult;

// Reads the segments that describe pages and mark the end of a page, stripe or file. Page
// information and stripe ends leave a record in the segment, while the other two must be empty and
// are only checked. None of them may refer to other segments, and the decoders share no state with
// one another.
HbxResult jb2DecodePageInfo(Jb2File&, Jb2Source& source, Jb2Segment& segment, Jb2Referred) {
  HBX_REQUIRE(source.state, segment.references.empty(),
              "page info segment referencing another segment");
  // The record is in place before its fields are read, so after a failure it may be only partly
  // filled.
  Jb2PageInfo& page = segment.data.emplace<Jb2PageInfo>();
  uint8_t flags = 0;
  // The arguments stand in stream order, and the type of each decides how many bytes it takes.
  MRC_TRY(jb2SourceReadFields(source, page.width, page.height, page.xResolution, page.yResolution,
                              flags));
  page.eventuallyLossless = bitField(flags, 0);
  page.mightContainRefinements = bitField(flags, 1);
  page.defaultPixel = bitField(flags, 2);
  page.defaultOperator = bitField(flags, 3, 2);
  page.requiresAuxiliaryBuffers = bitField(flags, 5);
  page.operatorOverridden = bitField(flags, 6);
  HBX_REQUIRE(source.state, !bitField(flags, 7), "reserved flag is 1 in page info segment");

  uint16_t striping = 0;
  MRC_TRY(jb2SourceReadFields(source, striping));
  page.striped = bitField(striping, 15);
  // The top bit is the flag and the other 15 are the size: 0x8040 gives stripes of at most 64
  // rows, while 0x0040 gives an unstriped page and size 0.
  page.maximumStripeSize = page.striped ? bitField(striping, 0, 15) : 0;
  return kOk;
}

HbxResult jb2DecodeEndOfPage(Jb2File&, Jb2Source& source, Jb2Segment& segment, Jb2Referred) {
  HBX_REQUIRE(source.state, segment.references.empty(),
              "end of page segment referencing another segment");
  // Nothing here would consume such data, and the source would be left standing in front of it.
  HBX_REQUIRE(source.state, segment.dataLength == 0, "end of page segment has data!");
  return kOk;
}

HbxResult jb2DecodeEndOfStripe(Jb2File&, Jb2Source& source, Jb2Segment& segment, Jb2Referred) {
  HBX_REQUIRE(source.state, segment.references.empty(),
              "end of stripe segment referencing another segment");
  return jb2SourceReadFields(source, segment.data.emplace<Jb2StripeEnd>().row);
}

HbxResult jb2DecodeEndOfFile(Jb2File&, Jb2Source& source, Jb2Segment& segment, Jb2Referred) {
  HBX_REQUIRE(source.state, segment.references.empty(),
              "end of file segment referencing another segment");
  HBX_REQUIRE(source.state, segment.dataLength == 0, "end of file segment has data!");
  return kOk;
}

// These records own no memory.
void jb2FreePageInfoSegment(Jb2Segment&) {}
void jb2FreeEndOfPageSegment(Jb2Segment&) {}
void jb2FreeEndOfStripeSegment(Jb2Segment&) {}
void jb2FreeEndOfFileSegment(Jb2Segment&) {}

}  // namespace mrc
