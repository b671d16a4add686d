// The operations of the reader layer that exist in name only: they answer kUnsupported.
#pragma once

#include "iolayer/src/io_types.h"

namespace mrc {

// An operation that answers kUnsupported, whatever it is given.
struct Unsupported {
  constexpr IoResult operator()(const auto&...) const { return IoResult::kUnsupported; }
};

// The back end for native MRC streams, which this library does not contain.
inline constexpr Unsupported MRC_InitInstance;
inline constexpr Unsupported MRC_SetMallocFuncs;
inline constexpr Unsupported MRC_GetInstance;
inline constexpr Unsupported MRC_EndInstance;
inline constexpr Unsupported MRC_IsMrc;
inline constexpr Unsupported MRC_OpenDocumentRead;
inline constexpr Unsupported MRC_GetDocInfo;
inline constexpr Unsupported MRC_GetPageInfo;
inline constexpr Unsupported MRC_GetImageInfo;
inline constexpr Unsupported MRC_GetImageStats;
inline constexpr Unsupported MRC_ImageReadStart;
inline constexpr Unsupported MRC_GetCompressedStripSize;
inline constexpr Unsupported MRC_CompressedReadStrip;
inline constexpr Unsupported MRC_ImageReadStrip;
inline constexpr Unsupported MRC_ImageReadFinish;
inline constexpr Unsupported MRC_GetLayerInfo;
inline constexpr Unsupported MRC_ImageReadLayer;
inline constexpr Unsupported MRC_GetAnnotationInfo;
inline constexpr Unsupported MRC_GetAnnotationData;
inline constexpr Unsupported MRC_CloseDocument;
inline constexpr Unsupported MRC_Decompress;
inline constexpr Unsupported w_MrcDecompress;
inline constexpr Unsupported w_MrcShareIPWState;
inline constexpr Unsupported w_MrcReadStrip;
inline constexpr Unsupported w_MrcImageReadLayer;
inline constexpr Unsupported wp_MrcClearPixrRegion;
inline constexpr Unsupported wp_MrcUnpackImage;
inline constexpr Unsupported wp_MrcIPWState;
inline constexpr Unsupported wp_MrcDecompressStripMH;
inline constexpr Unsupported wp_MrcDecompressStripMMR;

// QDCF has no conversion for an image of the other polarity.
inline constexpr Unsupported w_QdcConvertImage;
inline constexpr Unsupported wp_QdcPcToPixr;

}  // namespace mrc
