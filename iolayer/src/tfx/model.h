// The TIFF-FX reader's records, and how they are built from a file (RFC 2301).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "iolayer/src/tiff/layers.h"
#include "iolayer/src/tiff/strips.h"

namespace mrc {

using TfxInstance = tiff::Instance;
using TfxFile = tiff::File;
using TfxPage = tiff::Page;
using TfxImage = tiff::Image;
using TfxImageDesc = tiff::ImageDesc;
using TfxTagSet = tiff::TagSet;

// Bits of NewSubfileType: a reduced-resolution copy and a transparency mask (TIFF 6.0, section 8),
// an MRC layer (RFC 2301).
inline constexpr uint32_t kReducedSubfile = 0x01;
inline constexpr uint32_t kTransparencySubfile = 0x04;
inline constexpr uint32_t kLayeredSubfile = 0x10;

// Bits of T4Options.
inline constexpr uint32_t kT4TwoDimensionalBit = 1;
inline constexpr uint32_t kT4FillBitsBit = 4;

// The rules that a document is held to once TFX_ClassifyPage has looked at it.
enum class ProfileClass : uint8_t {
  kNone = 0,
  kS = 1,
  kF = 2,
  kJ = 3,
  kC = 4,
  kL = 5,
  kM = 6,
  kSharedBilevel = 7,
  kSharedLayered = 8,
  kFAnyDpi = 10,
  kCAnyDpi = 11,
  kMAnyDpi = 12,
  kSharedAnyDpi = 13,
};

// These profiles number their images strictly, and let them do without strips.
constexpr bool isLayered(ProfileClass profile) {
  using enum ProfileClass;
  return profile == kM || profile == kSharedLayered || profile >= kMAnyDpi;
}

// The blocks of the shared-data directory, as far as they have been reached.
struct SharedDirectory {
  struct Block {
    uint64_t entries;  // Their offset.
    uint64_t firstNumber;
    uint64_t endNumber;
  };

  explicit SharedDirectory(const Allocator& allocator) : blocks(allocator), seen(allocator) {}

  std::optional<uint32_t> offset;
  Vector<Block> blocks;
  uint32_t nextBlock = 0;
  tiff::KeySet seen;
};

struct TfxDocument : tiff::Document {
  TfxDocument(TfxInstance& owner, const TfxFile& recognised)
      : Document(owner, recognised), pageIfds(owner.allocator), shared(owner.allocator) {
    type = IoDocType::kTiffFx;
  }

  uint32_t firstIfd = 0;
  Vector<uint32_t> pageIfds;
  bool hasGlobalParameters = false;
  ProfileClass profile = ProfileClass::kNone;
  SharedDirectory shared;
};

inline TfxDocument& tfxDocumentOf(const TfxPage& page) {
  return static_cast<TfxDocument&>(page.document);
}

// The shared-data directory belongs to the document, and serves the pages after the one that names
// it too. Only an image that its page keeps may name it.
inline void tfxKeepSharedDirectory(const TfxImage& image) {
  if (image.tags.sharedDirectory) {
    tfxDocumentOf(image.page).shared.offset = image.tags.sharedDirectory;
  }
}

// Whether an IFD marks its page as MRC, by NewSubfileType or ImageLayer.
inline bool marksLayers(const TfxTagSet& tags) {
  return (tags.subfileType & kLayeredSubfile) != 0 || tags.imageLayer[0] != 0;
}

// An MRC page is marked so in its primary IFD or in an IFD of its SubIFDs. Any other page is one
// image, as plain TIFF readers take it: its SubIFDs are no layers, and its image's position does
// not move it. Known once the page is built.
inline bool isMrcPage(const TfxPage& page) { return page.layered; }

// The file's structure. `globalsLeft` is the number of global IFDs that may still be merged.
inline IoResult tfxReadTiffHeader(TfxFile& file, uint32_t* firstIfd) {
  return file.readHeader(firstIfd);
}
inline constexpr auto& tfxReadIfdLink = tiff::readIfdLink;
IoResult tfxCountPages(TfxDocument& document);
IoResult tfxReadIfd(TfxImage& image, uint32_t offset, int& globalsLeft, uint32_t* next);
IoResult tfxParseTag(TfxImage& image, const tiff::Entry& entry, int& globalsLeft);
IoResult tfxReadTagValue(const TfxFile& file, const tiff::Entry& entry, std::span<uint32_t> values);
// Reads only the tags that mark an MRC layer, NewSubfileType and ImageLayer, of the IFD at
// `offset` and of the GlobalParametersIFDs that it names, and charges no page. A mark that cannot
// be read is passed over. Answers kAborted, with the marks read so far, where a read could pass
// `allowance`, and fails where the IFD's entries or its link cannot be read.
IoResult tfxReadLayerMarks(const TfxFile& file, uint32_t offset, tiff::ReadAllowance& allowance,
                           TfxTagSet& marks, uint32_t* next);
// A warning means that a tag has ended the reading, and the image has no type.
IoResult tfxReadImageTags(TfxImage& image);
IoResult tfxFillImageDesc(TfxImage& image);
// Copies the whole values of `from`, with the bytes of each unit reversed if `swap` is set.
void tfxCopySwapped(Bytes from, uint8_t* to, tiff::FieldType type, bool swap);

// Pages and images.
inline constexpr auto& tfxGetIpwState = tiff::getIpwState;
inline constexpr auto& tfxCreateImage = tiff::createImage;
inline constexpr auto& tfxAddLayerCount = tiff::addLayerCount;
IoResult tfxPageIfdOffset(tiff::Document& document, uint32_t index, uint32_t* offset);
// A primary image is built with all the others of its page, or not at all.
IoResult tfxBuildImage(TfxImage& image);
IoResult tfxBuildSubIfdImages(TfxPage& page);
IoResult tfxBuildMaskImages(TfxImage& image);
// Fits an image to its page and its document's profile. A warning leaves it usable.
IoResult tfxBuildImageInfo(TfxImage& image);
// Warns of an image whose compression is not usual for its type.
IoResult tfxCheckCompression(const TfxImage& image);

// Every record owns what hangs from it.
inline void tfxFreeTagArrays(TfxTagSet& tags) { tags = {}; }
inline void tfxFreeImages(tiff::ImageList& images) { images.clear(); }
inline void tfxFreePages(TfxDocument& document) { document.pages.clear(); }
inline void tfxFreeDocument(TfxDocument& document) {
  tfxFreePages(document);
  document.instance.allocator.destroy(&document);
}

// Stored strips.
inline constexpr auto& tfxStripOfRow = tiff::stripOfRow;
inline constexpr auto& tfxLocateStrip = tiff::locateStrip;
// Most significant bit first, and a JPEG strip with its tables.
IoResult tfxReadCompressedStrip(const TfxImage& image, tiff::Extent extent, IoBuffer& strip);

}  // namespace mrc
