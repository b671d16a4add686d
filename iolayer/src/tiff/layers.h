// The layers of a page: counting, listing and finding their images, and taking them as one.
#pragma once

#include <cstdint>

#include "iolayer/src/tiff/model.h"

namespace mrc::tiff {

// A last layer that becomes empty goes.
IoResult addLayerCount(LayerCounts& counts, uint32_t layer, int64_t delta);
// 0 for a layer that is not there.
uint32_t imageCountOf(const LayerCounts& counts, uint32_t layer);

// Calls visit(offset) for each IFD of each chain that the primary image's SubIFDs name.
template <typename Visit>
IoResult walkSubIfds(const Page& page, BadLink badLink, Visit visit) {
  uint32_t visited = 0;
  for (const uint32_t first : page.primary.tags.subIfds) {
    MRC_TRY(walkChain(page.document.file, first, badLink, [&](uint32_t ifd) {
      return ++visited > kMaxCount ? IoResult::kCorrupt : visit(ifd);
    }));
  }
  return IoResult::kOk;
}

void sortByLayerAndOrder(ImageList& images);

// Reads a SubIFD's image and settles its kind, layer and order, given the images counted so far.
using ImagePlacer = IoResult (*)(Image& image, const LayerCounts& counts);

// Lists the images of a page whose counts are known already. Unless they bear those counts out,
// the answer is kCorrupt. A failure leaves the page as it was.
IoResult listImages(Page& page, ImagePlacer place);

// The primary image if it is the one named, else the first listed one that is not before it, else
// null.
Image* findImage(Page& page, uint32_t layer, uint32_t order);

// Whether a layer image's last column and row fall on the primary image. No resolution is 0.
bool liesOnPage(const Image& image);

// Where the containers part ways in taking a layer as one image.
struct LayerRules {
  IoResult (*getImageInfo)(Page& page, uint32_t layer, uint32_t index, IoImageInfo* info);
  IoResult mixedResolutions;
  bool scalesDistances;  // Between images, from the page's resolution to the layer's.
};

IoResult getLayerInfo(Page& page, uint32_t layer, const LayerRules& rules, IoImageInfo* info);

}  // namespace mrc::tiff
