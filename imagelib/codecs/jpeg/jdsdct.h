// Smoothing of the blocks that JPEG's inverse DCT leaves, between the edges found in them.
//
// Its last step needs a forward DCT, which this library lacks, and libjpeg has no hook for it: with
// smoothing switched on, jdx_read_rows answers kNotImplemented at once.
#pragma once

#include <array>
#include <cstdint>

#include "imagelib/codecs/jpeg/jdxapi.h"

namespace mrc {

// Indexed by row, then column.
template <typename T>
using DctBlock = std::array<std::array<T, DCTSIZE>, DCTSIZE>;
using SampleBlock = DctBlock<int32_t>;
// Whether an edge parts a sample from the next one in its row, or in its column.
using EdgeMap = DctBlock<bool>;

// 7, 12, 20 and 50, each times a measure of how coarsely one direction is quantised.
struct EdgeThresholds {
  int32_t t7 = 0;
  int32_t t12 = 0;
  int32_t t20 = 0;
  int32_t t50 = 0;

  friend bool operator==(const EdgeThresholds&, const EdgeThresholds&) = default;
};

struct ComponentSmoothing {
  int32_t dcQuantiser = 0;
  EdgeThresholds rows;
  EdgeThresholds columns;
};

using SmoothingTables = std::array<ComponentSmoothing, 3>;

// Fills an entry for each component of the current scan, once decompression has started.
IpwResult start_pass_dsmooth(const jpeg_decompress_struct& info, SmoothingTables& tables);

// For the block just written at `column` of `rows`. Only a flat one succeeds; none is changed.
IpwResult jpeg_idct_smooth(const SmoothingTables& tables, const jpeg_component_info& component,
                           JSAMPARRAY rows, JDIMENSION column);
// Answers kNotImplemented.
IpwResult jpeg_fdct_islow(const SampleBlock& samples, JBLOCK coefficients);

// All that jpeg_idct_smooth does before the forward DCT, and the steps of that.
SampleBlock smoothBlock(const SampleBlock& block, const ComponentSmoothing& component);

enum class BlockAxis { kRows, kColumns };
// The full test also finds edges that are spread over three samples.
enum class EdgeTest { kSimple, kFull };

EdgeMap find_block_edges(const SampleBlock& block, BlockAxis along, EdgeTest test,
                         int32_t threshold);
// Averages each sample, counted `weight` times, with the neighbours that no edge parts it from.
SampleBlock smooth_rows(const SampleBlock& block, const EdgeMap& edges, int32_t weight);
SampleBlock smooth_columns(const SampleBlock& block, const EdgeMap& edges, int32_t weight);

}  // namespace mrc
