// Single segments: their headers, page information and generic regions.
#include "jb2/src/libjbig2/writers.h"
#include "tests/jb2/fixture.h"

namespace mrc::test {
namespace {

using enum HbxResult;
using Jb2Segments = Jb2Test;

// The flags 0xC0 set the deferred bit and a four-byte page number. 0xE0000009 is the long form
// with nine references, whose flags take ten bits, 0x02 and 0xFD, read from the low end: bit 0 is
// the segment's own, bit 1 goes to 256, and bit 0 of the second byte to 32. Since 0x234 is above
// 256, each reference takes two bytes.
TEST_F(Jb2Segments, ALongHeaderGivesEveryRetentionFlag) {
  // The second example of T.88 7.2.8, with the deferred flag set and a data length added.
  const ByteString header = {0x00, 0x00, 0x02, 0x34, 0xC0, 0xE0, 0x00, 0x00, 0x09, 0x02,
                             0xFD, 0x01, 0x00, 0x00, 0x02, 0x00, 0x1E, 0x00, 0x05, 0x02,
                             0x00, 0x00, 0x2D, 0x00, 0x25, 0x00, 0x20, 0x00, 0x07, 0x00,
                             0x00, 0x04, 0x01, 0x00, 0x00, 0x00, 0x20};
  Jb2Source source = {*state, header};
  Jb2Segment segment = {state};
  ASSERT_EQ(jb2ReadSegmentHeader(source, segment), kOk);
  EXPECT_EQ(std::tuple(segment.number, segment.retain, segment.deferredNonRetain, segment.page,
                       segment.dataLength),
            std::tuple(0x234u, false, true, 0x401u, 32u));
  std::string references;
  for (const auto [number, retain] : segment.references)
    references += std::to_string(number) + (retain ? "+" : " ");
  EXPECT_EQ(references, "256+2 30 5 512 45 37 32+7 ");
}

TEST_F(Jb2Segments, ReferencesWidenWithTheSegmentNumber) {
  // References take one byte up to segment number 256, two up to 65536 and four beyond, so these
  // are both sides of each limit. number - 1 is the largest value each width must carry here: 255,
  // 256, 65535 and 65536.
  for (const uint32_t number : {256, 257, 65536, 65537}) {
    const ByteString bytes = jbig2::Segment{jbig2::kText, {}, {number - 1}, number}.write();
    Jb2Source source = {*state, bytes};
    Jb2Segment segment = {state};
    ASSERT_EQ(jb2ReadSegmentHeader(source, segment), kOk);
    EXPECT_EQ(segment.references[0].number, number - 1);
    // A wrong width would leave bytes over or eat into the fields that follow.
    EXPECT_TRUE(source.unread().empty());
  }
}

TEST_F(Jb2Segments, PageInformationKeepsItsFields) {
  // With its top bit set the striping field 0x8102 gives a maximum of 0x102; 0x0102 has that bit
  // clear, so the size counts as 0. In the flags 0x55, bit 2 is the default pixel, bits 3 and 4
  // give operator 2, and bit 5, for auxiliary buffers, is clear.
  for (const uint8_t striping : {0x81, 0x01}) {
    const ByteString data = {0, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF,     0, 0,
                             0, 3, 0, 0, 0,    4,    0x55, striping, 2};
    Jb2Segment segment = {state};
    ASSERT_EQ(readSegment(jbig2::Segment{jbig2::kPageInfo, data}.write(), segment), kOk);
    const Jb2PageInfo& info = segment.as<Jb2PageInfo>();
    EXPECT_EQ(std::tuple(info.width, info.height, info.xResolution, info.yResolution),
              std::tuple(9u, UINT32_MAX, 3u, 4u));
    EXPECT_EQ(std::tuple(info.defaultPixel, info.defaultOperator, info.requiresAuxiliaryBuffers),
              std::tuple(true, 2, false));
    EXPECT_EQ(info.maximumStripeSize, striping & 0x80 ? 0x102 : 0);
  }
}

TEST_F(Jb2Segments, AnMmrGenericRegionCanBeDrawnWithEachOperator) {
  const Picture region = blots(50, 20);
  for (const auto op : {jbig2::kOr, jbig2::kAnd, jbig2::kXor, jbig2::kXnor, jbig2::kReplace}) {
    jbig2::Stream stream;
    stream.addGeneric(region, {27, 4}, op);
    Jb2Segment segment = {state};
    ASSERT_EQ(readSegment(stream.write(), segment), kOk);
    Picture expected = noise(77, 24, 1);
    const OwnedImage image = imageOf(expected);
    // The region ends at 27 + 50 = 77, so a page of 76 columns must refuse it. The same image is
    // used for the next call, so the refusal must not have drawn anything: under XOR, a first
    // drawing would be undone by the second.
    EXPECT_EQ(jb2RenderSegmentIntoPage(segment, {{76, 24}, image->packedView()}), kBadData);
    ASSERT_EQ(jb2RenderSegmentIntoPage(segment, {{77, 24}, image->packedView()}), kOk);
    combine(expected, region, {27, 4}, op);
    EXPECT_EQ(pictureOf(image->packedView()), expected) << op;
  }
}

TEST_F(Jb2Segments, WritersStopAtTheMissingSink) {
  Jb2Segment segment = {state};
  EXPECT_EQ(jb2WriteSegmentHeader(file, segment), kNotImplemented);
  EXPECT_EQ(jb2WriteSegmentDataLength(file, segment), kNotImplemented);
  EXPECT_EQ(jb2WriteRegionInfo(file, nullptr, {}), kNotImplemented);
}

}  // namespace
}  // namespace mrc::test
