// Decoding a layer image that is coded in JBIG2.
#pragma once

#include "Mrc/src/support/api_context.h"
#include "iolayer/src/io_types.h"

namespace mrc {

// Draws an image of `document`, whose read has been started, into a cleared raster of its size.
// Memory comes from `core`, and messages go to its OnMessage.
QK_RESULT DecodeJbig2Record(ApiContext& core, IoDocument* document, const IoImageInfo& image,
                            PIXR* raster);

}  // namespace mrc
