// The reader layer: recognising a container, and passing each operation to its back end.
#include "iolayer/src/left_out.h"
#include "iolayer/src/qdc/decoding.h"
#include "iolayer/src/qdc/qdcread.h"
#include "iolayer/src/reader_layer.h"
#include "iolayer/src/tag_queries.h"
#include "iolayer/src/tfx/decoding.h"
#include "iolayer/src/tfx/tfxread.h"

namespace mrc {

struct IoInstance : IoHandle {
  GuardCounter counter;
  Allocator allocator = guardedAllocator(&counter);
  // Each is made for the first document of its kind, and allocates as this instance does.
  tiff::Instance* qdcf = nullptr;
  tiff::Instance* tiffFx = nullptr;
};

namespace {

using enum IoResult;

constexpr Unsupported kNotOffered;

// The back end's record that a handle is the beginning of.
template <typename Document>
Document& recordOf(IoDocument& document) {
  return static_cast<Document&>(document);
}
template <typename Document>
tiff::Page& recordOf(IoPage& page) {
  return static_cast<tiff::Page&>(page);
}
template <typename Document>
tiff::Image& recordOf(IoImage& image) {
  return static_cast<tiff::Image&>(image);
}

template <typename Handle, typename... Args>
IoResult dispatch(Handle* handle, const auto& qdcf, const auto& tiffFx, const auto& nativeMrc,
                  const Args&... args) {
  MRC_TRY(checkHandle(handle));
  switch (backendOf(handle->type)) {
    case Backend::kQdcf: return qdcf(recordOf<QdcDocument>(*handle), args...);
    case Backend::kTiffFx: return tiffFx(recordOf<TfxDocument>(*handle), args...);
    case Backend::kNativeMrc: return nativeMrc(*handle, args...);
    default: return kInvalidParameter;
  }
}

// For a TIFF-FX operation that has reported in spite of a warning.
template <auto operation>
constexpr auto kIgnoringWarnings =
    [](auto& record, auto... args) { return withoutWarning(operation(record, args...)); };

template <auto init, auto setMallocFuncs, auto open>
IoResult openWith(const IoInstance& instance, tiff::Instance*& backend,
                  const tiff::File& recognised, IoDocument** document) {
  if (!backend) {
    MRC_TRY(init(&backend));
    MRC_TRY(setMallocFuncs(*backend, instance.allocator));
  }
  return open(*backend, recognised, document);
}

// QDCF is TIFF too, so a signature that could not be read must not pass for an absent one. Both
// read through `file`, which keeps what they learn of the file's end.
IoResult recognise(tiff::File& file, IoFormat* format) {
  *format = {};
  const IoResult qdcf = QDC_IsMrc(file, &format->version);
  if (!failed(qdcf)) {
    format->type = format->version.version == 2 ? IoDocType::kQdcf2 : IoDocType::kQdcf3;
    return kOk;
  }
  if (isStreamError(qdcf)) return qdcf;
  const IoResult tiffFx = TFX_IsMrc(file, &format->version);
  if (!failed(tiffFx)) format->type = IoDocType::kTiffFx;
  return isStreamError(tiffFx) ? tiffFx : kOk;
}

IoResult wholeImageAsStrip(tiff::Page& page, int32_t /*row*/, IoStrip* strip) {
  *strip = {0, {0, page.primary.desc.size.height}};
  return kOk;
}

}  // namespace

IoResult IO_InitInstance(IoInstance** instance) {
  *instance = makeOwned<IoInstance>(kHeap).release();
  return tiff::allocated(*instance != nullptr);
}

IoResult IO_SetMallocFuncs(IoInstance* instance, const Allocator& allocator) {
  MRC_TRY(checkHandle(instance));
  if (!tiff::isComplete(allocator)) return kInvalidParameter;
  instance->allocator = allocator;
  return kOk;
}

IoResult IO_EndInstance(IoInstance* instance) {
  MRC_TRY(checkHandle(instance));
  const Owned<IoInstance> owner(instance, {&kHeap});
  // What the back ends have left behind shows in this instance's counter, not in theirs.
  if (instance->qdcf) static_cast<void>(QDC_EndInstance(instance->qdcf));
  if (instance->tiffFx) static_cast<void>(TFX_EndInstance(instance->tiffFx));
  return GuardBytesInUse(instance->counter) == 0 ? kOk : kOutOfSequence;
}

IoResult IO_FreeBuffer(IoInstance* instance, IoBuffer* buffer) {
  MRC_TRY(checkHandle(instance));
  if (!buffer) return kInvalidParameter;
  *buffer = {};
  return kOk;
}

IoResult IO_IsMrc(IoInstance* instance, const IoStream& stream, IoFormat* format) {
  MRC_TRY(checkHandle(instance));
  tiff::File file(stream, kHeap);
  return recognise(file, format);
}

// The document goes on from what recognising learnt of the file's end, so that a stream that
// failed there, and then gives bytes past that end, fails as it reads them.
IoResult IO_OpenDocumentRead(IoInstance* instance, const IoStream& stream, IoFormat* format,
                             IoDocument** document) {
  *document = nullptr;
  MRC_TRY(checkHandle(instance));
  tiff::File file(stream, kHeap);
  MRC_TRY(recognise(file, format));
  switch (backendOf(format->type)) {
    case Backend::kQdcf:
      return openWith<QDC_InitInstance, QDC_SetMallocFuncs, QDC_OpenDocumentRead>(
          *instance, instance->qdcf, file, document);
    case Backend::kTiffFx:
      return openWith<TFX_InitInstance, TFX_SetMallocFuncs, TFX_OpenDocumentRead>(
          *instance, instance->tiffFx, file, document);
    case Backend::kNativeMrc: return MRC_InitInstance();
    default: return kOk;
  }
}

IoResult IO_GetDocInfo(IoDocument* document, IoDocInfo* info) {
  return dispatch(document, QDC_GetDocInfo, kIgnoringWarnings<TFX_GetDocInfo>, MRC_GetDocInfo,
                  info);
}

IoResult IO_CloseDocument(IoDocument* document) {
  return dispatch(document, QDC_CloseDocument, TFX_CloseDocument, MRC_CloseDocument);
}

uint64_t IO_CountStreamFailures(const IoDocument& document) {
  return static_cast<const tiff::Document&>(document).file.streamFailures();
}

bool IO_IsInProportion(const IoDocument& document, uint64_t bytes) {
  return static_cast<const tiff::Document&>(document).file.justifies(bytes);
}

IoResult IO_GetPageInfo(IoDocument* document, int32_t index, IoPageInfo* info) {
  return dispatch(document, QDC_GetPageInfo, kIgnoringWarnings<TFX_GetPageInfo>, MRC_GetPageInfo,
                  index, info);
}

IoResult IO_GetImageInfo(IoPage* page, uint32_t layer, uint32_t index, IoImageInfo* info) {
  MRC_TRY(dispatch(page, QDC_GetImageInfo, kIgnoringWarnings<TFX_GetImageInfo>, MRC_GetImageInfo,
                   layer, index, info));
  if (backendOf(page->type) != Backend::kQdcf) info->maskCount = 0;
  return kOk;
}

IoResult IO_GetLayerInfo(IoPage* page, uint32_t layer, IoImageInfo* info) {
  return dispatch(page, QDC_GetLayerInfo, TFX_GetLayerInfo, MRC_GetLayerInfo, layer, info);
}

IoResult IO_GetMaskInfo(IoImage* image, uint32_t index, IoImageInfo* info) {
  return dispatch(image, QDC_GetMaskInfo, kNotOffered, kNotOffered, index, info);
}

IoResult IO_GetTfxMaskInfo(IoImage* image, uint32_t index, IoImageInfo* info) {
  return dispatch(image, kNotOffered, TFX_GetMaskInfo, kNotOffered, index, info);
}

IoResult IO_GetStripOfRow(IoPage* page, int32_t row, IoStrip* strip) {
  return dispatch(page, wholeImageAsStrip, TFX_GetStripOfRow, kNotOffered, row, strip);
}

IoResult IO_GetImageStats(IoImage* image, IoImageStats* stats) {
  return dispatch(image, QDC_GetImageStats, TFX_GetImageStats, MRC_GetImageStats, stats);
}

IoResult IO_ImageReadStart(IoImage* image, IoReadOptions options) {
  return dispatch(image, QDC_ImageReadStart, TFX_ImageReadStart, MRC_ImageReadStart, options);
}

IoResult IO_ImageReadStrip(IoImage* image, IoRows rows, PIXR* raster, int32_t rasterRow,
                           int32_t* rowsDone) {
  return dispatch(image, QDC_ImageReadStrip, TFX_ImageReadStrip, MRC_ImageReadStrip, rows, raster,
                  rasterRow, rowsDone);
}

IoResult IO_ImageReadFinish(IoImage* image) {
  return dispatch(image, QDC_ImageReadFinish, TFX_ImageReadFinish, MRC_ImageReadFinish);
}

IoResult IO_ImageReadLayer(IoImage* first, IoReadOptions options, PIXR* raster, int32_t* rowsDone) {
  return dispatch(first, QDC_ImageReadLayer, TFX_ImageReadLayer, MRC_ImageReadLayer, options,
                  raster, rowsDone);
}

IoResult IO_DecompressStripToPixr(IPWState* state, IoImage* image, IoRows rows, PIXR* raster,
                                  int32_t rasterRow, int32_t* rowsDone) {
  return dispatch(image, qdcDecodeStripToPixr, tfxReadRowsToPixr, w_MrcDecompress, state, rows,
                  raster, rasterRow, rowsDone);
}

IoResult IO_Decompress(IoImage* image, const IoCodedStrip& strip, PIXR* raster, IoRows rows,
                       int32_t* rowsDone) {
  return dispatch(image, QDC_Decompress, TFX_Decompress, MRC_Decompress, strip, raster, rows,
                  rowsDone);
}

IoResult IO_GetCompressedStripSize(IoImage* image, int32_t firstRow, uint32_t* byteCount) {
  return dispatch(image, QDC_GetCompressedStripSize, TFX_GetCompressedStripSize,
                  MRC_GetCompressedStripSize, firstRow, byteCount);
}

IoResult IO_CompressedReadStrip(IoImage* image, IoRows rows, IoBuffer* strip) {
  return dispatch(image, QDC_CompressedReadStrip, TFX_CompressedReadStrip, MRC_CompressedReadStrip,
                  rows, strip);
}

IoResult IO_GetStripDataRefs(IoImage* image, Bytes strip, IoStripRefs* refs) {
  return dispatch(image, kNotOffered, TFX_ParseStripDataRefs, kNotOffered, strip, refs);
}

IoResult IO_ReadSharedData(IoDocument* document, uint32_t number, IoSharedData* shared) {
  return dispatch(document, kNotOffered, TFX_ReadSharedData, kNotOffered, number, shared);
}

IoResult IO_GetAnnotationInfo(IoPage* page, uint32_t number, IoAnnotation* annotation) {
  return dispatch(page, QDC_GetAnnotationInfo, TFX_GetAnnotationInfo, MRC_GetAnnotationInfo, number,
                  annotation);
}

IoResult IO_GetAnnotationData(IoPage* page, uint32_t number, MutableBytes data) {
  return dispatch(page, QDC_GetAnnotationData, TFX_GetAnnotationData, MRC_GetAnnotationData, number,
                  data);
}

IoResult IO_GetCompressionTag(IoImage* image, std::optional<uint16_t>* tag) {
  return TagQuery{TFX_GetCompressionTag}(image, tag);
}

IoResult IO_GetImageTag_0(IoPage* page, std::optional<uint32_t>* value) {
  MRC_TRY(TagQuery{TFX_GetImageTag_0}(page, value));
  if (backendOf(page->type) == Backend::kQdcf) *value = 0;
  return kOk;
}

IoResult IO_GetDocTable(IoDocument* document, std::optional<Bytes>* table) {
  MRC_TRY(TagQuery{TFX_GetDocTable}(document, table));
  if (backendOf(document->type) == Backend::kQdcf) {
    *table = reportedValue(recordOf<QdcDocument>(*document).table);
  }
  return kOk;
}

IoResult IO_GetDocProperty(IoDocument* document, std::optional<int32_t>* property) {
  const auto ofQdcf = [](const QdcDocument& qdcf, std::optional<int32_t>* value) {
    *value = qdcf.property >= 0 ? std::optional(qdcf.property) : std::nullopt;
    return kOk;
  };
  return dispatch(document, ofQdcf, TFX_GetDocProperty, kNotOffered, property);
}

}  // namespace mrc
