// Changing a raster's size or resolution.
//
// Replication works at depths 1, 4 and 8 with one or three channels. Smooth scaling rests on
// operations that are left out, so it succeeds only where the size stays the same. A new size of 0
// gives an empty raster. For rows without rasters, see ColumnMap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "imagelib/core/pixr.h"
#include "imagelib/core/rect.h"
#include "imagelib/ops/column_map.h"

namespace mrc {

struct Scaling {
  ScaleRatio x;
  ScaleRatio y;

  constexpr bool valid() const { return x.valid() && y.valid(); }
};

constexpr Scaling scalingBetween(Size source, Size target) {
  return {{target.width, source.width}, {target.height, source.height}};
}

// The head of one block of the record set. The source index of each column of the scaled image
// follows it, then that of each row.
struct RescaleTable {
  Size size;
};

// The result's resolution is the source's in whole dots per inch, scaled and truncated.
IpwResult w_rescale(IPWState* state, const PIXR* source, Size size, PIXR** slot);
// Depths 4 and 8 only.
IpwResult w_rescaleGray(IPWState* state, const PIXR* source, Size size, PIXR** slot);

IpwResult w_makeRescaleTable(IPWState* state, const PIXR* source, Size size, RescaleTable** table);
IpwResult w_freeRescaleTable(IPWState* state, RescaleTable** table);
// Makes just `rect` of the scaled image. An empty rectangle makes nothing.
IpwResult w_rescaleWithTable(IPWState* state, const PIXR* source, const RectRec* rect,
                             const RescaleTable* table, PIXR** slot);

// The result's size is rounded up, and its resolution keeps its fraction. A smaller raster in the
// slot is filled; a larger one keeps its pixels beyond the result.
IpwResult w_convertResolution(IPWState* state, const PIXR* source, Scaling scaling, bool smooth,
                              PIXR** slot);
// The same without looking for special ratios first.
IpwResult w_arbResConv(IPWState* state, const PIXR* source, Scaling scaling, bool smooth,
                       PIXR** slot);

struct RescaleTableSections {
  size_t columnBytes = 0;
  size_t rowBytes = 0;
};

RescaleTableSections i_getRescaleTableSections(Size size);
IpwResult i_getRescaleTableSize(int32_t depth, Size size, size_t* bytes);
IpwResult i_makeRescaleTable(Scaling scaling, int32_t depth, Size size, size_t bytes,
                             RescaleTable* table);
IpwResult i_getRescaleTableDims(const RescaleTable* table, Size* size);

// Fills `destination` with the scaled image from `origin` on. At depths 4 and 8 the yield procedure
// is called after every row, and any objection answers kAborted.
IpwResult ip_rescaleWithTable(const IPWState& state, const PlaneView& source,
                              const RescaleTable& table, Point origin,
                              const PlaneView& destination);
// Writes as much of `destination` as the scaled source covers.
IpwResult i_rescaleByReplication(const IPWState& state, Scaling scaling, const PlaneView& source,
                                 const PlaneView& destination);
IpwResult i_rescaleToFramedSize(const IPWState& state, const PlaneView& source,
                                const PlaneView& destination);

// These check the depths and then answer kNotImplemented.
IpwResult i_arbRescale(Scaling scaling, const PlaneView& source, const PlaneView& destination);
IpwResult i_arbRescaleToFramedSize(const PlaneView& source, const PlaneView& destination);
IpwResult i_areaMapRescale8bpp(const PlaneView& source, const PlaneView& destination);

// Whether `value` is `base` doubled at least once.
bool i_isPowerOfTwoMultiple(int32_t value, int32_t base);

// One overlap of a source pixel with a destination pixel.
struct AreaMapEntry {
  uint32_t weight = 0;             // Its 16.16 share of the destination pixel.
  int32_t sourceAdvance = 0;       // In bytes.
  int32_t destinationAdvance = 0;  // 0 while the destination pixel goes on.
};

// A box filter. The source's bytes are in pixel order, as w_flip would leave them. A pixel that the
// source does not cover whole is not averaged: the last column is 0 and the last row is left alone.
IpwResult i_areaMap8bpp(const IPWState& state, Scaling scaling, const PlaneView& source,
                        const PlaneView& destination);
// For `count` source pixels, but no more than `limit` destination pixels.
IpwResult i_makeAreaMapTable(int32_t sourceStep, int32_t destinationStep, ScaleRatio ratio,
                             int32_t count, int32_t limit, Vector<AreaMapEntry>* table);
void ip_areaMapLine(const uint8_t* source, uint8_t* destination,
                    std::span<const AreaMapEntry> table);

}  // namespace mrc
