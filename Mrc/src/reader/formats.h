// How the numbers for documents, compressions and pixel formats translate between the layers.
#pragma once

#include <cstdint>

#include "Mrc/src/qd/pixel_type.h"
#include "iolayer/src/io_types.h"

namespace mrc {

// The host's pixel formats are image types, by the same numbers.
using OutputFormat = IoImageType;

OutputFormat MapOutputFormat(uint32_t format);
PixelType PixelTypeOfFormat(IoImageType type);
uint32_t MapDocumentType(IoDocType type);

// Whether the class is the container readers' business, and not that of a host's codec.
bool IsNativeCompression(IoCompressionClass compression);

// Of packed pixels, padded to whole 32-bit words.
int64_t rowBytesOf(IoImageType type, int32_t width);

}  // namespace mrc
