// Selecting a page, the records of its images, and what the host may ask about it.
#include <algorithm>
#include <cstdio>

#include "Mrc/src/reader/decoder.h"
#include "Mrc/src/support/api_log.h"
#include "Mrc/src/support/trace.h"
#include "iolayer/src/reader_layer.h"

namespace mrc {
namespace {

using enum QK_RESULT;

// Room for the longest line that names a SubIFD left out of a page.
constexpr size_t kLeftOutTextBytes = 160;

// Files count layers from 1.
constexpr uint32_t fileLayer(uint32_t layer) { return layer + 1; }

// Every failure but a bad argument reaches the host as kInternalError, running out of memory
// included.
QK_RESULT mapAnnotationResult(IoResult code) {
  if (code == IoResult::kOk) return kOk;
  return code == IoResult::kInvalidParameter ? kBadParam : kInternalError;
}

const char* whyLeftOut(IoResult cause) {
  switch (cause) {
    case IoResult::kUnsupported:
      return "its image is of a depth, sample layout or coding that is not read";
    case IoResult::kReadError: return "it reaches past the end of the file";
    default: return "it is damaged";
  }
}

// The page opens without them, and does not render.
void logLeftOut(ApiContext& context, uint32_t pageIndex, std::span<const IoLeftOut> leftOut) {
  // The log's level is tested first, so that no text is formatted while level 1 is off.
  if (!ApiLog_IsLevelEnabled(kErrorLevel)) return;
  for (const IoLeftOut& image : leftOut) {
    char text[kLeftOutTextBytes];
    std::snprintf(text, sizeof text, "Page %u leaves out the SubIFD at byte %u: %s (code %d)%s",
                  pageIndex, image.ifd, whyLeftOut(image.cause), static_cast<int>(image.cause),
                  kLineEnd);
    context.OnMessage(text);
  }
}

}  // namespace

// Clears the handle as it destroys the image, so a second call does nothing. The record and its
// info stay.
void LayerItemRecord::ReleaseImage() {
  // Fails only for a handle that is not the instance's.
  if (image) static_cast<void>(QD_DestroyImage(instance, std::exchange(image, kNoHandle)));
}

// The old page goes before the new one is read, so a failure from there on leaves no page selected
// rather than the former one. Without a document nothing is touched.
QK_RESULT mrcDecoder::SelectPage(uint32_t pageIndex) {
  MRC_TRY(needDocument());
  forgetPage();

  IoPageInfo info;
  if (failed(IO_GetPageInfo(document_, static_cast<int32_t>(pageIndex), &info))) {
    return kInternalError;
  }
  // Must be set before buildPage, whose record builders read the file through page_.
  page_ = info.page;
  facts_.property = info.property;
  facts_.leftOut = info.leftOut;

  const QK_RESULT result = buildPage(info.layerCounts);
  // Drops the records made before the failure, so that no half-built page can be asked about or
  // rendered.
  if (failed(result)) forgetPage();
  // Logged for a page that failed to build as well. It reads the local info because forgetPage has
  // cleared facts_ by then.
  logLeftOut(*this, pageIndex, info.allLeftOut);
  return result;
}

// Makes the empty slots, fills one for each item, then takes the page's size and resolution from
// the base layer. It cleans up nothing on failure, which is left to SelectPage.
QK_RESULT mrcDecoder::buildPage(std::span<const uint32_t> layerCounts) {
  MRC_TRY(AllocLayerRecords(layerCounts));
  // BuildItemRecord reports success for an item it cannot describe, so a failed read of the stream
  // would pass for a damaged file. Comparing this count after the loop tells the two apart and
  // fails the page.
  const uint64_t streamFailures = IO_CountStreamFailures(*document_);
  for (uint32_t layer = 0; layer < layers_.size(); ++layer) {
    for (uint32_t item = 0; item < GetLayerItemCount(layer); ++item) {
      MRC_TRY(BuildItemRecord(layer, item));
    }
  }
  // What looked broken may be sound.
  if (IO_CountStreamFailures(*document_) != streamFailures) return kInternalError;

  const uint32_t maskItems = GetLayerItemCount(kLayerMask);
  // A mask layer of one item needs no composite, as GetRecordSlot then gives that item for the
  // whole layer.
  if (maskItems > 1) MRC_TRY(BuildCompositeRecord(kLayerMask));

  // Null when the base layer has no items, when its only item is broken, or when it is a
  // background of several items, for which no composite is built.
  const LayerItemRecord* base = GetRecord(GetBaseLayer(), kWholeLayer);
  if (!base) return kInternalError;
  // The page ends at the right and bottom edges of the base image, so the image's position counts
  // as well as its size.
  const Box extent = boxAt(base->info.position, base->info.size);
  facts_.width = saturate<uint32_t>(extent.right());
  facts_.height = saturate<uint32_t>(extent.bottom());
  facts_.resolution = base->info.resolution;
  return kOk;
}

// Appends to layers_, which must be empty so that an index is the layer's number in the file less
// 1. SelectPage sees to that through forgetPage. Slots stay null until BuildItemRecord fills them.
QK_RESULT mrcDecoder::AllocLayerRecords(std::span<const uint32_t> layerCounts) {
  for (const uint32_t count : layerCounts) {
    LayerRecords layer = {Vector<ItemRecords>(allocator())};
    if (!layer.items.resize(count) || !layers_.push(std::move(layer))) return kOutOfMemory;
  }
  return kOk;
}

// The render has to end first, because its task and its attached children work on images whose
// handles the records hold.
void mrcDecoder::FreeLayerRecords() {
  endRender();
  layers_.clear();
}

void mrcDecoder::forgetPage() {
  FreeLayerRecords();
  page_ = nullptr;
  facts_ = {};
}

// Gives an empty slot when memory runs out, which callers must test for.
mrcDecoder::RecordSlot mrcDecoder::makeRecord() const {
  return makeOwned<LayerItemRecord>(allocator(), qdInstance_);
}

// A broken item gets no record, and a broken mask leaves its item without one.
QK_RESULT mrcDecoder::BuildItemRecord(uint32_t layer, uint32_t item) {
  ItemRecords records = {makeRecord()};
  if (!records.image) return kOutOfMemory;
  IoImageInfo& info = records.image->info;
  const IoResult described = IO_GetImageInfo(page_, fileLayer(layer), item, &info);
  // Only a lack of memory stops the page. With another failure the new record is dropped, the slot
  // stays null, and the next item is tried.
  if (failed(described)) return described == IoResult::kOutOfMemory ? kOutOfMemory : kOk;

  // An item with no mask, or with more than one, gets no mask record.
  if (info.maskCount == 1) {
    records.mask = makeRecord();
    if (!records.mask) return kOutOfMemory;
    const IoResult result = IO_GetMaskInfo(info.image, 0, &records.mask->info);
    if (result == IoResult::kOutOfMemory) return kOutOfMemory;
    // A mask counts as bitonal whatever type the file gives it.
    records.mask->info.type = IoImageType::kBitonal;
    if (failed(result)) records.mask.reset();
  }
  noteImageType(info.type);
  layers_[layer].items[item] = std::move(records);
  return kOk;
}

// Makes the one record that stands for a layer of several items. Unlike a broken item, a failure
// here fails the page.
QK_RESULT mrcDecoder::BuildCompositeRecord(uint32_t layer) {
  RecordSlot record = makeRecord();
  if (!record || failed(IO_GetLayerInfo(page_, fileLayer(layer), &record->info))) {
    return kInternalError;
  }
  // A mask layer without a type of its own is taken as bitonal. No such default holds for another
  // layer.
  if (record->info.type == IoImageType::kNone) {
    if (layer != kLayerMask) return kInternalError;
    record->info.type = IoImageType::kBitonal;
  }
  record->composite = true;
  layers_[layer].composite = std::move(record);
  return kOk;
}

// Keeps a set in order of first sight, where kNone marks a free place. With A noted, B passes A,
// takes the first free place and matches it at once. A type that finds the list full is dropped.
void mrcDecoder::noteImageType(IoImageType type) {
  for (IoImageType& noted : facts_.imageTypes) {
    if (noted == IoImageType::kNone) noted = type;
    if (noted == type) return;
  }
}

// Null means that there is no such slot. A slot that exists may still be empty, for a broken item,
// a missing mask or a composite that was not built.
mrcDecoder::RecordSlot* mrcDecoder::GetRecordSlot(uint32_t layer, uint32_t item, bool mask) {
  if (layer >= layers_.size()) return nullptr;
  Vector<ItemRecords>& items = layers_[layer].items;
  // Tested before the range check, since kWholeLayer is a request and not an index. A whole layer
  // has no mask to give.
  if (item == kWholeLayer) {
    if (mask) return nullptr;
    return items.size() == 1 ? &items[0].image : &layers_[layer].composite;
  }
  if (item >= items.size()) return nullptr;
  return mask ? &items[item].mask : &items[item].image;
}

// Gives null both for a place that does not exist and for one without a record, so callers need a
// single test.
LayerItemRecord* mrcDecoder::GetRecord(uint32_t layer, uint32_t item, bool mask) {
  const RecordSlot* slot = GetRecordSlot(layer, item, mask);
  return slot ? slot->get() : nullptr;
}

// A page without a mask is its background, which selecting a page and rendering it both take.
uint32_t mrcDecoder::GetBaseLayer() const {
  return GetLayerItemCount(kLayerMask) > 0 ? kLayerMask : kLayerBackground;
}

// Frees the decoded images but keeps the records, so the page stays selected. The render ends
// first because it uses these images.
void mrcDecoder::ReleaseLayerImages() {
  endRender();
  // A decoded mask belongs to its item's image.
  for (LayerRecords& layer : layers_) {
    for (ItemRecords& item : layer.items) {
      if (item.image) item.image->ReleaseImage();
    }
    if (layer.composite) layer.composite->ReleaseImage();
  }
}

// Height comes before width. All four pointers are required, and nothing is written if one is
// null.
QK_RESULT mrcDecoder::GetPageGeometry(uint32_t* height, uint32_t* width, uint32_t* xres,
                                      uint32_t* yres) const {
  MRC_TRY(needDocument());
  if (!height || !width || !xres || !yres) return kBadParam;
  *height = facts_.height;
  *width = facts_.width;
  *xres = facts_.resolution.x;
  *yres = facts_.resolution.y;
  return kOk;
}

// Counts broken items too, so a record below this count can still be null. A layer the page lacks
// has 0 items, which spares callers a range check.
uint32_t mrcDecoder::GetLayerItemCount(uint32_t layer) const {
  return layer < layers_.size() ? layers_[layer].items.size() : 0;
}

bool mrcDecoder::HasImageType(IoImageType type) const {
  return document_ && std::ranges::count(facts_.imageTypes, type) > 0;
}

QK_RESULT mrcDecoder::GetPageProperty(uint32_t* property) const {
  MRC_TRY(needDocument());
  if (!property) return kBadParam;
  *property = facts_.property;
  return kOk;
}

// The outputs are the kind, the five values and the size of the data, in that order. A null entry
// is one the host does not want.
QK_RESULT mrcDecoder::GetAnnotationInfo(uint32_t index,
                                        const std::array<uint32_t*, 7>& outputs) const {
  MRC_TRY(needDocument());
  IoAnnotation annotation;
  MRC_TRY(mapAnnotationResult(IO_GetAnnotationInfo(page_, index, &annotation)));
  const auto [p1, p2, p3, p4, p5] = annotation.values;
  const uint32_t values[] = {annotation.kind, p1, p2, p3, p4, p5, annotation.dataSize};
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i]) *outputs[i] = values[i];
  }
  return kOk;
}

QK_RESULT mrcDecoder::GetAnnotationData(uint32_t index, uint32_t size, uint8_t* buffer) const {
  MRC_TRY(needDocument());
  // A null buffer is accepted with a size of 0.
  if (!buffer && size > 0) return kBadParam;
  return mapAnnotationResult(IO_GetAnnotationData(page_, index, {buffer, size}));
}

}  // namespace mrc
