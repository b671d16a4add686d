// Reducing a colour image under a 1-bit mask: each output pixel stands for a cell of the image, and
// takes its colour from those pixels of the cell that the mask selects.
#pragma once

#include <array>
#include <cstdint>

#include "base/buffer.h"
#include "imagelib/core/pixr.h"

namespace mrc {

// A cell takes the selected pixel with the least or greatest value in an 8-bit guide image (the
// last such one), or their rounded mean. Any other value averages too.
enum class ReduceMode : int32_t { kLeast = 0, kAverage = 1, kGreatest = 2 };

constexpr bool needsGuide(ReduceMode mode) {
  return mode == ReduceMode::kLeast || mode == ReduceMode::kGreatest;
}

// A raster, and its row that corresponds to the mask's top row.
struct RasterRows {
  const PIXR* raster = nullptr;
  int32_t firstRow = 0;
};

struct MaskedImage {
  const PIXR* mask = nullptr;
  RasterRows color;
  RasterRows guide;
};

// Cells are 2 x 2 or 3 x 3, and cover the mask; those cut by its edge are written where the output
// has room. A cell whose bit in `cellMask` is clear is left alone. One in which nothing is selected
// becomes black when averaging, and otherwise takes its top right pixel.
IpwResult w_maskedColorReduce(IPWState* state, int32_t factor, ReduceMode mode,
                              const MaskedImage& image, const PIXR* cellMask, PIXR* out,
                              int32_t firstOutRow);

// One row of cells. The planes are cut down to it; `cells` has no rows below the cell mask's end.
struct CellRow {
  PlaneView mask;
  PlaneView cells;
  PlaneView guide;
  ColorPlanes color;
  ColorPlanes out;
};

void ip_maskedSelect2x(const CellRow& row, ReduceMode mode);
void ip_maskedSelect3x(const CellRow& row, ReduceMode mode);
void ip_maskedAverage2x(const CellRow& row);
void ip_maskedAverage3x(const CellRow& row);

// One table of rounded means serves the process, so it comes from kHeap. It is not locked. A table
// that covers `count` values is kept; `created`, if given, is set when there was none before.
IpwResult i_makeDivisionTable(int32_t count, bool* created);
IpwResult i_freeDivisionTable();
// The mean for each sum of `count` (2 or more) samples. Empty beyond what the table covers.
Bytes meansOf(int32_t count);

// Output pixels for each pixel of the mask.
struct ReduceRatio {
  float x = 1;
  float y = 1;
};

// The maps and work space of a reduction by any ratio.
struct MaskedReduceTable {
  struct Run {
    int32_t start;
    int32_t end;
  };

  Buffer<int32_t> rowMap;     // The output row of each row of the mask.
  Buffer<int32_t> columnMap;  // The byte in that row of each column.
  Buffer<Run> runs;
  std::array<Buffer<int32_t>, 2> runEdges;
  int32_t channels = 0;
  // One entry for each byte of an output row.
  std::array<Buffer<uint32_t>, kMaxChannels> sums;
  Buffer<uint32_t> counts;
  Buffer<uint8_t> guideValues;
};

// The slot holds a record to be freed even after a failure, unless there was no memory for it.
IpwResult w_makeMaskedReduceTable(IPWState* state, int32_t firstMaskRow, const PIXR* mask,
                                  const PIXR* color, ReduceRatio ratio, int32_t rowOffset,
                                  const PIXR* out, MaskedReduceTable** slot);
IpwResult w_freeMaskedReduceTable(IPWState* state, MaskedReduceTable** slot);

// These need the run finder, so once their rasters pass they answer kNotImplemented.
IpwResult w_maskedScaleReduce(IPWState* state, const MaskedImage& image, ReduceMode mode,
                              PIXR* out);
IpwResult w_maskedScaleReduceWithTable(IPWState* state, const MaskedReduceTable* table,
                                       const MaskedImage& image, ReduceMode mode, PIXR* out);
IpwResult w_paintMaskComponents(IPWState* state, const PIXR* mask, const uint16_t* labels,
                                PIXR* out);

}  // namespace mrc
