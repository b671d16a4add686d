// The text region segment: ITU-T T.88 7.4.3 and 6.4, without refinement.
#include "jb2/src/libjbig2/decint.h"
#include "jb2/src/libjbig2/left_out.h"
#include "jb2/src/libjbig2/segment_util.h"
#include "jb2/src/libjbig2/symbol_ids.h"

namespace mrc {
namespace {

using enum HbxResult;

// Instances lie in strips. S runs along a strip, to the right unless the region is transposed, and
// T across it. The other tables would serve refinement.
enum TableUse { kFirstS, kDeltaS, kDeltaT, kTableUses = 8 };
constexpr size_t kDecodedUses = kDeltaT + 1;

// The segment's Huffman table selections, named as T.88 names their fields.
constexpr Jb2TableField kTableFields[kTableUses] = {
    {0, 2, {6, 7}, "bad SBHUFFFS specification"},
    {2, 2, {8, 9, 10}, nullptr, true},
    {4, 2, {11, 12, 13}},
    {6, 2, {14, 15}, "bad SBHUFFRDW specification"},
    {8, 2, {14, 15}, "bad SBHUFFRDH specification"},
    {10, 2, {14, 15}, "bad SBHUFFRDX specification"},
    {12, 2, {14, 15}, "bad SBHUFFRDY specification"},
    {14, 1, {1}},
};

struct Header {
  bool huffman = false;
  bool refined = false;
  int logStripSize = 0;
  bool topCorner = false;  // Which corner of a symbol its coordinates give.
  bool rightCorner = false;
  bool transposed = false;
  BlitOp op = BlitOp::kOr;
  bool defaultPixel = false;
  int32_t sOffset = 0;
  std::array<const Jb2HuffTable*, kTableUses> tables = {};
  uint32_t instanceCount = 0;
};

// A region while it is decoded.
struct Decoding {
  const HbxState& state;
  const Header& header;
  Jb2CodedData coded;
  Jb2SymbolIds ids{state.memory};
  Vector<Jb2SymbolInstance> instances{state.memory};
  std::array<OwnedIntDecoder, kDecodedUses> decoders;  // By table use.
  OwnedIntDecoder offsetT;  // Within the strip. Huffman-coded data has plain bits instead.
};

HbxResult readFlags(Jb2Source& source, Header& header) {
  uint16_t flags = 0;
  MRC_TRY(jb2SourceReadFields(source, flags));
  header.huffman = bitField(flags, 0);
  header.refined = bitField(flags, 1);
  header.logStripSize = static_cast<int>(bitField(flags, 2, 2));
  header.topCorner = bitField(flags, 4);
  header.rightCorner = bitField(flags, 5);
  header.transposed = bitField(flags, 6);
  header.op = kCombinationOperators[bitField(flags, 7, 2)];
  header.defaultPixel = bitField(flags, 9);
  header.sOffset = static_cast<int32_t>(bitField(flags, 10, 4) - (bitField(flags, 14) << 4));
  HBX_REQUIRE(source.state, header.refined || !bitField(flags, 15),
              "bad template flag for non-refining symbol region");
  return kOk;
}

HbxResult readTables(Jb2Source& source, Jb2Referred referred, Header& header) {
  uint16_t flags = 0;
  MRC_TRY(jb2SourceReadFields(source, flags));
  for (size_t use = 0; use < kTableUses; ++use) {
    MRC_TRY(jb2SelectTable(source.state, kTableFields[use], flags, header.tables[use]));
  }
  MRC_TRY(jb2GetReferredTables(source.state, referred, header.tables));
  return jb2CheckOobLines(source.state, kTableFields, header.tables);
}

HbxResult readHeader(Jb2Source& source, Jb2Referred referred, Header& header) {
  MRC_TRY(readFlags(source, header));
  if (header.huffman) MRC_TRY(readTables(source, referred, header));
  if (header.refined) return jb2DecodeRABParams(source);
  MRC_TRY(jb2SourceReadFields(source, header.instanceCount));
  HBX_REQUIRE(source.state, std::in_range<int32_t>(header.instanceCount), kBadData);
  return kOk;
}

HbxResult createDecoders(Decoding& decoding) {
  MRC_TRY(jb2NewIntDecoders(decoding.coded, decoding.header.tables, decoding.decoders));
  if (decoding.header.huffman) return kOk;
  return jb2NewArithIntDecoder(decoding.coded.mq, decoding.state, decoding.offsetT);
}

// Coordinates stop at the ends of their range, far outside any region, rather than wrap.
int32_t moved(int32_t coordinate, int64_t by) { return saturate<int32_t>(coordinate + by); }

// Moves `coordinate` by the decoder's next value, in steps of `unit`.
HbxResult decodeMove(Jb2IntDecoder& decoder, int32_t unit, int32_t& coordinate) {
  Jb2Int delta;
  MRC_TRY(jb2DecodeInt(decoder, delta));
  HBX_REQUIRE(*decoder.state, !delta.oob, "bad OOB");
  coordinate = moved(coordinate, int64_t{delta.value} * unit);
  return kOk;
}

HbxResult moveWithinStrip(Decoding& decoding, int32_t& t) {
  if (decoding.header.logStripSize == 0) return kOk;
  if (decoding.offsetT) return decodeMove(*decoding.offsetT, 1, t);
  uint32_t offset = 0;
  MRC_TRY(jbfReadBits(decoding.coded.bits, decoding.header.logStripSize, offset));
  t = moved(t, offset);
  return kOk;
}

// Whatever the reference corner, a symbol starts at `s` and leaves `s` on its last pixel. The
// corner only tells which of its edges lies at `t`.
Point place(const Header& header, Size size, int32_t t, int32_t& s) {
  const int32_t start = s;
  if (header.transposed) {
    s = moved(s, size.height - 1);
    return {header.rightCorner ? moved(t, 1 - size.width) : t, start};
  }
  s = moved(s, size.width - 1);
  return {start, header.topCorner ? t : moved(t, 1 - size.height)};
}

HbxResult decodeStrip(Decoding& decoding, int32_t stripT, int32_t s) {
  const Header& header = decoding.header;
  while (true) {
    int32_t t = stripT;
    MRC_TRY(moveWithinStrip(decoding, t));
    const Jb2Symbol* symbol = nullptr;
    MRC_TRY(decoding.ids.decode(symbol));
    const Point corner = place(header, symbol->size, t, s);
    MRC_TRY(hbxAllocated(decoding.state, decoding.instances.push({corner, symbol})));

    Jb2Int gap;
    MRC_TRY(jb2DecodeInt(*decoding.decoders[kDeltaS], gap));
    if (gap.oob) return kOk;
    HBX_REQUIRE(decoding.state, decoding.instances.size() < header.instanceCount,
                "too many symbol instances");
    s = moved(s, int64_t{gap.value} + header.sOffset);
  }
}

HbxResult jb2DecodeSymbolInstances(Decoding& decoding) {
  const int32_t stripSize = 1 << decoding.header.logStripSize;
  int32_t stripT = 0;
  MRC_TRY(decodeMove(*decoding.decoders[kDeltaT], -stripSize, stripT));
  for (int32_t firstS = 0; decoding.instances.size() < decoding.header.instanceCount;) {
    MRC_TRY(decodeMove(*decoding.decoders[kDeltaT], stripSize, stripT));
    MRC_TRY(decodeMove(*decoding.decoders[kFirstS], 1, firstS));
    MRC_TRY(decodeStrip(decoding, stripT, firstS));
  }
  return kOk;
}

void jb2FreeSymbolInstances(Jb2Segment& segment) { segment.data = {}; }

// Draws the instance at its place in `region`, and only there.
void jb2DrawInstance(const PlaneView& plane, Box region, const Jb2SymbolInstance& instance,
                     BlitOp op) {
  const Point at = {moved(region.x, instance.corner.x), moved(region.y, instance.corner.y)};
  blitClipped(plane, region, *instance.symbol, at, op);
}

void jb2DrawInstancesIntoBitmap(const PlaneView& bitmap, const Jb2TextRegion& text) {
  for (const Jb2SymbolInstance& instance : text.instances) {
    jb2DrawInstance(bitmap, boxOf(bitmap.size()), instance, text.op);
  }
}

// `region` shares its corner with the text region.
void jb2DrawInstanceIntoPage(const PlaneView& page, Box region, const Jb2SymbolInstance& instance) {
  jb2DrawInstance(page, region, instance, BlitOp::kOr);
}

// Renders so much of the region's top left corner.
HbxResult render(const Jb2Segment& segment, Size size, OwnedImage& bitmap) {
  const auto& text = segment.as<Jb2TextRegion>();
  MRC_TRY(imCreate(*segment.state, HbxImageType::kPacked, size, bitmap));
  if (text.defaultPixel) imFillOnes(bitmap->packedView());
  jb2DrawInstancesIntoBitmap(bitmap->packedView(), text);
  return kOk;
}

}  // namespace

HbxResult jb2DecodeSymReg(Jb2File&, Jb2Source& source, Jb2Segment& segment, Jb2Referred referred) {
  MRC_TRY(jb2ReadRegionInfo(source, segment.region));
  Header header;
  MRC_TRY(readHeader(source, referred, header));
  Decoding decoding = {source.state, header, {source, header.huffman}};

  MRC_TRY(decoding.coded.start());
  MRC_TRY(jb2DecodeSymbolIDCodes(decoding.coded, referred, decoding.ids));
  MRC_TRY(createDecoders(decoding));
  MRC_TRY(jb2DecodeSymbolInstances(decoding));
  MRC_TRY(decoding.coded.finish());

  segment.data = Jb2TextRegion{std::move(decoding.instances), header.op, header.defaultPixel};
  return kOk;
}

void jb2FreeSymRegSegment(Jb2Segment& segment) { jb2FreeSymbolInstances(segment); }

HbxResult jb2RenderSymReg(Jb2Segment& segment) {
  return segment.bitmap ? kOk : render(segment, segment.region.box.size(), segment.bitmap);
}

HbxResult jb2RenderSymRegIntoPage(Jb2Segment& segment, const Jb2Page& page) {
  Box visible;
  MRC_TRY(jb2PlaceRegion(segment, page, visible));
  const auto& text = segment.as<Jb2TextRegion>();
  if (segment.region.op() == BlitOp::kOr && text.op == BlitOp::kOr && !text.defaultPixel) {
    for (const Jb2SymbolInstance& instance : text.instances) {
      jb2DrawInstanceIntoPage(page.pixels, visible, instance);
    }
    return kOk;
  }
  // The bitmap is not kept: each small segment that is retained would hold on to a page of memory.
  OwnedImage bitmap;
  MRC_TRY(render(segment, visible.size(), bitmap));
  blitClipped(page.pixels, visible, sliceOf(bitmap->packedView()), visible.corner(),
              segment.region.op());
  return kOk;
}

}  // namespace mrc
