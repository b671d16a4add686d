// Ordered dither: from three 8-bit channels to the indices of a colour cube, red most significant.
//
// `phase` is the place in the 16 x 16 threshold matrix of the first output pixel, so that the
// pattern can run on from band to band.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imagelib/core/pixr.h"
#include "imagelib/core/rect.h"

namespace mrc {

// For red, green and blue. The cube has at most 256 colours.
using CubeLevels = std::array<int32_t, kColorChannels>;
// 256 entries each, through which the channels pass first.
using ToneCurves = std::array<const uint8_t*, kColorChannels>;

// What each channel adds to the index. One flat block, which the caller frees with the record set.
struct OrderedDitherTable {
  static constexpr int kThresholds = 32;
  static constexpr int kShades = 64;  // A channel's two lowest bits are ignored.

  uint8_t share[kThresholds][kColorChannels][kShades];
};

IpwResult w_makeOrderedDitherTable(IPWState* state, const CubeLevels& levels,
                                   const ToneCurves& curves, OrderedDitherTable** emptySlot);

// A null rectangle is the whole source; any other lies inside it.
// The result has the size of the whole source, and the rectangle goes to its top left corner.
IpwResult w_orderedDither24To8(IPWState* state, const PIXR* source, const RectRec* rect,
                               Point phase, const OrderedDitherTable* table, PIXR** slot);
// These scale the rectangle, by nearest neighbour, to fill the destination.
IpwResult w_orderedDitherScaled24To8(IPWState* state, const PIXR* source, const RectRec* rect,
                                     Point phase, const OrderedDitherTable* table,
                                     PIXR* destination);
// `indexMap` has a 4-bit value for each colour of the cube.
IpwResult w_orderedDitherScaled24To4(IPWState* state, const PIXR* source, const RectRec* rect,
                                     Point phase, const OrderedDitherTable* table,
                                     const uint8_t* indexMap, PIXR* destination);

size_t ip_getOrderedDitherTableSize();
void ip_fillOrderedDitherTable(const CubeLevels& levels, const ToneCurves& curves,
                               OrderedDitherTable* table);

// `area` lies inside the planes and may start at any column. Lines are written in whole words, zero
// beyond the width, and no plane needs a frame. The scaled forms allocate only when the destination
// is not as wide as the area.
void ip_orderedDither24To8(const ColorPlanes& source, Box area, Point phase,
                           const OrderedDitherTable& table, const PlaneView& destination);
IpwResult ip_orderedDitherScaled24To8(const IPWState& state, const ColorPlanes& source, Box area,
                                      Point phase, const OrderedDitherTable& table,
                                      const PlaneView& destination);
IpwResult ip_orderedDitherScaled24To4(const IPWState& state, const ColorPlanes& source, Box area,
                                      Point phase, const OrderedDitherTable& table,
                                      const uint8_t* indexMap, const PlaneView& destination);

}  // namespace mrc
