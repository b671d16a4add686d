// The operations of the TIFF-FX back end on documents, pages and images.
#include "iolayer/src/tfx/tfxread.h"

#include "iolayer/src/tfx/decoding.h"
#include "iolayer/src/tfx/side_data.h"
#include "iolayer/src/tiff/description.h"

namespace mrc {
namespace {

using enum IoResult;

// Opens TIFF-FX documents and answers for their pages, images and strips, reading each part when
// it is first needed. TFX_GetDocInfo counts the pages and must succeed in that before
// TFX_GetPageInfo will answer; that in turn builds a page through TFX_GetImageInfo, which finds
// and describes a single image. Results are kept on the document and page records and guarded by
// flags such as infoRead and built. Warnings travel beside the answer: steps go on past them, and
// the caller gets them at the end.
IoResult findImage(TfxPage& page, uint32_t layer, uint32_t index, TfxImage** image) {
  // Before the page's layers are known there is no count to check the index against, so the
  // primary image is built first and its layer replaces 0.
  const bool firstUse = page.layerCounts.empty() && layer == 0;
  if (!firstUse && index >= tiff::imageCountOf(page.layerCounts, layer)) return kInvalidParameter;
  MRC_TRY(tfxBuildImage(page.primary));
  if (firstUse) layer = page.primary.desc.layer;
  // The other images are built only when the search misses and none exist yet, so asking for the
  // primary image alone does not read them.
  if (!tiff::findImage(page, layer, index) && page.images.empty()) {
    MRC_TRY(tfxBuildSubIfdImages(page));
  }

  *image = tiff::findImage(page, layer, index);
  if (!*image) return kInternalError;
  // The search may yield an image with another layer or order. Layered profiles treat that as
  // damage; the others accept it.
  const bool exact = (*image)->desc.layer == layer && (*image)->desc.order == index;
  return exact || !isLayered(tfxDocumentOf(page).profile) ? kOk : kCorrupt;
}

// A page that cannot be read answers when it is selected; the document fails only when no page can
// be read. Lack of memory and a failing stream are no page's fault.
IoResult readFirstReadablePage(TfxDocument& document) {
  const uint64_t streamFailures = document.file.streamFailures();
  IoResult first = kOk;
  for (int32_t index = 0; index < document.info.pageCount; ++index) {
    IoPageInfo page;
    const IoResult result = TFX_GetPageInfo(document, index, &page);
    if (!failed(withoutWarning(result)) || result == kOutOfMemory) return result;
    // Compared with the count taken at the start, so that an earlier failure of the stream is not
    // blamed on this page.
    if (document.file.streamFailures() != streamFailures) return result;
    if (index == 0) first = result;
  }
  // When all pages fail, the first page's result is the answer; with no pages it is kOk.
  return first;
}

// Which pixels of another image show (TIFF 6.0, section 8); no picture of its own.
bool isTransparencyMask(const TfxTagSet& tags) {
  return (tags.subfileType & kTransparencySubfile) != 0 &&
         tags.interpretation() == tiff::Photometric::kTransparencyMask;
}

IoResult buildPage(TfxPage& page) {
  IoImageInfo primary;
  // Once the primary image is built its own layer must be named, because 0 stands for it only
  // while the layer counts are empty.
  const uint32_t layer = page.primary.built ? page.primary.desc.layer : 0;
  const IoResult warning = TFX_GetImageInfo(page, layer, 0, &primary);
  MRC_TRY(withoutWarning(warning));
  MRC_TRY(tfxReadAnnotationHeader(page));
  // Set after everything has succeeded, so a page that failed is tried again at the next call. A
  // page once built does not repeat its warning.
  page.built = true;
  return warning;
}

}  // namespace

IoResult TFX_IsMrc(TfxFile& file, IoVersion* version) {
  *version = {};
  uint32_t firstIfd = 0;
  // The header's offset is dropped here; TFX_OpenDocumentRead reads the header again for the
  // document it creates.
  MRC_TRY(file.recognise([&] { return tfxReadTiffHeader(file, &firstIfd); }, kNotTiff));
  *version = kTfxVersion;
  return kOk;
}

IoResult TFX_OpenDocumentRead(TfxInstance& instance, const TfxFile& recognised,
                              IoDocument** document) {
  Owned<TfxDocument> opened = makeOwned<TfxDocument>(instance.allocator, instance, recognised);
  if (!opened) return kOutOfMemory;
  TfxFile& file = opened->file;
  // A failure here frees the new document, as ownership passes to the caller only at the release
  // below.
  MRC_TRY(file.whileLocked([&] { return tfxReadTiffHeader(file, &opened->firstIfd); }));
  opened->info.version = kTfxVersion;
  *document = opened.release();
  return kOk;
}

IoResult TFX_CloseDocument(TfxDocument& document) {
  tfxFreeDocument(document);
  return kOk;
}

IoResult TFX_GetDocInfo(TfxDocument& document, IoDocInfo* info) {
  *info = {};
  IoResult warning = kOk;
  if (!document.infoRead) {
    MRC_TRY(document.file.whileLocked([&] { return tfxCountPages(document); }));
    // Must be set before the pages are tried, since TFX_GetPageInfo refuses to answer without it.
    document.infoRead = true;
    warning = readFirstReadablePage(document);
    MRC_TRY(withoutWarning(warning));
  }
  *info = document.info;
  return warning;
}

IoResult TFX_GetPageInfo(TfxDocument& document, int32_t index, IoPageInfo* info) {
  *info = {};
  if (!document.infoRead) return kOutOfSequence;
  // A negative index means the last page: with 5 pages, -1 becomes 4. Without pages it stays
  // negative and is refused below.
  if (index < 0) index = document.info.pageCount - 1;
  if (index < 0) return kInvalidParameter;
  // Page 0 of an empty document is a valid question with an empty answer, which TFX_ClassifyPage
  // turns into kNone.
  if (index == 0 && document.info.pageCount == 0) return kOk;

  TfxPage* page = nullptr;
  MRC_TRY(getPage(document, index, tfxPageIfdOffset, &page));
  const IoResult warning = page->built ? kOk : buildPage(*page);
  MRC_TRY(withoutWarning(warning));
  *info = reportPage(*page);
  return warning;
}

IoResult TFX_GetImageInfo(TfxPage& page, uint32_t layer, uint32_t index, IoImageInfo* info) {
  *info = {};
  TfxImage* image = nullptr;
  MRC_TRY(findImage(page, layer, index, &image));
  const IoResult warning = tfxBuildImageInfo(*image);
  MRC_TRY(withoutWarning(warning));
  // The primary image defines the page and so needs no check against it.
  if (image != &page.primary && !liesOnPage(*image)) return kCorrupt;

  *info = infoOf(*image);
  // The information is already filled in, so a caller told of an unusual compression still has it.
  // That result takes precedence over the earlier warning.
  MRC_TRY(tfxCheckCompression(*image));
  return warning;
}

IoResult TFX_GetLayerInfo(TfxPage& page, uint32_t layer, IoImageInfo* info) {
  constexpr tiff::LayerRules kRules = {TFX_GetImageInfo, kUnsupported, true};
  return getLayerInfo(page, layer, kRules, info);
}

IoResult TFX_GetMaskInfo(TfxImage& image, uint32_t index, IoImageInfo* info) {
  *info = {};
  // The masks have to be built before the index can be judged against their number.
  MRC_TRY(tfxBuildMaskImages(image));
  if (index >= image.masks.size()) return kInvalidParameter;
  MRC_TRY(tfxBuildImage(*image.masks[index]));
  *info = infoOf(*image.masks[index]);
  return kOk;
}

IoResult TFX_GetStripOfRow(TfxPage& page, int32_t row, IoStrip* strip) {
  return tfxStripOfRow(page.primary, row, strip);
}

IoResult TFX_GetDocProperty(TfxDocument& document, std::optional<int32_t>* property) {
  property->reset();
  IoDocType pageClass = {};
  if (!document.infoRead) MRC_TRY(TFX_ClassifyPage(document, &pageClass));
  // A document without global parameters, or whose first page is not loaded, has no property; that
  // is kOk with an empty answer.
  if (!document.hasGlobalParameters || document.pages.empty() || !document.pages[0]) return kOk;
  // The stored value counts from one and the reported one from zero: 3 is given as 2.
  if (const auto stored = document.pages[0]->primary.tags.documentProperty) {
    *property = static_cast<int32_t>(*stored - 1);
  }
  return kOk;
}

IoResult TFX_ImageReadStart(TfxImage& image, IoReadOptions options) {
  if (tfxHasSeparatePlanes(image.tags) || isTransparencyMask(image.tags)) return kUnsupported;
  return tiff::startRead(image, options);
}

IoResult TFX_CompressedReadStrip(TfxImage& image, IoRows rows, IoBuffer* strip) {
  if (!image.reading) return kOutOfSequence;
  IoStrip found;
  MRC_TRY(tfxStripOfRow(image, rows.first, &found));
  // The request must cover exactly one strip; rows that start inside it or end early are refused.
  if (found.rows != rows) return kInvalidParameter;
  tiff::Extent extent;
  MRC_TRY(tfxLocateStrip(image, found.index, &extent));
  MRC_TRY(tfxReadCompressedStrip(image, extent, *strip));
  // Reached only when the strip was read, so a failed read is not charged.
  return chargeStrip(image, rows, extent);
}

IoResult TFX_ImageReadStrip(TfxImage& image, IoRows rows, PIXR* raster, int32_t rasterRow,
                            int32_t* rowsDone) {
  return readRows(image, tfxReadStrip, rows, raster, rasterRow, rowsDone,
                  tiff::StripOrder::kThroughCache);
}

IoResult TFX_ImageReadLayer(TfxImage& first, IoReadOptions options, PIXR* raster,
                            int32_t* rowsDone) {
  *rowsDone = 0;
  IoImageInfo layer;
  MRC_TRY(TFX_GetLayerInfo(first.page, first.desc.layer, &layer));
  // Refused before any strip of the layer is read.
  if (layer.type == IoImageType::kPalette8) return kUnsupported;
  return tfxReadLayerToPixr(first, layer, options, raster, rowsDone);
}

IoResult TFX_Decompress(TfxImage& image, const IoCodedStrip& strip, PIXR* raster, IoRows rows,
                        int32_t* rowsDone) {
  return decompress(image, tfxDecompressStrip, strip, raster, rows, rowsDone);
}

}  // namespace mrc
