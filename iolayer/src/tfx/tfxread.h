// The operations of the TIFF-FX back end. They are those of reader_layer.h, on its own records.
#pragma once

#include <cstdint>
#include <optional>

#include "iolayer/src/tfx/model.h"
#include "iolayer/src/tiff/reading.h"

namespace mrc {

inline constexpr IoVersion kTfxVersion = {7, 0};

inline constexpr auto& TFX_InitInstance = tiff::initInstance;
inline constexpr auto& TFX_SetMallocFuncs = tiff::setMallocFuncs;
inline constexpr auto& TFX_EndInstance = tiff::endInstance;

IoResult TFX_IsMrc(TfxFile& file, IoVersion* version);
IoResult TFX_OpenDocumentRead(TfxInstance& instance, const TfxFile& recognised,
                              IoDocument** document);
IoResult TFX_CloseDocument(TfxDocument& document);

// These may answer a warning, and have then reported all the same.
IoResult TFX_GetDocInfo(TfxDocument& document, IoDocInfo* info);
IoResult TFX_GetPageInfo(TfxDocument& document, int32_t index, IoPageInfo* info);
// Layer 0 stands for the primary image's while that is not known yet.
IoResult TFX_GetImageInfo(TfxPage& page, uint32_t layer, uint32_t index, IoImageInfo* info);

IoResult TFX_GetLayerInfo(TfxPage& page, uint32_t layer, IoImageInfo* info);
IoResult TFX_GetMaskInfo(TfxImage& image, uint32_t index, IoImageInfo* info);
IoResult TFX_GetStripOfRow(TfxPage& page, int32_t row, IoStrip* strip);
IoResult TFX_GetDocProperty(TfxDocument& document, std::optional<int32_t>* property);
// Judges by the first page, and holds the document to that page's profile from then on.
IoResult TFX_ClassifyPage(TfxDocument& document, IoDocType* pageClass);

// Refuses what no road reads before a strip or a codec is touched.
IoResult TFX_ImageReadStart(TfxImage& image, IoReadOptions options);
inline constexpr auto& TFX_ImageReadFinish = tiff::finishRead;
inline constexpr auto& TFX_GetCompressedStripSize = tiff::getCompressedStripSize;
IoResult TFX_CompressedReadStrip(TfxImage& image, IoRows rows, IoBuffer* strip);
IoResult TFX_ImageReadStrip(TfxImage& image, IoRows rows, PIXR* raster, int32_t rasterRow,
                            int32_t* rowsDone);
IoResult TFX_ImageReadLayer(TfxImage& first, IoReadOptions options, PIXR* raster,
                            int32_t* rowsDone);
IoResult TFX_Decompress(TfxImage& image, const IoCodedStrip& strip, PIXR* raster, IoRows rows,
                        int32_t* rowsDone);

IoResult TFX_ParseStripDataRefs(const TfxImage& image, Bytes strip, IoStripRefs* refs);
IoResult TFX_ReadSharedData(TfxDocument& document, uint32_t number, IoSharedData* shared);
IoResult TFX_GetImageStats(TfxImage& image, IoImageStats* stats);
IoResult TFX_GetAnnotationInfo(TfxPage& page, uint32_t number, IoAnnotation* annotation);
IoResult TFX_GetAnnotationData(TfxPage& page, uint32_t number, MutableBytes data);

}  // namespace mrc
