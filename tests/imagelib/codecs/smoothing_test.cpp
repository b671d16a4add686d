// The smoothing of JPEG blocks, on figures worked out by hand.
#include "imagelib/codecs/jpeg/jdsdct.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/jpeg_encoder.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using Line = SampleBlock::value_type;
using LineEdges = EdgeMap::value_type;

// Spreads one line of eight over a block, so that the same figures test both axes: along kRows
// each row is the line, along kColumns each column is.
template <typename T>
DctBlock<T> repeated(const std::array<T, DCTSIZE>& line, BlockAxis along) {
  DctBlock<T> block;
  for (int r = 0; r < DCTSIZE; ++r) {
    for (int c = 0; c < DCTSIZE; ++c) block[r][c] = line[along == BlockAxis::kRows ? c : r];
  }
  return block;
}

using SmoothingTest = ImagelibTest;

TEST_F(SmoothingTest, ThresholdsFollowTheQuantisers) {
  const ByteString stream = encodeJpeg(shading(16, 16, 3), {.quality = 100});  // All are 1.
  Bytes rest = stream;
  JdxDecompressor jdx;
  ASSERT_EQ(jdx_create_decompress(state, jdx, jpegSourceOver(rest)), kOk);
  ASSERT_EQ(jdx_start_decompress(jdx), kOk);
  jdx.info.comp_info[2].quant_table->quantval[7] = 857;  // 857 * sin(7 pi / 16) is about 2 * 420.

  SmoothingTables tables;
  ASSERT_EQ(start_pass_dsmooth(jdx.info, tables), kOk);
  // Component 0 keeps its quantisers of 1 and so the lowest thresholds. In component 2 the changed
  // entry 7 raises the set for columns alone.
  EXPECT_EQ(tables[0].columns, (EdgeThresholds{0, 0, 0, 1}));
  EXPECT_EQ(tables[2].rows, (EdgeThresholds{0, 0, 0, 1}));
  EXPECT_EQ(tables[2].columns, (EdgeThresholds{14, 24, 40, 100}));
}

TEST_F(SmoothingTest, TheFullTestFindsSpreadEdgesAndSmoothingStopsAtThem) {
  for (const BlockAxis axis : {BlockAxis::kRows, BlockAxis::kColumns}) {
    const SampleBlock block = repeated(Line{0, 3, 11, 19, 14, 40, 44, 44}, axis);
    EXPECT_EQ(find_block_edges(block, axis, EdgeTest::kSimple, 12),
              repeated(LineEdges{0, 0, 0, 0, 1, 0, 0, 1}, axis));
    const EdgeMap edges = find_block_edges(block, axis, EdgeTest::kFull, 12);
    // A mark at i parts samples i and i + 1. The simple test finds only 14 to 40; the full one
    // also finds the climb 3, 11, 19, whose two steps of 8 stay below 12 one by one.
    EXPECT_EQ(edges, repeated(LineEdges{0, 1, 1, 0, 1, 0, 0, 1}, axis));
    const auto smooth = axis == BlockAxis::kRows ? smooth_rows : smooth_columns;
    // Each run between marks is smoothed by itself: 19, 14 become 17, 16, while 11, alone between
    // two marks, keeps its value.
    EXPECT_EQ(smooth(block, edges, 2), repeated(Line{1, 2, 11, 17, 16, 41, 43, 44}, axis));
  }
}

TEST_F(SmoothingTest, RipplesGoAndTheEdgeStays) {
  const EdgeThresholds set = {7, 12, 20, 50};
  for (const BlockAxis axis : {BlockAxis::kRows, BlockAxis::kColumns}) {
    EXPECT_EQ(smoothBlock(repeated(Line{10, 18, 10, 18, 200, 200, 200, 200}, axis), {16, set, set}),
              repeated(Line{13, 14, 14, 15, 200, 200, 200, 200}, axis));
  }
}

TEST_F(SmoothingTest, OnlyAFlatBlockGetsPastTheMissingForwardDct) {
  // All eight rows are these sixteen samples. Only the first is 1, so the block at column 8 is
  // flat and the one at column 0 is not.
  std::array<JSAMPLE, 2 * DCTSIZE> samples = {1};
  std::array<JSAMPROW, DCTSIZE> rows;
  rows.fill(samples.data());
  EXPECT_EQ(jpeg_idct_smooth({}, {}, rows.data(), DCTSIZE), kOk);
  EXPECT_EQ(jpeg_idct_smooth({}, {}, rows.data(), 0), kNotImplemented);
}

}  // namespace
}  // namespace mrc::test
