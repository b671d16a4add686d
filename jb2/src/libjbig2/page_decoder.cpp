// The segment loop: reads each segment, draws it if it is text, and keeps it if it is retained.
#include "jb2/src/libjbig2/page_decoder.h"

#include <optional>

#include "jb2/src/libjbig2/segment_util.h"

namespace mrc {
namespace {

using enum HbxResult;
using enum Jb2SegmentType;

// T.88's height of a striped page whose end-of-stripe segments have yet to settle it.
constexpr uint32_t kUnknownHeight = 0xFFFFFFFF;

// The page is fixed by the first region that is drawn, and its pixels are the target's own.
class PageComposer {
 public:
  explicit PageComposer(const PlaneView& target) : target_(target) {}

  HbxResult add(Jb2Segment& segment) {
    const Jb2SegmentType type = segment.type;
    if (type == kPageInformation) info_ = segment.as<Jb2PageInfo>();
    if (type == kImmediateGeneric || type == kLosslessGeneric) sawGeneric_ = true;
    if (type != kImmediateText && type != kLosslessText) return kOk;
    if (!page_) MRC_TRY(openPage(segment));
    return jb2RenderSegmentIntoPage(segment, *page_);
  }

  // A page of no rows is blank, as the target is.
  HbxResult finish(const HbxState& state) const {
    HBX_REQUIRE(state, page_ || !sawGeneric_, kUnsupportedCoding,
                "generic regions are not decoded");
    return kOk;
  }

 private:
  // The target is cut to the page anyway, so a page of unknown height can take the target's.
  Size pageSize(const Jb2Segment& region) const {
    if (!info_) return region.region.box.size();
    const int32_t height =
        info_->height == kUnknownHeight ? target_.height : static_cast<int32_t>(info_->height);
    return {static_cast<int32_t>(info_->width), height};
  }

  HbxResult openPage(const Jb2Segment& region) {
    const Size size = pageSize(region);
    // No bitmap of that size is made, but it must be one that could be.
    HBX_REQUIRE(*region.state, imPackedBytes(size), kOutOfMemory);
    PlaneView pixels = target_;
    pixels.width = std::min(size.width, target_.width);
    pixels.height = std::min(size.height, target_.height);
    if (info_ && info_->defaultPixel) imFillOnes(pixels);
    page_ = {size, pixels};
    return kOk;
  }

  const PlaneView target_;
  std::optional<Jb2PageInfo> info_;
  std::optional<Jb2Page> page_;
  bool sawGeneric_ = false;
};

bool atEnd(Jb2Source& source) {
  int32_t next = 0;
  return failed(jb2SourcePeekByte(source, next)) || next < 0;
}

// A handler reads only what it needs, so the declared length tells where the next header is. It is
// not trusted to lead backwards or out of the stream.
HbxResult readSegment(Jb2File& file, Jb2Source& source, Jb2RetainedSegments& retained,
                      Jb2Segment& segment) {
  MRC_TRY(jb2ReadSegmentHeader(source, segment));
  const uint64_t end = uint64_t{source.position} + segment.dataLength;
  Buffer<const Jb2Segment*> referred;
  MRC_TRY(jb2ResolveReferredSegments(segment, retained, referred));
  MRC_TRY(jb2DecodeSegment(file, source, segment, referred.span()));
  if (end > source.position && end <= source.data.size()) source.position = end;
  return kOk;
}

}  // namespace

HbxResult jb2DecodePage(const HbxState& state, Bytes stream, const PlaneView& target) {
  OwnedJb2File file;
  MRC_TRY(jb2NewFile(nullptr, 0, state, file));
  OwnedList list;
  MRC_TRY(listCreate(state, list));
  Jb2RetainedSegments retained(std::move(list));
  PageComposer composer(target);

  for (Jb2Source source = {state, stream}; !atEnd(source);) {
    OwnedSegment segment;
    MRC_TRY(hbxNew(state, Jb2Segment{&state}, segment));
    MRC_TRY(readSegment(*file, source, retained, *segment));
    MRC_TRY(composer.add(*segment));
    if (segment->retain) MRC_TRY(retained.add(std::move(segment)));
  }
  return composer.finish(state);
}

}  // namespace mrc
