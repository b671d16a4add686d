// Edge-preserving smoothing of one block. Columns are treated as the rows of the transposed block.
#include "imagelib/codecs/jpeg/jdsdct.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mrc {
namespace {

using Line = SampleBlock::value_type;
using LineEdges = EdgeMap::value_type;

constexpr int kLast = DCTSIZE - 1;
constexpr int kSmoothingRounds = 3;

// sin^2(k pi / 16): how much frequency k adds to the difference between neighbours.
constexpr std::array<float, DCTSIZE> kFrequencyWeights = {
    0.0f, 0.03806f, 0.146446f, 0.308658f, 0.49999f, 0.691341f, 0.853553f, 0.961939f};

template <typename T>
DctBlock<T> transposed(DctBlock<T> block) {
  for (int r = 0; r < DCTSIZE; ++r) {
    for (int c = 0; c < r; ++c) std::swap(block[r][c], block[c][r]);
  }
  return block;
}

// The row set weighs each quantiser by its row, the column set by its column.
EdgeThresholds thresholdsOf(const JQUANT_TBL& table, BlockAxis axis) {
  // Coarseness is 1 when the root of the weighted sum is 420. With every quantiser 16 the sum is
  // about 7168, its root 84.7 and the coarseness 0.2016, which gives thresholds of 1, 2, 4 and 10.
  constexpr double kUnitCoarseness = 420;
  double sum = 0;
  for (int i = 0; i < DCTSIZE2; ++i) {
    const double quantiser = table.quantval[i];
    sum += kFrequencyWeights[axis == BlockAxis::kRows ? i / DCTSIZE : i % DCTSIZE] * quantiser *
           quantiser;
  }
  const double coarseness = std::sqrt(sum) / kUnitCoarseness;
  const auto scaled = [&](int base) {
    return static_cast<int32_t>(std::lround(base * coarseness));
  };
  return {scaled(7), scaled(12), scaled(20), scaled(50)};
}

int32_t rangeOf(const SampleBlock& block) {
  int32_t least = block[0][0];
  int32_t most = least;
  for (const Line& line : block) {
    least = std::min(least, *std::min_element(line.begin(), line.end()));
    most = std::max(most, *std::max_element(line.begin(), line.end()));
  }
  return most - least;
}

// The busier the block, the smaller the share of its range that makes an edge.
int32_t edgeThreshold(int32_t range, int32_t dcQuantiser, const EdgeThresholds& set) {
  const int32_t base = 3 * dcQuantiser / 8;
  // No difference within the block can exceed this value, so the full test finds no edge in it.
  if (range <= base) return base;
  if (range < set.t20) return 6 * range / 10;
  // With a DC quantiser of 16 and thresholds 1, 2, 4 and 10, a range of 8 gives 1 + 2 = 3 and one
  // of 40 gives 2 + 6 = 8.
  return range < set.t50 ? set.t7 + range / 4 : set.t12 + 3 * range / 20;
}

// Between samples j and j + 1.
bool isEdge(const Line& s, int j, EdgeTest test, int32_t threshold) {
  constexpr int32_t kClearSlope = 32;
  const int32_t step = s[j] - s[j + 1];
  if (std::abs(step) > threshold) return true;
  // Take samples 10, 20, 30 and threshold 15: the step from 20 to 30 is not above 15 but is above
  // 5, and the span from 10 to 30 is 20, so the full test finds an edge where the simple one does
  // not.
  if (test == EdgeTest::kSimple || std::abs(step) <= std::min(threshold / 3, kClearSlope))
    return false;
  const int32_t sign = step < 0 ? -1 : 1;
  // At either end of the line the clamped index repeats the step itself, which is already known
  // not to exceed the threshold.
  return sign * (s[std::max(j - 1, 0)] - s[j + 1]) > threshold ||
         sign * (s[j] - s[std::min(j + 2, kLast)]) > threshold;
}

// Here edges[j] parts j from j + 1, so the neighbour before is judged by edges[j - 1]. With weight
// 2, a sample of 10 and open neighbours 13 and 16 give (49 + 1) / 4 = 12.
int32_t smoothed(const Line& s, const LineEdges& edges, int j, int32_t weight) {
  const bool before = j > 0 && !edges[j - 1];
  const bool after = j < kLast && !edges[j];
  if (!before && !after) return s[j];
  const int32_t sum = weight * s[j] + (before ? s[j - 1] : 0) + (after ? s[j + 1] : 0);
  return (sum + 1) / (weight + before + after);
}

}  // namespace

