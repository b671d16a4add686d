// Token compression (TC): text as dictionaries of symbols, and pages that place them.
//
// A stream that ends early answers kBufferOverflow, one with an impossible field kDecodeError, and
// one that disagrees with its dictionaries or its own byte counts kInternalError. Nothing is
// reported. The state provides work memory only.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "imagelib/codecs/token/symbol_store.h"

namespace mrc {

// The only kind of dictionary there is; mode 0 answers kNotImplemented.
inline constexpr uint32_t kTCDictionaryMode = 1;

// Adds one dictionary's symbols to the store. Those read before a failure stay and would change
// every page's codes, so a store is best dropped then. More symbols than a page code can tell apart
// answer kInvalidParameter.
IpwResult i_decodeTCSymbols(IPWState* state, TCCompressionInfo& store, Bytes data,
                            int32_t dictionary, uint32_t mode);

// ORs a page stream's instances into the bitonal plane `rows`, which needs no frame. The size of
// `page` decides where the stream ends and which instances are shifted in from the edges; what is
// drawn is clipped to both the page and the plane, whose top left corners coincide.
IpwResult i_decodeTCPage(IPWState* state, TCCompressionInfo& store, Bytes data, Size page,
                         const PlaneView& rows);

}  // namespace mrc
