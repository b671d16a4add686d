// ColumnMap, the plan by which a row is cropped, widened or thinned: made once, used for any number
// of rows without allocating.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/buffer.h"
#include "imagelib/core/ipw_result.h"
#include "imagelib/core/plane.h"
#include "imagelib/ops/byte_pick.h"

namespace mrc {

// `target` pixels are made from every `source` pixels. Both are positive.
struct ScaleRatio {
  int32_t target = 1;
  int32_t source = 1;

  constexpr bool valid() const { return target > 0 && source > 0; }
  // Replication is not centred: pixel 0 always takes pixel 0.
  constexpr int64_t sourceIndex(int64_t index) const { return index * source / target; }
  // The pixels that have a source among `length`.
  constexpr int64_t scaled(int64_t length) const { return ceilDiv(length * target, source); }
};

class ColumnMap {
 public:
  // Plans rows of `width` pixels, of which pixel x is pixel columnOf(x) of a row of `source` (or
  // its nearest one). The source is not empty and has depth 1, 4 or 8; its pixels are not read. A
  // map that is built again reuses its memory. Can only fail with kOutOfMemory.
  template <typename ColumnOf>
  IpwResult build(const Allocator& allocator, const PlaneView& source, int32_t width,
                  ColumnOf columnOf) {
    if (!columns_.allocate(allocator, width)) return IpwResult::kOutOfMemory;
    for (int32_t x = 0; x < width; ++x) {
      columns_[x] = static_cast<int32_t>(std::clamp<int64_t>(columnOf(x), 0, source.width - 1));
    }
    return planPicks(allocator, source);
  }

  int32_t width() const { return static_cast<int32_t>(columns_.size()); }
  size_t rowBytes() const { return wordsFor(width(), depth_) * kWordBytes; }

  // Writes rowBytes() bytes, zero beyond the width. Reads only the words of the source's row that
  // hold its pixels, so neither row needs a frame.
  void mapRow(const uint8_t* sourceRow, uint8_t* row) const;

  // Makes each row y of `destination` from row rowOf(y) of `source`, which must exist.
  template <typename RowOf>
  void mapRows(const PlaneView& source, RowOf rowOf, const PlaneView& destination) const {
    for (int32_t y = 0; y < destination.height; ++y) makeRow(source, rowOf, destination, y);
  }

  // One row of mapRows, once those above it are made. A repeated row is copied.
  template <typename RowOf>
  void makeRow(const PlaneView& source, RowOf rowOf, const PlaneView& destination,
               int32_t y) const {
    if (y > 0 && rowOf(y) == rowOf(y - 1)) {
      std::memcpy(destination.row(y), destination.row(y - 1), rowBytes());
    } else {
      mapRow(source.row(rowOf(y)), destination.row(y));
    }
  }

  // The same, keeping what the last word of the row holds beyond the destination's width.
  template <typename RowOf>
  void makeRowWithin(const PlaneView& source, RowOf rowOf, const PlaneView& destination,
                     int32_t y) const {
    const BeyondWidth beyond(destination.row(y), destination.width, destination.depth);
    makeRow(source, rowOf, destination, y);
    beyond.restore();
  }

 private:
  IpwResult planPicks(const Allocator& allocator, const PlaneView& source);

  int32_t depth_ = 0;
  Buffer<int32_t> columns_;
  // Where a map that takes the source's pixels in order, from the start of a word, copies from.
  std::optional<size_t> copiedFrom_;
  // For each whole block of BytePick::kLanes pixels, picksPerBlock_ picks that together fetch them.
  // Empty when shuffling does not pay, or the processor cannot do it.
  Buffer<BytePick> picks_;
  int32_t picksPerBlock_ = 0;
};

}  // namespace mrc
