// The rasterop engine: any Boolean function of a source and a destination rectangle.
#pragma once

#include <cstdint>

#include "imagelib/core/ipw_result.h"
#include "imagelib/core/plane.h"

namespace mrc {

// Bits 1 to 4 of a code are a truth table: bit 1 + 2s + d is the result for source bit s and
// destination bit d. So functions combine as their operands do: kRopSource | kRopDest is their OR.
using RopCode = uint32_t;

inline constexpr RopCode kRopClear = 0x00;
inline constexpr RopCode kRopSet = 0x1E;
inline constexpr RopCode kRopSource = 0x18;
inline constexpr RopCode kRopDest = 0x14;

constexpr RopCode ropNot(RopCode function) { return function ^ kRopSet; }

inline constexpr RopCode kRopCopy = kRopSource;
inline constexpr RopCode kRopOr = kRopSource | kRopDest;
inline constexpr RopCode kRopAnd = kRopSource & kRopDest;
inline constexpr RopCode kRopXor = kRopSource ^ kRopDest;
inline constexpr RopCode kRopSubtract = kRopDest & ropNot(kRopSource);

// The caller vouches for the rectangle, which may then reach into the frames. Only the
// destination's outer left and top edges are still guarded.
inline constexpr RopCode kRopNoClip = 0x01;
// Any of these bits makes a missing source all ones instead of all zeros.
inline constexpr RopCode kRopFillOnes = 0xE0;

// Combines `area` of the destination with the source from `from` on, clipped to both images. An
// area that is left with a negative size by the cut at the left or top answers kInvalidParameter.
//
// Rows go top-down and words left to right, with no copy of the source: moving a rectangle down
// one row within a plane repeats its first row.
IpwResult i_rasterop(const PlaneView& destination, Box area, RopCode code, const PlaneView& source,
                     Point from);
IpwResult i_rasterop(const PlaneView& destination, Box area, RopCode code);

// The two commonest cases, for callers that have done their own clipping: the area lies within the
// planes or their frames, or is empty. The value is masked to the depth.
void fillBox(const PlaneView& plane, Box area, uint32_t value);
void copyBox(const PlaneView& destination, Box area, const PlaneView& source, Point from);

}  // namespace mrc
