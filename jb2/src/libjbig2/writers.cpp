// The writing side of segment headers and bit files.
#include "jb2/src/libjbig2/writers.h"

#include "jb2/src/libjbig2/left_out.h"

namespace mrc {
namespace {

using enum HbxResult;
using namespace segment_header;

// Writes segment headers and region information as big-endian numbers, and packs bit fields into
// the same kind of sink. The header leaves a mark at its data length, so that the length can be
// filled in once it is known. A bit writer works from its own copy of the sink's position and
// hands it back on a sync. Direct writes to the sink must therefore wait for a sync, and the
// writer needs a reset after them.
constexpr size_t kMostShortFormReferences = 4;

using BigEndianWord = std::array<uint8_t, sizeof(uint32_t)>;

BigEndianWord bigEndian(uint32_t number) { return std::bit_cast<BigEndianWord>(byteSwap(number)); }

HbxResult writeNumber(const Jb2File& file, Jb2Sink* sink, uint32_t number, size_t bytes) {
  const BigEndianWord word = bigEndian(number);
  size_t written = 0;
  // Only the low-order bytes go out: 300 in two bytes is 01 2C. The number must fit, as higher
  // bytes are dropped.
  MRC_TRY(dsWrite(sink, std::span(word).last(bytes), &written));
  HBX_REQUIRE(*file.state, written == bytes, kWriteError);
  return kOk;
}

// Bit 0 is the segment's own flag and bit k that of reference k. Three references with the segment
// and the second one retained give 96 + 1 + 4 = 101.
HbxResult writeRetentionFlags(const Jb2File& file, const Jb2Segment& segment) {
  const size_t count = segment.references.size();
  uint8_t flags = segment.retain;
  if (count <= kMostShortFormReferences) {
    flags |= count << kShortCountShift;
  } else {
    // The count must stay below 2 to the 29th, or it would run into the mark. Ten references give
    // E0 00 00 0A, then two bytes of flags.
    MRC_TRY(writeNumber(file, file.sink, kLongFormMark << kLongCountBits | count, kLongFormBytes));
  }
  for (size_t bit = 1; bit <= count; ++bit) {
    // A full byte goes out before the flag that opens the next one, and the last byte follows the
    // loop.
    if (bit % 8 == 0) MRC_TRY(_dsPutc(file.sink, std::exchange(flags, 0)));
    flags |= segment.references[bit - 1].retain << bit % 8;
  }
  return _dsPutc(file.sink, flags);
}

}  // namespace

HbxResult jb2WriteSegmentHeader(const Jb2File& file, const Jb2Segment& segment) {
  // Page 255 takes one byte and page 256 four. The flag in the type byte must agree with the width
  // written below, or a reader would lose its place.
  const bool longPage = !std::in_range<uint8_t>(segment.page);
  MRC_TRY(writeNumber(file, file.sink, segment.number, sizeof segment.number));
  MRC_TRY(_dsPutc(file.sink, static_cast<uint8_t>(segment.type) | (longPage ? kLongPageFlag : 0) |
                                 (segment.deferredNonRetain ? kDeferredNonRetainFlag : 0)));
  MRC_TRY(writeRetentionFlags(file, segment));
  for (const Jb2Reference& reference : segment.references) {
    // The width follows from this segment's number, so segment 300 names even segment 5 in two
    // bytes.
    MRC_TRY(writeNumber(file, file.sink, reference.number, referenceBytes(segment.number)));
  }
  MRC_TRY(writeNumber(file, file.sink, segment.page, pageBytes(longPage)));
  MRC_TRY(dsMark(file.sink));
  return writeNumber(file, file.sink, segment.dataLength, sizeof segment.dataLength);
}

HbxResult jb2WriteSegmentDataLength(const Jb2File& file, const Jb2Segment& segment) {
  return dsFillMark(file.sink, bigEndian(segment.dataLength));
}

// The fields go in the order in which jb2ReadRegionInfo reads them. Negative ones are written in
// two's complement.
HbxResult jb2WriteRegionInfo(const Jb2File& file, Jb2Sink* sink, const Jb2RegionInfo& region) {
  const Box& box = region.box;
  for (const int32_t field : {box.width, box.height, box.x, box.y}) {
    MRC_TRY(writeNumber(file, sink, field, sizeof field));
  }
  return _dsPutc(sink, region.combinationOperator);
}

HbxResult jb2AddReferredSegments(Jb2Segment& segment, Jb2Referred referred) {
  for (const Jb2Segment* other : referred) {
    // The retain flag starts out false.
    MRC_TRY(hbxAllocated(*segment.state, segment.references.push({other->number})));
  }
  return kOk;
}

Jb2BitWriter jbfNewSinkWriter(Jb2Sink& sink) { return {&sink, sink.position}; }

HbxResult jbfWriteBits(Jb2BitWriter& bits, uint32_t value, int count) {
  // The mask keeps stray high bits of the value from changing bits already pending.
  bits.pending = bits.pending << count | (value & lowBits(count));
  bits.pendingBits += count;
  return bits.pendingBits >= kWordBits ? jbfEmitWord(bits) : kOk;
}

HbxResult jbfEmitWord(Jb2BitWriter& bits) {
  while (bits.pendingBits >= 8) {
    if (bits.position == bits.sink->data.size()) MRC_TRY(jbfSinkFlush(bits));
    bits.pendingBits -= 8;
    // The oldest bits are the highest. With 19 pending, bits 18 to 11 go first, then 10 to 3, and
    // three stay for later.
    bits.sink->data[bits.position++] = bits.pending >> bits.pendingBits;
    ++bits.written;
  }
  return kOk;
}

HbxResult jbfSinkFlush(Jb2BitWriter& bits) {
  Jb2Sink& sink = *bits.sink;
  HBX_REQUIRE(sink.state, sink.flush, kNullPointer);
  // The callback must see the bytes stored so far, and it may move the position, which is read
  // back afterwards. A callback that makes no room is an error.
  sink.position = bits.position;
  MRC_TRY(sink.flush(sink));
  bits.position = sink.position;
  HBX_REQUIRE(sink.state, sink.position < sink.data.size(), kBadLength);
  return kOk;
}

void jbfAlignByte(Jb2BitWriter& bits) {
  // 13 pending bits get 3 zeros; a whole number of bytes gets none.
  const int padding = -bits.pendingBits & 7;
  bits.pending <<= padding;
  bits.pendingBits += padding;
}

HbxResult jbfFlush(Jb2BitWriter& bits) {
  jbfAlignByte(bits);
  return jbfEmitWord(bits);
}

HbxResult jbfTell(Jb2BitWriter& bits, uint8_t*& position) {
  MRC_TRY(jbfFlush(bits));
  position = bits.sink->data.data() + bits.position;
  return kOk;
}

HbxResult jbfSync(Jb2BitWriter& bits) {
  MRC_TRY(jbfFlush(bits));
  bits.sink->position = bits.position;
  // Clearing the count keeps a second sync from adding the same bytes again.
  dsAdjustCount(bits.sink, std::exchange(bits.written, 0));
  return kOk;
}

// Bits still pending are dropped, so sync first if they matter.
void jbfReset(Jb2BitWriter& bits) { bits = jbfNewSinkWriter(*bits.sink); }

HbxResult jbfCloseWriter(Jb2BitWriter& bits) {
  const HbxResult result = jbfSync(bits);
  // The writer lets go of its sink even when the sync failed, and cannot be used again.
  bits = {};
  return result;
}

}  // namespace mrc
