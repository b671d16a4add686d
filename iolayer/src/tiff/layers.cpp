// The layers of a page.
#include "iolayer/src/tiff/layers.h"

#include <algorithm>
#include <tuple>

#include "iolayer/src/tiff/description.h"

namespace mrc::tiff {
namespace {

using enum IoResult;

// The counts are rebuilt from nothing and compared with page.layerCounts, while images and masks
// gather in local lists. The page takes those lists over only after the last step that can fail.
IoResult collectImages(Page& page, ImagePlacer place) {
  const Allocator& allocator = page.document.file.allocator();
  LayerCounts counts(allocator);
  ImageList images(allocator);
  ImageList masks(allocator);
  // The primary image counts in its layer although page.images does not hold it, so a layer with
  // the primary and two others counts 3.
  MRC_TRY(addLayerCount(counts, page.primary.desc.layer, 1));
  const auto add = [&](uint32_t ifd) {
    Owned<Image> image;
    MRC_TRY(createImage(page, ifd, ImageKind::kLayerImage, &image));
    // `place` sees the counts without this image, so they tell it how many of the layer's images
    // came before. Masks are never added to them.
    MRC_TRY(place(*image, counts));
    if (image->desc.kind == ImageKind::kMask) return allocated(masks.push(std::move(image)));
    MRC_TRY(addLayerCount(counts, image->desc.layer, 1));
    return allocated(images.push(std::move(image)));
  };
  MRC_TRY(walkSubIfds(page, BadLink::kFails, add));
  if (!std::ranges::equal(counts, page.layerCounts)) return kCorrupt;

  // findImage bisects this list, so it has to be sorted before the page gets it.
  sortByLayerAndOrder(images);
  page.images = std::move(images);
  page.primary.masks = std::move(masks);
  return kOk;
}

// One axis of a layer's bounding box: its start in pixels of the page, its length in the layer's.
IoResult widen(int32_t& start, int32_t& length, int32_t otherStart, int32_t otherLength,
               int64_t layerDpi, int64_t pageDpi) {
  const int32_t newStart = std::min(start, otherStart);
  // Each box's end is measured from the new start, and the farther one wins. With start 100,
  // length 50, other start 40, other length 60, 300 dpi in the layer and 600 on the page, the new
  // start is 40 and the length max(60 * 300 / 600 + 50, 60) = 80.
  const int64_t newLength = std::max((start - newStart) * layerDpi / pageDpi + length,
                                     (otherStart - newStart) * layerDpi / pageDpi + otherLength);
  if (newLength > INT32_MAX) return kCorrupt;
  start = newStart;
  length = static_cast<int32_t>(newLength);
  return kOk;
}

// Type and palette must agree, but compressions may differ: their classes are united, and
// drawImages later checks that union against the classes it can draw.
IoResult join(IoImageInfo& layer, const IoImageInfo& image, IoDpi pageDpi) {
  if (image.type != layer.type) return kUnsupported;
  if (image.palette != layer.palette) return kInvalidParameter;
  layer.compression = layer.compression | image.compression;
  MRC_TRY(widen(layer.position.x, layer.size.width, image.position.x, image.size.width,
                layer.resolution.x, pageDpi.x));
  return widen(layer.position.y, layer.size.height, image.position.y, image.size.height,
               layer.resolution.y, pageDpi.y);
}

}  // namespace

IoResult addLayerCount(LayerCounts& counts, uint32_t layer, int64_t delta) {
  if (delta == 0) return kOk;
  // Bounding delta here also keeps the 64-bit sum below from overflowing.
  if (layer == 0 || layer > kMaxCount || delta > kMaxCount) return kCorrupt;
  // A layer past the end has no images to take away, so only a positive delta may lengthen the
  // list.
  if (layer > counts.size()) MRC_TRY(delta < 0 ? kInternalError : allocated(counts.resize(layer)));
  const int64_t count = counts[layer - 1] + delta;
  if (count < 0 || count > kMaxCount) return kCorrupt;
  counts[layer - 1] = static_cast<uint32_t>(count);
  // With counts {2, 1}, taking one image from layer 2 leaves {2}. A layer emptied before the last
  // one stays as a 0, since later layers are found by their index.
  if (count == 0 && layer == counts.size()) counts.truncate(layer - 1);
  return kOk;
}

uint32_t imageCountOf(const LayerCounts& counts, uint32_t layer) {
  return layer >= 1 && layer <= counts.size() ? counts[layer - 1] : 0;
}

void sortByLayerAndOrder(ImageList& images) {
  // The IFD offset settles ties, so images of equal layer and order come out the same way each
  // time, though this sort is not stable.
  std::ranges::sort(images, {}, [](const Owned<Image>& image) {
    return std::tuple(image->desc.layer, image->desc.order, image->ifd);
  });
}

IoResult listImages(Page& page, ImagePlacer place) {
  // A failure is kept and answered again without reading, until reportPage clears it. Success is
  // not remembered here: a further call collects the images anew.
  if (!failed(page.listingFailure)) page.listingFailure = collectImages(page, place);
  return page.listingFailure;
}

Image* findImage(Page& page, uint32_t layer, uint32_t order) {
  if (layer == page.primary.desc.layer && order == 0) return &page.primary;
  // Needs page.images sorted by layer and order. With (1, 0), (3, 0) and (3, 2) listed, asking for
  // (3, 1) gives (3, 2), so a caller that needs an exact match must compare the result.
  const Owned<Image>* found = std::ranges::partition_point(page.images, [&](const auto& image) {
    return std::tuple(image->desc.layer, image->desc.order) < std::tuple(layer, uint64_t{order});
  });
  return found == page.images.end() ? nullptr : found->get();
}

bool liesOnPage(const Image& image) {
  const ImageDesc& page = image.page.primary.desc;
  const ImageDesc& own = image.desc;
  const auto fits = [](int64_t start, int64_t length, int64_t dpi, int64_t pageDpi, int64_t limit) {
    // The last pixel is length - 1 steps from the first, scaled to the page. Start 500, length
    // 600, 300 dpi on a 600 dpi page: 500 + 599 * 600 / 300 = 1698, which needs a page of at least
    // 1699 pixels.
    return length > 0 && start + (length - 1) * pageDpi / dpi < limit;
  };
  return fits(own.position.x, own.size.width, own.resolution.x, page.resolution.x,
              page.size.width) &&
         fits(own.position.y, own.size.height, own.resolution.y, page.resolution.y,
              page.size.height);
}

IoResult getLayerInfo(Page& page, uint32_t layer, const LayerRules& rules, IoImageInfo* info) {
  *info = {};
  if (!page.built) return kOutOfSequence;
  const uint32_t count = imageCountOf(page.layerCounts, layer);
  if (count == 0) return kInvalidParameter;

  IoImageInfo whole;
  MRC_TRY(withoutWarning(rules.getImageInfo(page, layer, 0, &whole)));
  // Where distances are not scaled, the layer's own resolution stands in for the page's, and the
  // factor in widen becomes 1.
  const IoDpi pageDpi = rules.scalesDistances ? page.primary.desc.resolution : whole.resolution;
  for (uint32_t index = 1; index < count; ++index) {
    IoImageInfo image;
    MRC_TRY(withoutWarning(rules.getImageInfo(page, layer, index, &image)));
    // widen adds up lengths in a single resolution, so images of different ones cannot be joined.
    if (image.resolution != whole.resolution) return rules.mixedResolutions;
    MRC_TRY(join(whole, image, pageDpi));
  }
  // The joined layer is presented as one unpadded strip without masks, even if it has just one
  // image.
  whole.storedWidth = whole.size.width;
  whole.rowsPerStrip = whole.size.height;
  whole.maskCount = 0;
  *info = whole;
  return kOk;
}

}  // namespace mrc::tiff
