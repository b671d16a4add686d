// The operations of the QDCF back end.
#include "iolayer/src/qdc/qdcread.h"

#include "iolayer/src/qdc/decoding.h"
#include "iolayer/src/tiff/description.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::Image;
using tiff::Page;

bool isValidPair(IoImageType type, IoCompressionClass compression) {
  using enum IoImageType;
  using enum IoCompressionClass;
  if (failed(tiff::checkDecodable(type, compression))) return false;
  if (isToken(compression)) return type == kBitonal || type == kColor8;
  return compression != kWavelet || type != kGray4;
}

IoResult findImage(Page& page, uint32_t layer, uint32_t index, Image** image) {
  const bool counted = !page.layerCounts.empty();
  if (layer == 0 || (counted && index >= tiff::imageCountOf(page.layerCounts, layer))) {
    return kInvalidParameter;
  }
  MRC_TRY(qdcBuildImage(page.primary));
  if (layer != tiff::kMaskLayer || index != 0) MRC_TRY(qdcListImages(page));

  *image = tiff::findImage(page, layer, index);
  const bool exact = *image && (*image)->desc.layer == layer && (*image)->desc.order == index;
  return exact ? qdcBuildImage(**image) : kInternalError;
}

}  // namespace

IoResult QDC_InitInstance(tiff::Instance** instance) {
  MRC_TRY(initInstance(instance));
  (*instance)->counter.quiet = true;
  return kOk;
}

IoResult QDC_IsMrc(tiff::File& file, IoVersion* version) {
  return file.recognise([&] { return qdcReadSignature(file, version); }, kNotQdcf);
}

IoResult QDC_OpenDocumentRead(tiff::Instance& instance, const tiff::File& recognised,
                              IoDocument** document) {
  Owned<QdcDocument> opened = makeOwned<QdcDocument>(instance.allocator, instance, recognised);
  if (!opened) return kOutOfMemory;
  tiff::File& file = opened->file;
  const IoResult signature =
      file.whileLocked([&] { return qdcReadSignature(file, &opened->info.version); });
  if (signature != kNotQdcf) MRC_TRY(signature);
  opened->type = opened->info.version.version > 2 ? IoDocType::kQdcf3 : IoDocType::kQdcf2;
  *document = opened.release();
  return kOk;
}

IoResult QDC_CloseDocument(QdcDocument& document) {
  document.instance.allocator.destroy(&document);
  return kOk;
}

IoResult QDC_GetDocInfo(QdcDocument& document, IoDocInfo* info) {
  *info = {};
  if (!document.infoRead) {
    MRC_TRY(document.file.whileLocked([&] { return qdcReadDirectory(document); }));
  }
  document.infoRead = true;
  *info = document.info;
  return kOk;
}

IoResult QDC_GetPageInfo(QdcDocument& document, int32_t index, IoPageInfo* info) {
  *info = {};
  if (!document.infoRead) return kOutOfSequence;
  if (index < 0) index = document.info.pageCount - 1;
  if (index < 0 || index >= document.info.pageCount) return kInvalidParameter;

  Page* page = nullptr;
  MRC_TRY(getPage(document, index, qdcLocatePage, &page));
  if (!page->built) {
    IoImageInfo primary;
    MRC_TRY(QDC_GetImageInfo(*page, tiff::kMaskLayer, 0, &primary));
    MRC_TRY(qdcReadAnnotationDirectory(*page));
    page->built = true;
  }
  *info = reportPage(*page);
  return kOk;
}

IoResult QDC_GetImageInfo(Page& page, uint32_t layer, uint32_t index, IoImageInfo* info) {
  *info = {};
  Image* image = nullptr;
  MRC_TRY(findImage(page, layer, index, &image));
  const tiff::ImageDesc& desc = image->desc;
  if (image != &page.primary && !liesOnPage(*image)) return kCorrupt;
  if (boxOf(desc.size).empty() || desc.compression == IoCompressionClass::kUnknown ||
      desc.maskCount > 1) {
    return kCorrupt;
  }
  if (!isValidPair(desc.type, desc.compression)) return kUnsupported;
  *info = infoOf(*image);
  return kOk;
}

IoResult QDC_GetLayerInfo(Page& page, uint32_t layer, IoImageInfo* info) {
  constexpr tiff::LayerRules kRules = {QDC_GetImageInfo, kCorrupt, false};
  return getLayerInfo(page, layer, kRules, info);
}

IoResult QDC_GetMaskInfo(Image& image, uint32_t index, IoImageInfo* info) {
  *info = {};
  if (index >= image.desc.maskCount) return kInvalidParameter;
  Image& mask = *image.masks[index];
  MRC_TRY(qdcBuildImage(mask));
  if (mask.desc.type != IoImageType::kBitonal) return kUnsupported;
  if (boxOf(mask.desc.size).empty()) return kCorrupt;
  *info = infoOf(mask);
  return kOk;
}

IoResult QDC_GetImageStats(Image& image, IoImageStats* stats) {
  static constexpr tiff::SharingRules kSharing = {qdcTokParseStripRefs, qdcLocateSharedItem};
  return getImageStats(image, isToken(image.desc.compression) ? &kSharing : nullptr, stats);
}

IoResult QDC_CompressedReadStrip(Image& image, IoRows rows, IoBuffer* strip) {
  if (!image.reading) return kOutOfSequence;
  const bool reachesEnd = int64_t{rows.first} + rows.count == image.desc.size.height;
  if (rows.count != image.desc.rowsPerStrip && !reachesEnd) return kInvalidParameter;
  tiff::Extent extent;
  MRC_TRY(locateStripAt(image, rows.first, &extent));
  return image.file.readImageData(extent, *strip);
}

IoResult QDC_ImageReadStrip(Image& image, IoRows rows, PIXR* raster, int32_t rasterRow,
                            int32_t* rowsDone) {
  return readRows(image, qdcDecodeStrip, rows, raster, rasterRow, rowsDone);
}

IoResult QDC_ImageReadLayer(Image& first, IoReadOptions options, PIXR* raster, int32_t* rowsDone) {
  *rowsDone = 0;
  if (first.desc.layer % 2 == 1) return kInvalidParameter;  // Only mask layers are taken as one.
  IoImageInfo layer;
  MRC_TRY(QDC_GetLayerInfo(first.page, first.desc.layer, &layer));
  if (layer.type != IoImageType::kBitonal) return kUnsupported;
  return qdcReadLayerToPixr(first, layer, options, raster, rowsDone);
}

IoResult QDC_Decompress(Image& image, const IoCodedStrip& strip, PIXR* raster, IoRows rows,
                        int32_t* rowsDone) {
  return decompress(image, qdcDecompressStrip, strip, raster, rows, rowsDone);
}

IoResult QDC_GetAnnotationInfo(Page& page, uint32_t number, IoAnnotation* annotation) {
  return getAnnotationInfo(page, number, qdcFindAnnotation, annotation);
}

IoResult QDC_GetAnnotationData(Page& page, uint32_t number, MutableBytes data) {
  return getAnnotationData(page, static_cast<uint16_t>(number), qdcFindAnnotation, data);
}

}  // namespace mrc
