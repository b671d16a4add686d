// The reader layer: the one way into the container readers, whichever container a stream holds.
//
// A caller opens a document, asks for its information, then for pages and their images, and reads
// an image between IO_ImageReadStart and IO_ImageReadFinish. Pages and a layer's images count from
// 0, layers from 1. Every operation answers kInvalidParameter for a null or damaged handle.
#pragma once

#include <cstdint>
#include <optional>

#include "base/allocator.h"
#include "imagelib/core/pixr.h"
#include "iolayer/src/io_types.h"

namespace mrc {

IoResult IO_InitInstance(IoInstance** instance);
// Replaces the guarded allocator, before the first document is opened.
IoResult IO_SetMallocFuncs(IoInstance* instance, const Allocator& allocator);
// Documents and buffers go first: if any is left, the instance ends with kOutOfSequence.
IoResult IO_EndInstance(IoInstance* instance);
// Gives a buffer back ahead of its destructor.
IoResult IO_FreeBuffer(IoInstance* instance, IoBuffer* buffer);

// A stream of no known container is no failure: its type is kNone, and its document null. A file
// that ends before a signature would is of no known container, while a stream that fails other
// than at the file's end fails the call.
IoResult IO_IsMrc(IoInstance* instance, const IoStream& stream, IoFormat* format);
// Recognises the container as IO_IsMrc does, and gives what it found, which is what the document
// is opened as.
IoResult IO_OpenDocumentRead(IoInstance* instance, const IoStream& stream, IoFormat* format,
                             IoDocument** document);
IoResult IO_GetDocInfo(IoDocument* document, IoDocInfo* info);
IoResult IO_CloseDocument(IoDocument* document);
// The reads so far that failed through the stream's fault, and not by passing the file's end.
uint64_t IO_CountStreamFailures(const IoDocument& document);
// Whether data of this size can come of the file without its bytes being named again and again.
bool IO_IsInProportion(const IoDocument& document, uint64_t bytes);

// A negative index means the last page.
IoResult IO_GetPageInfo(IoDocument* document, int32_t index, IoPageInfo* info);
IoResult IO_GetImageInfo(IoPage* page, uint32_t layer, uint32_t index, IoImageInfo* info);
// The layer's images as one: their bounding box in one strip, all their compression classes, and
// the handle of the first.
IoResult IO_GetLayerInfo(IoPage* page, uint32_t layer, IoImageInfo* info);
// For QDCF and for TIFF-FX; each answers kUnsupported for the other container.
IoResult IO_GetMaskInfo(IoImage* image, uint32_t index, IoImageInfo* info);
IoResult IO_GetTfxMaskInfo(IoImage* image, uint32_t index, IoImageInfo* info);
// Of the page's primary image.
IoResult IO_GetStripOfRow(IoPage* page, int32_t row, IoStrip* strip);
IoResult IO_GetImageStats(IoImage* image, IoImageStats* stats);
// The TIFF Compression value, which QDCF does not report. The other tags are in tag_queries.h.
IoResult IO_GetCompressionTag(IoImage* image, std::optional<uint16_t>* tag);

// Decoding. A raster is framed, has the width, depth and channels of the image or layer, and has
// room for the rows. Those are written whole, so they need not be cleared first; after a failure
// they hold nothing of use.
IoResult IO_ImageReadStart(IoImage* image, IoReadOptions options);
// Any run of rows, cut to the image. Whole strips are decoded in place. TIFF-FX serves only what
// one strip cache could: a run goes back only to strips no taller than those read before it (else
// kInternalError), and where strips have heights of their own it begins at a strip's first row or
// in the strip read last (else kOutOfSequence).
IoResult IO_ImageReadStrip(IoImage* image, IoRows rows, PIXR* raster, int32_t rasterRow,
                           int32_t* rowsDone);
IoResult IO_ImageReadFinish(IoImage* image);
// The whole layer that `first` begins, into a raster of the layer's size. Needs no read phase,
// and heeds only kReadIntoZeros.
IoResult IO_ImageReadLayer(IoImage* first, IoReadOptions options, PIXR* raster, int32_t* rowsDone);
// IO_ImageReadStrip, which also gives a palette image's raster a colour map from `state`.
IoResult IO_DecompressStripToPixr(IPWState* state, IoImage* image, IoRows rows, PIXR* raster,
                                  int32_t rasterRow, int32_t* rowsDone);
// Decodes the caller's bytes, as a strip of `image`, into `rows` of the raster.
IoResult IO_Decompress(IoImage* image, const IoCodedStrip& strip, PIXR* raster, IoRows rows,
                       int32_t* rowsDone);

// Stored strips. Reading one needs the read phase, and `rows` must be exactly those of a strip.
// The buffer takes the strip's size, and keeps its block when that is large enough.
IoResult IO_GetCompressedStripSize(IoImage* image, int32_t firstRow, uint32_t* byteCount);
IoResult IO_CompressedReadStrip(IoImage* image, IoRows rows, IoBuffer* strip);

// What JBIG2 strips share. TIFF-FX only.
IoResult IO_GetStripDataRefs(IoImage* image, Bytes strip, IoStripRefs* refs);
IoResult IO_ReadSharedData(IoDocument* document, uint32_t number, IoSharedData* shared);

// `data` must have exactly the annotation's data size.
IoResult IO_GetAnnotationInfo(IoPage* page, uint32_t number, IoAnnotation* annotation);
IoResult IO_GetAnnotationData(IoPage* page, uint32_t number, MutableBytes data);

}  // namespace mrc
