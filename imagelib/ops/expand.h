// Enlarging a raster by a power of two: each pixel becomes a square of equal pixels.
#pragma once

#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// The factor is 2, 4, 8, 16 or 32, and multiplies the resolution too. The source is framed, not
// empty, and of up to 8 bits. The result shares its colour map.
IpwResult w_expand(IPWState* state, const PIXR* source, int32_t factor, PIXR** slot);

// One channel. The whole result is written, whatever size the destination claims.
IpwResult i_expandBy2(const IPWState& state, const PlaneView& source, const PlaneView& out);
IpwResult i_expandBy4(const IPWState& state, const PlaneView& source, const PlaneView& out);
IpwResult i_expandBy8(const IPWState& state, const PlaneView& source, const PlaneView& out);
IpwResult i_expandBy16(const IPWState& state, const PlaneView& source, const PlaneView& out);

// The same, with a table that an i_makeExpansionTable function made for the source's depth.
void ip_expandLinesBy2(const PlaneView& source, const uint16_t* table, const PlaneView& out);
void ip_expandLinesBy4(const PlaneView& source, const uint32_t* table, const PlaneView& out);
void ip_expandLinesBy8(const PlaneView& source, const uint32_t* table, const PlaneView& out);
void ip_expandLinesBy16(const PlaneView& source, const uint32_t* table, const PlaneView& out);

}  // namespace mrc
