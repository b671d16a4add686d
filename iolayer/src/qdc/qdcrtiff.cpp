// From a QDCF file's IFDs to the images and masks of a page.
#include <numeric>

#include "iolayer/src/qdc/model.h"
#include "iolayer/src/tiff/description.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::allocated;
using tiff::Image;
using tiff::ImageKind;
using tiff::keep;
using tiff::Page;
using tiff::TagSet;

// Builds the image and mask records of a page from its IFDs. qdcBuildImage reads an image's tags
// once and goes on by kind: the primary image yields the layer counts, a layer image its mask.
// qdcListImages fills the page's list by way of placeImage, which reads tags to find each image's
// layer and order. Version 2 keeps items and masks under other tags than later versions, so
// several steps branch on it.
constexpr uint32_t kItemLayer = 5;       // Where version 2 has the images that name no layer.
constexpr uint32_t kMaskSubfile = 0x04;  // In NewSubfileType.

constexpr tiff::TagRule kRules[] = {
    {320, tiff::keepColorMap<tiff::ColorMapType::kCheckedAlways>},
    {34731, keep<&TagSet::maskIfd>},
    {34732, keep<&TagSet::imageLayer>},
    {34733, keep<&TagSet::layerCounts>},
};

bool isVersion2(const Image& image) { return qdcDocumentOf(image.page).isVersion2(); }

// 0 means that there is none, which findMask takes as no mask.
uint32_t firstSubIfdOf(const Image& image) {
  return image.tags.subIfds.empty() ? 0 : image.tags.subIfds[0];
}

IoCompressionClass compressionOf(const TagSet& tags) {
  using enum IoCompressionClass;
  // A missing tag counts as 0 and so gives kUnknown, not TIFF's default of 1.
  switch (tags.compression.value_or(0)) {
    case 1: return kRaw;
    case 2:  // Whatever TIFF means by these two.
    case 3:
    case 4: return kT6;
    case 6: return kJpeg;
    case 34667: return kToken;
    case 34668: return kWavelet;
    case 34672: return kLd;
    case 34673: return kTokenVariant;
    default: return kUnknown;
  }
}

IoResult readImageTags(Image& image) {
  // Emptied first because an image can come here twice, from placeImage and from qdcBuildImage,
  // and nothing of the first pass may linger.
  TagSet& tags = image.tags = {};
  tiff::Ifd ifd;
  tiff::TagAccount& account = image.page.account;
  MRC_TRY(account.chargeFor([&] { return ifd.read(image.file, image.ifd); }));
  for (size_t i = 0; i < ifd.size(); ++i) {
    const tiff::Entry entry = ifd[i];
    // The format is older than the field type for IFDs.
    if (entry.unitBytes() == 0 || entry.type == tiff::FieldType::kIfd) continue;
    const tiff::TagValue value = {image.file, entry, tiff::WideUnit::kKeepsLowPart};
    MRC_TRY(account.chargeFor([&] { return storeTag(value, kRules, tags); }));
  }
  image.desc.compression = compressionOf(tags);
  return describe(image, tiff::roundedValue(tags.xResolution), tiff::roundedValue(tags.yResolution),
                  tiff::ColorMapRange::k16Bits, tiff::TileRows::kUnlessRowsPerStrip);
}

// The chain of version 2's further items, whose tags can wait until they are asked for.
IoResult listItems(Page& page, tiff::ImageList& items) {
  const auto add = [&](uint32_t ifd) {
    Owned<Image> item;
    MRC_TRY(createImage(page, ifd, ImageKind::kLayerImage, &item));
    item->desc.layer = kItemLayer;
    // Taken before the push, so the first item gets 0.
    item->desc.order = items.size();
    return items.size() == tiff::kMaxCount ? kCorrupt : allocated(items.push(std::move(item)));
  };
  return walkChain(page.document.file, firstSubIfdOf(page.primary), tiff::BadLink::kFails, add);
}

IoResult countLayers(Page& page) {
  tiff::LayerCounts counts(page.document.file.allocator());
  tiff::ImageList items(page.document.file.allocator());
  uint32_t layer = 0;
  for (const uint32_t count : page.primary.tags.layerCounts) {
    MRC_TRY(tiff::addLayerCount(counts, ++layer, count));
  }
  if (isVersion2(page.primary)) MRC_TRY(listItems(page, items));
  // Version 2 pages get a mask layer in any case, others only when the tag gives no counts.
  if (isVersion2(page.primary) || counts.empty()) {
    MRC_TRY(tiff::addLayerCount(counts, tiff::kMaskLayer, 1));
  }
  MRC_TRY(tiff::addLayerCount(counts, kItemLayer, static_cast<int64_t>(items.size())));
  // Summed in 64 bits, since in 32 bits two counts of 0x80000000 would come to 0 and pass.
  if (std::accumulate(counts.begin(), counts.end(), uint64_t{0}) > tiff::kMaxCount) return kCorrupt;

  // The page changes only after every check has passed, so a failure leaves its old counts and
  // images.
  page.layerCounts = std::move(counts);
  page.images = std::move(items);
  return kOk;
}

// An image with more than one mask is of no use, so its chain is not followed beyond the first.
IoResult findMask(Image& image) {
  // In version 2 the primary image's SubIFDs chain the items, and masks have a tag of their own.
  // Later versions use the first SubIFD for the mask.
  const uint32_t ifd = isVersion2(image) ? image.tags.maskIfd : firstSubIfdOf(image);
  if (ifd == 0) return kOk;
  uint32_t next = 0;
  Owned<Image> mask;
  MRC_TRY(readIfdLink(image.file, ifd, &next));
  MRC_TRY(createImage(image.page, ifd, ImageKind::kMask, &mask));
  MRC_TRY(allocated(image.masks.push(std::move(mask))));
  // 2 stands for two or more, although only the first mask is created.
  image.desc.maskCount = next == 0 ? 1 : 2;
  return kOk;
}

IoResult placeImage(Image& image, const tiff::LayerCounts& counts) {
  MRC_TRY(readImageTags(image));
  tiff::ImageDesc& desc = image.desc;
  if (!isVersion2(image) && (image.tags.subfileType & kMaskSubfile) != 0) {
    desc.kind = ImageKind::kMask;
    return kOk;
  }
  const auto [layer, place] = image.tags.imageLayer;
  if (layer == 0 && !isVersion2(image)) return kCorrupt;
  desc.layer = layer != 0 ? layer : kItemLayer;
  // Places count from 1, so place 3 becomes order 2. An image without a place gets the layer's
  // count: with 4 images counted, places fill orders 0 to 3 and it gets 4.
  desc.order = layer != 0 && place != 0 ? place - 1 : tiff::imageCountOf(counts, desc.layer);
  return kOk;
}

}  // namespace

IoResult qdcBuildImage(Image& image) {
  if (image.built) return kOk;
  MRC_TRY(readImageTags(image));
  if (image.desc.kind == ImageKind::kPrimary) MRC_TRY(countLayers(image.page));
  if (image.desc.kind == ImageKind::kLayerImage) MRC_TRY(findMask(image));
  defaultResolution(image.desc);
  // Set last, so that a build that failed is run again on the next call.
  image.built = true;
  return kOk;
}

IoResult qdcListImages(Page& page) {
  // A list that already has entries is kept, such as the one countLayers made from version 2's
  // items.
  return page.images.empty() ? listImages(page, placeImage) : kOk;
}

}  // namespace mrc
