// The drivers that reduce gray planes to one or two bits.
//
// They place bits through tables whose makers are left out, so without tables from the caller each
// answers kNotImplemented, unless its source has no columns. Most of their line kernels are left
// out as well, and leave the destination as it is.
#pragma once

#include <array>
#include <cstdint>

#include "imagelib/core/ipw_state.h"
#include "imagelib/core/plane.h"

namespace mrc {

// A kernel gathers the results for one output word by interleaving those of its source words, the
// leftmost highest. Each byte of that, most significant first, then has a table of 256 words which
// moves its bits to their places. Null asks the driver to make the tables.
using BinarizationTables = std::array<const uint32_t*, kWordBytes>;

struct ThresholdJob {
  PlaneView source;
  PlaneView destination;  // At least as large.
  BinarizationTables tables = {};
};

// The values from `low` to `high`, both included.
struct ValueBand {
  uint32_t low = 0;
  uint32_t high = 0;
};

IpwResult i_toBinary128(const ThresholdJob& job);
IpwResult i_toBinaryInv128(const ThresholdJob& job);
IpwResult i_toBinaryThresh(const ThresholdJob& job, uint32_t threshold);
IpwResult i_toBinaryInvThresh(const ThresholdJob& job, uint32_t threshold);
IpwResult i_toBinaryBandPass(const ThresholdJob& job);
IpwResult i_toBinaryInvBandPass(const ThresholdJob& job);
IpwResult i_toBinaryFrom2bpp(const ThresholdJob& job);
IpwResult i_toBinaryInvFrom2bpp(const ThresholdJob& job);
IpwResult i_toBinaryFrom4bpp(const ThresholdJob& job);
IpwResult i_toBinaryInvFrom4bpp(const ThresholdJob& job);
IpwResult i_toBinaryFrom4bppThresh(const ThresholdJob& job);
IpwResult i_toBinaryInvFrom4bppThresh(const ThresholdJob& job);
IpwResult i_toBinaryFrom4bppBandPass(const ThresholdJob& job, ValueBand band);
IpwResult i_toBinaryInvFrom4bppBandPass(const ThresholdJob& job, ValueBand band);
IpwResult i_toTwoBitsPerPixel(const ThresholdJob& job);
// Uses the first table alone, shifted right by four more bits for each further byte.
IpwResult i_4bppToTwoBitsPerPixel(const ThresholdJob& job);

// `thresholds`, of depth 8 like the source, is scaled to its size by replication.
IpwResult i_toBinaryByThresholdImage(const IPWState& state, const ThresholdJob& job,
                                     const PlaneView& thresholds, bool inverted);

// Keeps the two high bits of each pixel.
void ip_4To2bppLine(const uint32_t* source, uint32_t* line, int32_t width, const uint32_t* table);
// Sets a bit where half the pixel is at least half the threshold, both rounded down.
void ip_8bppThreshImageLine(const uint32_t* source, const uint32_t* thresholds, uint32_t* line,
                            int32_t width, const BinarizationTables& tables);
// Sets a bit where the pixel lies in the band.
void ip_4bppBandPassLine(const uint32_t* source, uint32_t* line, int32_t width, ValueBand band,
                         const BinarizationTables& tables);

}  // namespace mrc
