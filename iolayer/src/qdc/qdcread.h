// The operations of the QDCF back end. They are those of reader_layer.h, on its own records.
#pragma once

#include <cstdint>

#include "iolayer/src/qdc/model.h"
#include "iolayer/src/tiff/reading.h"

namespace mrc {

// Declares what can be done with a QDCF container, from recognising and opening it to querying
// pages, reading strips or whole layers, and fetching annotations. QDC_IsMrc takes the tiff::File
// that QDC_OpenDocumentRead later receives as `recognised`, so recognition comes before opening.
// Steps that need nothing of QDCF's own are references to the shared tiff functions, and the rest
// are functions over the same page and image records. Results come back through pointers, with the
// outcome as IoResult.
IoResult QDC_InitInstance(tiff::Instance** instance);
// A reference to the function itself, so a call has exactly the signature of tiff::setMallocFuncs.
// An overload added there would break this line, as `auto&` cannot choose between two.
inline constexpr auto& QDC_SetMallocFuncs = tiff::setMallocFuncs;
inline constexpr auto& QDC_EndInstance = tiff::endInstance;

IoResult QDC_IsMrc(tiff::File& file, IoVersion* version);
// Opens a TIFF file without the signature too.
IoResult QDC_OpenDocumentRead(tiff::Instance& instance, const tiff::File& recognised,
                              IoDocument** document);
IoResult QDC_CloseDocument(QdcDocument& document);
IoResult QDC_GetDocInfo(QdcDocument& document, IoDocInfo* info);
IoResult QDC_GetPageInfo(QdcDocument& document, int32_t index, IoPageInfo* info);

IoResult QDC_GetImageInfo(tiff::Page& page, uint32_t layer, uint32_t index, IoImageInfo* info);
IoResult QDC_GetLayerInfo(tiff::Page& page, uint32_t layer, IoImageInfo* info);
IoResult QDC_GetMaskInfo(tiff::Image& image, uint32_t index, IoImageInfo* info);
IoResult QDC_GetImageStats(tiff::Image& image, IoImageStats* stats);

inline constexpr auto& QDC_ImageReadStart = tiff::startRead;
inline constexpr auto& QDC_ImageReadFinish = tiff::finishRead;
inline constexpr auto& QDC_GetCompressedStripSize = tiff::getCompressedStripSize;
IoResult QDC_CompressedReadStrip(tiff::Image& image, IoRows rows, IoBuffer* strip);
IoResult QDC_ImageReadStrip(tiff::Image& image, IoRows rows, PIXR* raster, int32_t rasterRow,
                            int32_t* rowsDone);
IoResult QDC_ImageReadLayer(tiff::Image& first, IoReadOptions options, PIXR* raster,
                            int32_t* rowsDone);
IoResult QDC_Decompress(tiff::Image& image, const IoCodedStrip& strip, PIXR* raster, IoRows rows,
                        int32_t* rowsDone);

IoResult QDC_GetAnnotationInfo(tiff::Page& page, uint32_t number, IoAnnotation* annotation);
IoResult QDC_GetAnnotationData(tiff::Page& page, uint32_t number, MutableBytes data);

}  // namespace mrc
