// Building the images of a TIFF-FX page, and reading their stored strips.
#include <algorithm>

#include "base/scope_guard.h"
#include "iolayer/src/tfx/conversion.h"
#include "iolayer/src/tfx/jpeg_tables.h"
#include "iolayer/src/tfx/model.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::allocated;
using tiff::BadLink;
using tiff::ImageKind;

constexpr uint16_t kLeastSignificantBitFirst = 2;
// An MRC page that is not marked in its primary IFD is marked in its first few SubIFDs. Looking
// further would only cost.
constexpr uint64_t kMostBytesLookedAt = 1 << 20;

IoResult readAndCheck(TfxImage& image) {
  MRC_TRY(withoutWarning(tfxReadImageTags(image)));
  TfxImageDesc& desc = image.desc;
  if (desc.kind == ImageKind::kPrimary) {
    if (desc.type == IoImageType::kBitonal && desc.layer % 2 == 1) desc.layer = tiff::kMaskLayer;
    if (desc.layer > tiff::kForegroundLayer) return kCorrupt;
    desc.order = 0;
  }
  if (desc.type == IoImageType::kNone) return kUnsupported;
  // The even layers are masks.
  const bool fitsLayer = desc.layer % 2 == 1 || desc.type == IoImageType::kBitonal;
  return fitsLayer && desc.layer <= tiff::kMaxCount ? kOk : kCorrupt;
}

// Hands out places within layers. An image whose place is taken goes after all that are.
class Places {
 public:
  explicit Places(const Allocator& allocator) : taken_(allocator), highest_(allocator) {}

  IoResult claim(TfxImageDesc& desc) {
    if (desc.layer >= highest_.size()) MRC_TRY(allocated(highest_.resize(desc.layer + 1)));
    uint64_t& highest = highest_[desc.layer];
    if (taken_.contains(keyOf(desc))) desc.order = highest + 1;
    highest = std::max(highest, desc.order);
    return taken_.add(keyOf(desc));
  }

 private:
  static uint64_t keyOf(const TfxImageDesc& desc) {
    return desc.order * (tiff::kMaxCount + 1) + desc.layer;
  }

  tiff::KeySet taken_;
  Vector<uint64_t> highest_;  // By layer.
};

// A reduced-resolution copy of the page is no layer, unless the marks of an MRC layer say it is.
bool isPreview(const TfxTagSet& tags) {
  const uint32_t kind = tags.subfileType & (kReducedSubfile | kLayeredSubfile);
  return kind == kReducedSubfile && tags.imageLayer[0] == 0;
}

// A page that renders without a layer it names must not pass for whole, so each that is left out
// is noted.
IoResult noteLeftOut(TfxPage& page, uint32_t ifd, IoResult cause) {
  return allocated(page.leftOut.push({ifd, cause}));
}

// Whether an IFD of the primary's SubIFD chains marks the page as MRC, as listing their images
// would find. Each IFD is looked at once: one that cannot be read ends its chain, as in the
// listing, and the look goes on with the next. It stops, with no mark found, after kMaxCount IFDs,
// where a read could take it past kMostBytesLookedAt, and when the stream fails. Nothing that it
// reads is kept, or charged to the page. Lack of memory is not a SubIFD's fault.
IoResult lookForMarks(const TfxPage& page, bool& marked) {
  const TfxFile& file = page.document.file;
  const uint64_t streamFailures = file.streamFailures();
  tiff::ReadAllowance allowance(file, kMostBytesLookedAt);
  tiff::KeySet seen(file.allocator());
  uint32_t looked = 0;
  for (const uint32_t first : page.primary.tags.subIfds) {
    for (uint32_t ifd = first; ifd != 0 && !seen.contains(ifd);) {
      if (++looked > tiff::kMaxCount) return kOk;
      MRC_TRY(seen.add(ifd));
      TfxTagSet marks;
      const IoResult read = tfxReadLayerMarks(file, ifd, allowance, marks, &ifd);
      marked = marksLayers(marks);
      if (read == kOutOfMemory) return read;
      if (marked || read == kAborted || file.streamFailures() != streamFailures) return kOk;
      if (failed(read)) break;
    }
  }
  return kOk;
}

// Lists the images of the primary's SubIFDs. A SubIFD that is broken is left out, and a preview
// passed over. Lack of memory is not a SubIFD's fault.
IoResult listSubIfdImages(TfxPage& page) {
  Places places(page.document.file.allocator());
  const auto add = [&](uint32_t ifd) {
    Owned<TfxImage> image;
    MRC_TRY(tfxCreateImage(page, ifd, ImageKind::kLayerImage, &image));
    const IoResult built = tfxBuildImage(*image);
    if (built == kOutOfMemory) return built;
    if (isPreview(image->tags)) return kOk;
    if (failed(built)) return noteLeftOut(page, ifd, built);
    MRC_TRY(places.claim(image->desc));
    return allocated(page.images.push(std::move(image)));
  };
  return walkSubIfds(page, BadLink::kEndsChain, add);
}

