// Reads segment headers and dispatches on the segment type.
#include "jb2/src/libjbig2/segment.h"

#include "jb2/src/libjbig2/left_out.h"

namespace mrc {
namespace {

using enum HbxResult;
using namespace segment_header;

// Turns header bytes into a Jb2Segment and picks the handlers for its type from a table built at
// compile time. The page loop first calls jb2ReadSegmentHeader, which leaves the source at the
// segment's data, then resolves the references and passes them to jb2DecodeSegment. Drawing and
// freeing look up the same table by segment.type, so the type must stay unchanged for the
// segment's whole life.
constexpr auto kHandlers = [] {
  using enum Jb2SegmentType;
  // Types that no call below names keep empty handlers, which the dispatchers test for before
  // calling.
  std::array<Jb2SegmentHandlers, kSegmentTypes> table;
  const auto add = [&](std::initializer_list<Jb2SegmentType> types, Jb2SegmentHandlers handlers) {
    for (const Jb2SegmentType type : types) table[static_cast<size_t>(type)] = handlers;
  };
  // No render handler is given here or for the page, marker and table types, so
  // jb2RenderSegmentIntoPage refuses them with kBadType.
  add({kSymbolDictionary}, {jb2DecodeSymDict, jb2FreeSymDictSegment});
  add({kIntermediateText, kImmediateText, kLosslessText},
      {jb2DecodeSymReg, jb2FreeSymRegSegment, jb2RenderSymReg, jb2RenderSymRegIntoPage});
  add({kPatternDictionary}, {jb2DecodeHTDict, jb2FreeHTDictSegment});
  add({kIntermediateHalftone, kImmediateHalftone, kLosslessHalftone},
      {jb2DecodeHTReg, jb2FreeHTRegSegment, jb2RenderHTReg, jb2RenderHTRegIntoPage});
  add({kIntermediateGeneric, kImmediateGeneric, kLosslessGeneric},
      {jb2DecodeGenReg, jb2FreeGenRegSegment, jb2RenderGenReg, jb2RenderGenRegIntoPage});
  add({kIntermediateRefinement, kImmediateRefinement, kLosslessRefinement},
      {jb2DecodeGenRefReg, jb2FreeGenRefRegSegment, jb2RenderGenRefReg,
       jb2RenderGenRefRegIntoPage});
  add({kPageInformation}, {jb2DecodePageInfo, jb2FreePageInfoSegment});
  add({kEndOfPage}, {jb2DecodeEndOfPage, jb2FreeEndOfPageSegment});
  add({kEndOfStripe}, {jb2DecodeEndOfStripe, jb2FreeEndOfStripeSegment});
  add({kEndOfFile}, {jb2DecodeEndOfFile, jb2FreeEndOfFileSegment});
  add({kProfiles}, {jb2DecodeProfiles, jb2FreeProfilesSegment});
  add({kTables}, {jb2DecodeTables, jb2FreeTablesSegment});
  add({kExtension}, {jb2DecodeExtension, jb2FreeExtensionSegment});
  return table;
}();

constexpr char kBadType[] = "bad segment type";

const Jb2SegmentHandlers& handlersOf(const Jb2Segment& segment) {
  return kHandlers[static_cast<size_t>(segment.type)];
}

// Adds a reference for each retention flag but the first, which is the segment's own.
HbxResult readRetentionFlags(Jb2Source& source, Jb2Segment& segment) {
  uint8_t flags = 0;
  MRC_TRY(jb2SourceReadByte(source, flags));
  uint32_t count = flags >> kShortCountShift;
  if (count == kLongFormMark) {
    constexpr size_t kRest = kLongFormBytes - sizeof flags;
    MRC_TRY(jb2SourceReadNumber(source, kRest, count));
    // The byte already read is the top of the long count, and the mask clears the form mark from
    // it. In T.88's four-byte field, E0 00 01 2C becomes 0xE000012C, and its low 29 bits give 300.
    count = (uint32_t{flags} << 8 * kRest | count) & lowBits(kLongCountBits);
    // A long count can run to hundreds of millions, so it is held against the source before the
    // loop allocates for it.
    MRC_TRY(jb2SourceExpect(source, count));
    // From here on flags holds retention bits in both forms; the short form has them in the same
    // byte as its count.
    MRC_TRY(jb2SourceReadByte(source, flags));
  }
  segment.retain = flags & 1;
  for (uint32_t bit = 1; bit <= count; ++bit) {
    // Reference n has bit n % 8 of byte n / 8. With 9 references, 1 to 7 come from the first byte,
    // and a second is read at 8 for the last two.
    if (bit % 8 == 0) MRC_TRY(jb2SourceReadByte(source, flags));
    const bool retain = flags >> bit % 8 & 1;
    MRC_TRY(hbxAllocated(source.state, segment.references.push({.retain = retain})));
  }
  return kOk;
}

}  // namespace

HbxResult jb2ReadSegmentHeader(Jb2Source& source, Jb2Segment& segment) {
  uint8_t flags = 0;
  MRC_TRY(jb2SourceReadFields(source, segment.number, flags));
  // The remainder keeps the type a valid index into kHandlers, whatever byte the stream holds.
  segment.type = static_cast<Jb2SegmentType>(flags % kSegmentTypes);
  segment.deferredNonRetain = flags & kDeferredNonRetainFlag;

  // The flags are pushed onto the list, so references from an earlier read would otherwise stay in
  // front.
  segment.references.clear();
  MRC_TRY(readRetentionFlags(source, segment));
  for (Jb2Reference& reference : segment.references) {
    // The width of each reference depends on this segment's own number, which therefore has to be
    // read first.
    MRC_TRY(jb2SourceReadNumber(source, referenceBytes(segment.number), reference.number));
    // Only earlier segments may be named, which rules out a segment that refers to itself and
    // leaves segment 0 without references.
    HBX_REQUIRE(source.state, reference.number < segment.number, "bad referenced segment number");
  }
  MRC_TRY(jb2SourceReadNumber(source, pageBytes(flags & kLongPageFlag), segment.page));
  return jb2SourceReadFields(source, segment.dataLength);
}

HbxResult jb2DecodeSegment(Jb2File& file, Jb2Source& source, Jb2Segment& segment,
                           Jb2Referred referred) {
  const auto decode = handlersOf(segment).decode;
  HBX_REQUIRE(source.state, decode, kBadType);
  return decode(file, source, segment, referred);
}

HbxResult jb2RenderSegmentIntoPage(Jb2Segment& segment, const Jb2Page& page) {
  const auto render = handlersOf(segment).renderIntoPage;
  HBX_REQUIRE(*segment.state, render, kBadType);
  return render(segment, page);
}

// The type's handler runs last, so it must not count on the references or the bitmap. Assigning a
// new Vector gives up the old storage, where clear might keep it.
void jb2FreeSegment(Jb2Segment& segment) {
  segment.references = Vector<Jb2Reference>(segment.state->memory);
  segment.bitmap.reset();
  if (const auto free = handlersOf(segment).free) free(segment);
}

// The contents go first, because the free handler needs a live segment. The state must outlive the
// segment, as its memory takes the segment back.
void jb2DestroySegment(Jb2Segment* segment) {
  jb2FreeSegment(*segment);
  segment->state->memory.destroy(segment);
}

// The profiles that a stream claims make no difference to decoding it.
HbxResult jb2DecodeProfiles(Jb2File&, Jb2Source&, Jb2Segment&, Jb2Referred) { return kOk; }
void jb2FreeProfilesSegment(Jb2Segment&) {}

}  // namespace mrc
