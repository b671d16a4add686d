// The kernels of the masked reduction, and its table of means.
#include <algorithm>

#include "imagelib/ops/masked_reduce/masked_reduce.h"

namespace mrc {
namespace {

using enum IpwResult;

constexpr int64_t kSampleValues = 256;
constexpr int32_t kLargestSample = kSampleValues - 1;

// Row k - 2 holds the means of k samples, for k from 2 to `count`.
struct DivisionTable {
  // Every row has the same length, set by the largest k. The largest sum, 255 * count, is below
  // 256 * count, so it fits.
  int64_t rowLength() const { return count * kSampleValues; }

  uint8_t* means = nullptr;
  int32_t count = 0;
};

DivisionTable divisionTable;

// Calls reduce(x, cell) for each output column that is to be written.
template <typename Reduce>
void forEachCell(const CellRow& row, int32_t factor, Reduce reduce) {
  // The mask's width is rounded up, so a cut cell at the right edge counts: 5 columns by 2 give 3
  // cells, if the output is that wide.
  const int64_t columns = std::min<int64_t>(ceilDiv(row.mask.width, factor), row.out[0].width);
  for (int32_t x = 0; x < columns; ++x) {
    // A cell beyond the cell mask's width or rows counts as set, and is written.
    if (row.cells.height > 0 && x < row.cells.width && !row.cells.pixel(x, 0)) continue;
    reduce(x, intersect({x * factor, 0, factor, factor}, boxOf(row.mask.size())));
  }
}

template <typename Visit>
void forEachSelected(const PlaneView& mask, Box cell, Visit visit) {
  // Rows start at 0 since forEachCell makes its boxes with y = 0, in planes already cut to one row
  // of cells.
  for (int32_t y = 0; y < cell.height; ++y) {
    for (int32_t x = cell.x; x < cell.right(); ++x) {
      if (mask.pixel(x, y)) visit(Point{x, y});
    }
  }
}

void selectCells(const CellRow& row, int32_t factor, ReduceMode mode) {
  // XOR with 255 reverses the order of 8-bit values, so one search for the greatest serves both
  // modes: 10 becomes 245 and beats 200, which becomes 55.
  const uint32_t inversion = mode == ReduceMode::kLeast ? kLargestSample : 0;
  forEachCell(row, factor, [&](int32_t x, Box cell) {
    Point chosen = {cell.x + cell.width - 1, 0};
    uint32_t best = 0;
    forEachSelected(row.mask, cell, [&](Point at) {
      const uint32_t value = row.guide.pixel(at.x, at.y) ^ inversion;
      // With >= the last of equal values wins, and a value of 0 can still replace the starting
      // choice.
      if (value >= best) chosen = at;
      best = std::max(best, value);
    });
    for (size_t channel = 0; channel < kColorChannels; ++channel) {
      row.out[channel].setPixel(x, 0, row.color[channel].pixel(chosen.x, chosen.y));
    }
  });
}

void averageCells(const CellRow& row, int32_t factor) {
  forEachCell(row, factor, [&](int32_t x, Box cell) {
    for (size_t channel = 0; channel < kColorChannels; ++channel) {
      uint32_t sum = 0;
      uint32_t count = 0;
      forEachSelected(row.mask, cell, [&](Point at) {
        sum += row.color[channel].pixel(at.x, at.y);
        ++count;
      });
      // Adding half the count rounds to nearest, halves up: a sum of 5 over 2 pixels gives (5 + 1)
      // / 2 = 3.
      row.out[channel].setPixel(x, 0, count > 0 ? (sum + count / 2) / count : 0);
    }
  });
}

}  // namespace

void ip_maskedSelect2x(const CellRow& row, ReduceMode mode) { selectCells(row, 2, mode); }
void ip_maskedSelect3x(const CellRow& row, ReduceMode mode) { selectCells(row, 3, mode); }
void ip_maskedAverage2x(const CellRow& row) { averageCells(row, 2); }
void ip_maskedAverage3x(const CellRow& row) { averageCells(row, 3); }

IpwResult i_makeDivisionTable(int32_t count, bool* created) {
  if (count < 1) return kInvalidParameter;
  if (count <= divisionTable.count) return kOk;
  const auto bytes = checkedProduct<int32_t>(count - 1, count, kSampleValues);
  Buffer<uint8_t> means;
  if (!bytes || !means.allocateZeroed(kHeap, *bytes)) return kOutOfMemory;
  if (created && !divisionTable.means) *created = true;
  // The old table goes after the new memory is there, so a failed allocation leaves it usable.
  // Views from meansOf end here.
  kHeap.release(divisionTable.means);
  divisionTable = {means.release(), count};

  for (int32_t k = 2; k <= count; ++k) {
    uint8_t* row = divisionTable.means + (k - 2) * divisionTable.rowLength();
    // This is sum / k rounded, with halves up: for k = 2, a sum of 3 gives (6 + 2) / 4 = 2.
    for (int32_t sum = 0; sum <= kLargestSample * k; ++sum) row[sum] = (2 * sum + k) / (2 * k);
  }
  return kOk;
}

IpwResult i_freeDivisionTable() {
  // The exchange also sets the count to 0, so meansOf answers empty until a table is made again.
  kHeap.release(std::exchange(divisionTable, {}).means);
  return kOk;
}

Bytes meansOf(int32_t count) {
  if (count < 2 || count > divisionTable.count) return {};
  return {divisionTable.means + (count - 2) * divisionTable.rowLength(),
          static_cast<size_t>(kLargestSample * count + 1)};
}

}  // namespace mrc