IpwResult start_pass_dsmooth(const jpeg_decompress_struct& info, SmoothingTables& tables) {
  // A libjpeg scan may hold four components but the tables have three entries, so such a scan is
  // refused before anything is written.
  if (info.comps_in_scan > std::ssize(tables)) return IpwResult::kInvalidParameter;
  for (int slot = 0; slot < info.comps_in_scan; ++slot) {
    const JQUANT_TBL& table = *info.cur_comp_info[slot]->quant_table;
    tables[slot] = {table.quantval[0], thresholdsOf(table, BlockAxis::kRows),
                    thresholdsOf(table, BlockAxis::kColumns)};
  }
  return IpwResult::kOk;
}

IpwResult jpeg_idct_smooth(const SmoothingTables& tables, const jpeg_component_info& component,
                           JSAMPARRAY rows, JDIMENSION column) {
  if (component.component_index >= std::ssize(tables)) return IpwResult::kInvalidParameter;
  SampleBlock block;
  for (int r = 0; r < DCTSIZE; ++r) std::copy_n(rows[r] + column, DCTSIZE, block[r].begin());
  if (rangeOf(block) == 0) return IpwResult::kOk;
  JBLOCK coefficients;
  return jpeg_fdct_islow(smoothBlock(block, tables[component.component_index]), coefficients);
}

IpwResult jpeg_fdct_islow(const SampleBlock&, JBLOCK) { return IpwResult::kNotImplemented; }

SampleBlock smoothBlock(const SampleBlock& block, const ComponentSmoothing& component) {
  using enum BlockAxis;
  using enum EdgeTest;
  // The range is that of the untouched block and feeds every threshold below; the rough one is
  // four tenths of it, 40 for a range of 100.
  const int32_t range = rangeOf(block);

  // The edges along each axis are sought in a copy that was smoothed across it.
  const EdgeMap roughEdges = find_block_edges(block, kColumns, kSimple, (4 * range + 5) / 10);
  const EdgeMap rowEdges =
      find_block_edges(smooth_columns(block, roughEdges, 1), kRows, kFull,
                       edgeThreshold(range, component.dcQuantiser, component.rows));
  const EdgeMap columnEdges =
      find_block_edges(smooth_rows(block, rowEdges, 1), kColumns, kFull,
                       edgeThreshold(range, component.dcQuantiser, component.columns));

  SampleBlock result = block;
  // The edge maps stay fixed during the rounds, so smoothing cannot wear an edge away and then
  // cross it.
  for (int round = 0; round < kSmoothingRounds; ++round) {
    result = smooth_columns(smooth_rows(result, rowEdges, 2), columnEdges, 2);
  }
  return result;
}

EdgeMap find_block_edges(const SampleBlock& block, BlockAxis along, EdgeTest test,
                         int32_t threshold) {
  const SampleBlock lines = along == BlockAxis::kRows ? block : transposed(block);
  EdgeMap edges;
  for (int i = 0; i < DCTSIZE; ++i) {
    // The last position counts as an edge without a call to isEdge, which would read past the
    // line.
    for (int j = 0; j < DCTSIZE; ++j)
      edges[i][j] = j == kLast || isEdge(lines[i], j, test, threshold);
  }
  return along == BlockAxis::kRows ? edges : transposed(edges);
}

SampleBlock smooth_rows(const SampleBlock& block, const EdgeMap& edges, int32_t weight) {
  SampleBlock result;
  for (int r = 0; r < DCTSIZE; ++r) {
    for (int c = 0; c < DCTSIZE; ++c) result[r][c] = smoothed(block[r], edges[r], c, weight);
  }
  return result;
}

SampleBlock smooth_columns(const SampleBlock& block, const EdgeMap& edges, int32_t weight) {
  // The map is transposed along with the block, so that an edge below a sample becomes one to its
  // right.
  return transposed(smooth_rows(transposed(block), transposed(edges), weight));
}

}  // namespace mrc
