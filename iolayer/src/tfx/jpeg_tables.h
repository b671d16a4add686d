// JPEGTables: the table segments that an image's JPEG strips leave out (TIFF Technical Note 2).
#pragma once

#include <cstddef>

#include "iolayer/src/io_types.h"

namespace mrc {

inline constexpr size_t kEmptyJpegBytes = 4;  // SOI and EOI.

// Checks a tables-only datastream, and leaves only the segments between its SOI and EOI.
IoResult trimJpegTables(const Allocator& allocator, IoBuffer& tables);

// `strip` begins with room for the segments. They go in after its application and comment segments.
IoResult insertJpegTables(Bytes segments, MutableBytes strip);

}  // namespace mrc
