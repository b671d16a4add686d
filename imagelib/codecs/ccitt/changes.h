// A bitonal row as its changing elements, and how such a row becomes pixels.
#pragma once

#include <cstdint>
#include <span>

#include "imagelib/core/ipw_result.h"

namespace mrc {

// Two positions for each black run, from left to right: its first pixel and the one after its last.
// A run may be empty.
using Changes = std::span<const int32_t>;

// Draws the runs, moved right by `shift`, into a 1-bit line of `width` pixels. Words that get a
// black pixel are stored whole, or ORed with `combine`; the others are not touched. A run that
// passes the width answers kDecodeError before anything is drawn.
IpwResult ip_changesToRow(uint32_t* row, int32_t width, Changes changes, bool combine,
                          int32_t shift = 0);

}  // namespace mrc
