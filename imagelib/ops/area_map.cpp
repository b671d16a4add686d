// Area mapping: a separable box filter for 8-bit planes.
#include "imagelib/ops/rescale.h"

namespace mrc {
namespace {

using enum IpwResult;

// Weights are 16-bit fractions. Those of one destination pixel add up to at most 65536, so a sum
// of 8-bit pixels stays within 255 * 65536 and fits a uint32_t.
constexpr int kWeightBits = 16;

}  // namespace

// On a common axis a source pixel is ratio.target units long and a destination pixel ratio.source.
IpwResult i_makeAreaMapTable(int32_t sourceStep, int32_t destinationStep, ScaleRatio ratio,
                             int32_t count, int32_t limit, Vector<AreaMapEntry>* table) {
  // With ratio.source = 3 and ratio.target = 2, a unit weighs about 21845.33. The first
  // destination pixel takes 2 units of one source pixel (43690) and 1 unit of the next (21845).
  const float unitWeight = float{1 << kWeightBits} / static_cast<float>(ratio.source);
  int32_t sourceLeft = ratio.target;
  int32_t destinationLeft = ratio.source;
  table->clear();
  // If the source runs out inside a destination pixel, no entry advances the destination, and
  // ip_areaMapLine never stores that partial sum.
  while (count > 0 && limit > 0) {
    const int32_t overlap = std::min(sourceLeft, destinationLeft);
    AreaMapEntry entry = {static_cast<uint32_t>(overlap * double{unitWeight})};
    if ((sourceLeft -= overlap) == 0) {
      entry.sourceAdvance = sourceStep;
      sourceLeft = ratio.target;
      --count;
    }
    if ((destinationLeft -= overlap) == 0) {
      entry.destinationAdvance = destinationStep;
      destinationLeft = ratio.source;
      --limit;
    }
    if (!table->push(entry)) return kOutOfMemory;
  }
  return kOk;
}

void ip_areaMapLine(const uint8_t* source, uint8_t* destination,
                    std::span<const AreaMapEntry> table) {
  ptrdiff_t from = 0;
  ptrdiff_t to = 0;
  uint32_t sum = 0;
  for (const AreaMapEntry& entry : table) {
    sum += source[from] * entry.weight;
    from += entry.sourceAdvance;
    // A zero advance means that the destination pixel still needs more of the source, so the sum
    // is carried on.
    if (entry.destinationAdvance == 0) continue;
    destination[to] = static_cast<uint8_t>(std::exchange(sum, 0) >> kWeightBits);
    to += entry.destinationAdvance;
  }
}

IpwResult i_areaMap8bpp(const IPWState& state, Scaling scaling, const PlaneView& source,
                        const PlaneView& destination) {
  if (!scaling.valid()) return kInvalidParameter;
  const ptrdiff_t width = std::min<int64_t>(destination.width, scaling.x.scaled(source.width));
  Buffer<uint8_t> narrowed;
  if (!narrowed.allocateZeroed(state.records(), width * source.height)) return kOutOfMemory;

  Vector<AreaMapEntry> table(state.records());
  MRC_TRY(i_makeAreaMapTable(1, 1, scaling.x, source.width, width, &table));
  for (int32_t y = 0; y < source.height; ++y) {
    ip_areaMapLine(source.row(y), narrowed.data() + y * width, table.span());
  }
  // The same kernel now runs down the columns: a source step of `width` moves one line down in the
  // packed buffer, and the destination moves by its stride.
  MRC_TRY(i_makeAreaMapTable(width, destination.stride, scaling.y, source.height,
                             destination.height, &table));
  for (ptrdiff_t x = 0; x < width; ++x) {
    ip_areaMapLine(narrowed.data() + x, destination.origin + rasterByte(x), table.span());
  }
  return kOk;
}

}  // namespace mrc
