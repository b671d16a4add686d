// The records in which both back ends hold a document: instance, document, page and image.
#pragma once

#include <cstdint>
#include <optional>

#include "imagelib/codecs/ccitt/mmr_decoder.h"
#include "imagelib/codecs/ld/ld_decoder.h"
#include "imagelib/core/pixr.h"
#include "iolayer/src/guard.h"
#include "iolayer/src/handles.h"
#include "iolayer/src/tiff/block_table.h"
#include "iolayer/src/tiff/tag_account.h"
#include "iolayer/src/tiff/tags.h"

namespace mrc::tiff {

inline constexpr uint32_t kBackgroundLayer = 1;
inline constexpr uint32_t kMaskLayer = 2;
inline constexpr uint32_t kForegroundLayer = 3;

// The most pages of a document, and the most layers and images of a page.
inline constexpr uint32_t kMaxCount = UINT16_MAX;

// The image library and its codecs number their failures as the readers do.
constexpr IoResult fromLibrary(IpwResult result) { return static_cast<IoResult>(result); }

struct Instance {
  GuardCounter counter;
  Allocator allocator = guardedAllocator(&counter);
  OwnedState state;  // Made on first use.
};

constexpr bool isComplete(const Allocator& allocator) {
  return allocator.alloc && allocator.calloc && allocator.realloc && allocator.free;
}

IoResult initInstance(Instance** instance);
IoResult setMallocFuncs(Instance& instance, const Allocator& allocator);
IoResult endInstance(Instance* instance);
IoResult getIpwState(Instance& instance, IPWState** state);

struct Document;
struct Page;
struct Image;

using ImageList = Vector<Owned<Image>>;
using LayerCounts = Vector<uint32_t>;  // The first is that of layer 1.

enum class ImageKind { kPrimary, kLayerImage, kMask };

// What an image's tags come to.
struct ImageDesc {
  ImageKind kind = ImageKind::kLayerImage;
  uint32_t layer = 0;
  uint64_t order = 0;  // Within the layer, from 0.
  Point position;
  IoDpi resolution;
  Size size;  // Narrower than stored in a padded tile, or once the page has cropped it.
  int32_t storedWidth = 0;
  int32_t rowsPerStrip = 0;
  IoCompressionClass compression = IoCompressionClass::kUnknown;
  IoImageType type = IoImageType::kNone;
  uint32_t maskCount = 0;
  Photometric photometric = {};  // As a TIFF-FX profile takes it.
};

// A strip decoded aside, because only a part of it was asked for.
struct StripCache {
  OwnedPixr raster;
  IoRows rows;
};

// The strips that a read phase has delivered, as one cache that all of them had passed through
// would know them: the last, and the height that the cache's raster would have grown to.
struct StripTrail {
  bool holds(int32_t row) const { return row >= last.first && row - last.first < last.count; }

  IoRows last;
  int32_t tallest = 0;
};

// What decoding an image keeps from strip to strip.
struct Workspace {
  IPWState* state = nullptr;
  IoBuffer strip;
  StripCache cache;
  StripTrail trail;
  MMRState mmr;
  LDDecState ld;
};

// One IFD.
struct Image : IoImage {
  Image(Page& owner, uint32_t offset, ImageKind kind);

  Page& page;
  const File& file;
  uint32_t ifd;
  bool built = false;  // Tags and description are complete.
  TagSet tags;
  ImageDesc desc;
  Buffer<int32_t> stripStarts;  // When strips have heights of their own.
  ImageList masks;

  bool reading = false;
  IoReadOptions options = 0;
  uint64_t surplusBytes = 0;  // By which the strips of this read phase have exceeded their pixels.
  Owned<Workspace> work;

  // For IoImageStats.
  Buffer<uint32_t> sharedNumbers;
  Buffer<uint32_t> sharedSizes;
};

struct Page : IoPage {
  Page(Document& owner, uint32_t primaryIfd);

  Document& document;
  TagAccount account;
  bool built = false;  // From then on layerCounts stays as it is.
  LayerCounts layerCounts;
  Image primary;
  ImageList images;      // The others, by layer and order.
  bool layered = false;  // In TIFF-FX, a page that is not in layers is one image.
  // The SubIFDs that could not be one of them, in the file's order: at most kMaxCount.
  Vector<IoLeftOut> leftOut;
  // Why they could not be listed, so that asking for each of them does not try again.
  IoResult listingFailure = IoResult::kOk;

  uint16_t annotationCount = 0;
  BlockTable annotations;
};

struct Document : IoDocument {
  // The document's file reads on from what recognising its container learnt.
  Document(Instance& owner, const File& recognised);

  Instance& instance;
  File file;
  bool infoRead = false;
  IoDocInfo info;
  bool allowsMissingStrips = false;
  uint64_t tagBytes = 0;      // The total of its pages' accounts.
  Vector<Owned<Page>> pages;  // By index; null until asked for.
};

// Finds the page, or makes it from the IFD offset that `locate` gives.
IoResult getPage(Document& document, uint32_t index,
                 IoResult (*locate)(Document& document, uint32_t index, uint32_t* ifd),
                 Page** page);
// Whoever asks for a page anew gets a fresh attempt at listing its images.
IoPageInfo reportPage(Page& page);

IoResult createImage(Page& page, uint32_t ifd, ImageKind kind, Owned<Image>* image);

}  // namespace mrc::tiff