// A page that nothing marks as MRC is its primary image, unmoved, and whatever its SubIFDs hold
// and however broken they are is no part of it.
IoResult buildLayerImages(TfxPage& page) {
  MRC_TRY(tfxAddLayerCount(page.layerCounts, page.primary.desc.layer, 1));
  const TfxFile& file = page.document.file;
  const uint64_t streamFailures = file.streamFailures();
  bool marked = marksLayers(page.primary.tags);
  const IoResult looked = marked ? kOk : lookForMarks(page, marked);
  const IoResult listed = failed(looked) || !marked ? looked : listSubIfdImages(page);
  // A failing stream is not a SubIFD's fault either.
  if (file.streamFailures() != streamFailures) return kReadError;
  if (listed == kOutOfMemory) return listed;
  if (page.account.isOverdrawn()) return kCorrupt;
  MRC_TRY(listed);
  page.layered = marked;
  if (!page.layered) {
    page.primary.desc.position = {};
    return kOk;
  }
  // Of the images that name a shared-data directory, the last in the file's order does.
  const TfxImage* naming = nullptr;
  for (const Owned<TfxImage>& image : page.images) {
    if (image->tags.sharedDirectory) naming = image.get();
  }

  tiff::sortByLayerAndOrder(page.images);
  for (Owned<TfxImage>& image : page.images) {
    image->desc.order = tiff::imageCountOf(page.layerCounts, image->desc.layer);
    MRC_TRY(tfxAddLayerCount(page.layerCounts, image->desc.layer, 1));
  }
  if (naming) tfxKeepSharedDirectory(*naming);
  return kOk;
}

}  // namespace

IoResult tfxPageIfdOffset(tiff::Document& document, uint32_t index, uint32_t* offset) {
  const Vector<uint32_t>& ifds = static_cast<TfxDocument&>(document).pageIfds;
  if (index >= ifds.size()) return kInternalError;
  *offset = ifds[index];
  return *offset < tiff::kHeaderBytes ? kCorrupt : kOk;
}

IoResult tfxBuildImage(TfxImage& image) {
  if (image.built) return kOk;
  MRC_TRY(readAndCheck(image));
  if (image.desc.kind == ImageKind::kPrimary) {
    ScopeGuard undo([&] {
      tfxFreeImages(image.page.images);
      image.page.layerCounts.clear();
      image.page.layered = false;
      image.page.leftOut.clear();
    });
    MRC_TRY(buildLayerImages(image.page));
    undo.dismiss();
  }
  image.built = true;
  return kOk;
}

IoResult tfxBuildSubIfdImages(TfxPage& page) {
  return listImages(page, [](TfxImage& image, const tiff::LayerCounts&) {
    MRC_TRY(tfxBuildImage(image));
    image.desc.layer = image.tags.imageLayer[0];
    image.desc.order = image.tags.imageLayer[1] - 1;
    return image.desc.layer == 0 ? kCorrupt : kOk;
  });
}

IoResult tfxBuildMaskImages(TfxImage& image) {
  if (image.desc.maskCount == 0 || !image.masks.empty()) return kOk;
  tiff::ImageList masks(image.file.allocator());
  const auto add = [&](uint32_t ifd) {
    Owned<TfxImage> mask;
    MRC_TRY(tfxCreateImage(image.page, ifd, ImageKind::kMask, &mask));
    MRC_TRY(tfxReadImageTags(*mask));
    return masks.size() == tiff::kMaxCount ? kCorrupt : allocated(masks.push(std::move(mask)));
  };
  MRC_TRY(walkChain(image.file, image.tags.maskIfd, BadLink::kFails, add));
  for (const Owned<TfxImage>& mask : masks) tfxKeepSharedDirectory(*mask);
  image.desc.maskCount = static_cast<uint32_t>(masks.size());
  image.masks = std::move(masks);
  return kOk;
}

// FillOrder concerns the bit-oriented codings; JPEG is a stream of bytes, which keep their order.
IoResult tfxReadCompressedStrip(const TfxImage& image, tiff::Extent extent, IoBuffer& strip) {
  const bool jpeg = image.desc.compression == IoCompressionClass::kJpeg;
  const Bytes tables = jpeg && extent.size != 0 ? image.tags.jpegTables.span() : Bytes();
  MRC_TRY(image.file.readImageData(extent, strip, tables.size()));
  if (image.tags.fillOrder == kLeastSignificantBitFirst && !jpeg) {
    tfxReverseBitOrder(strip.span().subspan(tables.size()));
  }
  return tables.empty() ? kOk : insertJpegTables(tables, strip.span());
}

}  // namespace mrc
