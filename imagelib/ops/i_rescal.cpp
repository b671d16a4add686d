// The inner functions of rescaling: replication by table, and the entries to smooth scaling.
#include <bit>

#include "imagelib/core/step.h"
#include "imagelib/ops/left_out.h"
#include "imagelib/ops/rescale.h"

namespace mrc {
namespace {

using enum IpwResult;

// Scales a plane by picking one source column and one source row for each destination pixel,
// either computed from the scaling or read from a table made beforehand. The table is a header
// followed by the column indices and then the row indices. Its size is asked for first, the caller
// supplies the memory, and any part of the scaled raster can then be made from it. Both ways end
// in one loop that maps the columns once and then makes row after row.
constexpr bool isReplicable(int32_t depth) { return depth == 1 || depth == 4 || depth == 8; }

bool areReplicable(const PlaneView& source, const PlaneView& destination) {
  return isReplicable(source.depth) && source.depth == destination.depth;
}

// An index too large for 32 bits is capped at the largest value, which the bounds test in
// ip_rescaleWithTable then refuses for any source.
void fillEntries(int32_t* entries, int32_t count, ScaleRatio ratio) {
  for (int32_t i = 0; i < count; ++i) entries[i] = saturate<int32_t>(ratio.sourceIndex(i));
}

// The destination is not empty, and every index lies inside the source.
template <typename ColumnOf, typename RowOf>
IpwResult replicate(const IPWState& state, const PlaneView& source, ColumnOf columnOf, RowOf rowOf,
                    const PlaneView& destination) {
  ColumnMap map;
  // The column map is the same for all rows, so it is built once, before the loop.
  MRC_TRY(map.build(state.records(), source, destination.width, columnOf));
  // The destination may be the left part of a raster, whose other pixels have to stay.
  for (int32_t y = 0; y < destination.height; ++y) {
    map.makeRowWithin(source, rowOf, destination, y);
    // Deeper planes yield after each row, bilevel ones not at all. After an abort the rows already
    // made stay in the destination.
    if (source.depth > 1 && failed(yieldNow(state))) return kAborted;
  }
  return kOk;
}

}  // namespace

// Four bytes for each index: a size of 100 by 50 takes 400 bytes for columns and 200 for rows.
RescaleTableSections i_getRescaleTableSections(Size size) {
  return {size.width * sizeof(int32_t), size.height * sizeof(int32_t)};
}

IpwResult i_getRescaleTableSize(int32_t depth, Size size, size_t* bytes) {
  if (!bytes || boxOf(size).empty()) return kInvalidParameter;
  if (!isReplicable(depth)) return kDepthNotSupported;
  const RescaleTableSections sections = i_getRescaleTableSections(size);
  *bytes = sizeof(RescaleTable) + sections.columnBytes + sections.rowBytes;
  return kOk;
}

IpwResult i_makeRescaleTable(Scaling scaling, int32_t depth, Size size, size_t bytes,
                             RescaleTable* table) {
  size_t needed = 0;
  // The order matters, since needed is set only once the size call has succeeded. An unsupported
  // depth is reported as kInvalidParameter here too.
  if (!table || !scaling.valid() || failed(i_getRescaleTableSize(depth, size, &needed)) ||
      bytes < needed) {
    return kInvalidParameter;
  }
  table->size = size;
  // The indices start right behind the header, columns first, and ip_rescaleWithTable relies on
  // this layout.
  auto* entries = reinterpret_cast<int32_t*>(table + 1);
  fillEntries(entries, size.width, scaling.x);
  fillEntries(entries + size.width, size.height, scaling.y);
  return kOk;
}

IpwResult i_getRescaleTableDims(const RescaleTable* table, Size* size) {
  if (!table || !size) return kInvalidParameter;
  *size = table->size;
  return kOk;
}

// The destination is the part of the scaled raster that starts at origin. With a 100 by 50 table
// and origin (20, 10), column 0 uses entry 20 and row 0 uses entry 110.
IpwResult ip_rescaleWithTable(const IPWState& state, const PlaneView& source,
                              const RescaleTable& table, Point origin,
                              const PlaneView& destination) {
  if (!areReplicable(source, destination)) return kDepthNotSupported;
  const Box area = boxAt(origin, destination.size());
  if (!boxOf(table.size).contains(area)) return kInvalidParameter;
  // An empty part is no error, but it has to leave here, because the bounds test below looks at
  // the last column and row.
  if (area.empty()) return kOk;

  const auto* entries = reinterpret_cast<const int32_t*>(&table + 1);
  const auto columnOf = [columns = entries + area.x](int32_t x) { return columns[x]; };
  const auto rowOf = [rows = entries + table.size.width + area.y](int32_t y) { return rows[y]; };
  // Entries never decrease, so the last ones bound them all.
  if (columnOf(area.width - 1) >= source.width || rowOf(area.height - 1) >= source.height) {
    return kInvalidParameter;
  }
  return replicate(state, source, columnOf, rowOf, destination);
}

IpwResult i_rescaleByReplication(const IPWState& state, Scaling scaling, const PlaneView& source,
                                 const PlaneView& destination) {
  if (!areReplicable(source, destination)) return kDepthNotSupported;
  if (!scaling.valid()) return kInvalidParameter;
  // Only what the scaled source covers is written. A source 10 wide, scaled by 3/2, fills 15
  // columns of a destination 20 wide and leaves the other 5 alone.
  PlaneView covered = destination;
  covered.width = std::min(covered.width, saturate<int32_t>(scaling.x.scaled(source.width)));
  covered.height = std::min(covered.height, saturate<int32_t>(scaling.y.scaled(source.height)));
  // Unlike an empty part in ip_rescaleWithTable, nothing to write counts as an error here.
  if (boxOf(covered.size()).empty()) return kInvalidParameter;
  return replicate(
      state, source, [&](int32_t x) { return scaling.x.sourceIndex(x); },
      [&](int32_t y) { return scaling.y.sourceIndex(y); }, covered);
}

// The scaling is derived from the two sizes, so the caller need not supply one.
IpwResult i_rescaleToFramedSize(const IPWState& state, const PlaneView& source,
                                const PlaneView& destination) {
  const Scaling scaling = scalingBetween(source.size(), destination.size());
  return i_rescaleByReplication(state, scaling, source, destination);
}

IpwResult i_arbRescale(Scaling scaling, const PlaneView& source, const PlaneView& destination) {
  // areReplicable lets bilevel planes pass, so they are excluded separately, which leaves depths 4
  // and 8.
  if (!areReplicable(source, destination) || source.depth == 1) return kDepthNotSupported;
  if (!scaling.valid()) return kInvalidParameter;
  return ip_make8bppRescaleTable();
}

IpwResult i_arbRescaleToFramedSize(const PlaneView& source, const PlaneView& destination) {
  return i_arbRescale(scalingBetween(source.size(), destination.size()), source, destination);
}

IpwResult i_areaMapRescale8bpp(const PlaneView& source, const PlaneView& destination) {
  if (source.depth != 8 || destination.depth != 8) return kDepthNotSupported;
  return ip_make8bppAreaMapTable();
}

// The base is tested first, which keeps zero out of the remainder. 96 over 3 is 32 and passes, 18
// over 3 is 6 and fails, and equal values fail because a factor of 1 does not count.
bool i_isPowerOfTwoMultiple(int32_t value, int32_t base) {
  return base > 0 && value > base && value % base == 0 &&
         std::has_single_bit(static_cast<uint32_t>(value / base));
}

}  // namespace mrc
