// Describes a document, and writes it as TIFF-FX or QDCF.
//
//   Document document = documentOf({imageOf(text, Coding::kT6),
//                                   imageOf(photo, Coding::kJpeg).inLayer(kBackground, 100)});
//   document.container = Container::kQdcf3;
//   const ByteString file = document.write();
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "tests/support/picture.h"

namespace mrc::test {

enum class Container { kTiffFx, kQdcf2, kQdcf3 };

// The T.4 codings and JBIG2 are TIFF-FX's; wavelet, token and LD are QDCF's.
enum class Coding { kRaw, kT4, kT4TwoDimensional, kT6, kJpeg, kJbig2, kWavelet, kToken, kLd };

// Layers as files number them. Further items, drawn over the page, go in kItemLayer.
inline constexpr int kBackground = 1;
inline constexpr int kMaskLayer = 2;
inline constexpr int kForeground = 3;
inline constexpr int kItemLayer = 5;

// An IFD entry. A rational takes two values.
struct Tag {
  enum Type : uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kUndefined = 7,
    kSignedLong = 9,
    kSignedRational = 10,
  };

  uint16_t id = 0;
  uint16_t type = kLong;
  std::vector<uint32_t> values;
  std::optional<uint32_t> claimedCount;  // Written in place of the true one.
};

struct Strip {
  ByteString data;
  // Indices into Document::sharedData. The writer puts them in front of a JBIG2 or token strip.
  std::vector<uint32_t> shared;
};

struct Image {
  // Copies with one thing changed, for use in an expression.
  Image inLayer(int number, int dotsPerInch = 300, Point at = {}) const;
  Image withMask(const Image& mask) const;
  Image withTag(const Tag& tag) const;
  Image withoutTag(uint16_t id) const;

  int width = 0;
  int height = 0;
  int depth = 1;
  int channels = 1;
  Coding coding = Coding::kRaw;
  int rowsPerStrip = 0;  // 0 for one strip.
  // Raw colour is given pixel by pixel; for QDCF the writer separates each strip's channels.
  std::vector<Strip> strips;

  int layer = 0;  // 0: kMaskLayer for a bitonal image, else kBackground.
  int xDpi = 300;
  int yDpi = 300;
  Point position;      // In pixels of the page's first image.
  ByteString palette;  // R, G, B for each index; empty for none.
  std::vector<Image> masks;

  // Bitonal images are tagged WhiteIsZero and gray ones BlackIsZero. These replace the writer's
  // own tags of the same id, or join them.
  std::vector<Tag> tags;
  std::vector<uint16_t> omittedTags;
  std::vector<Tag> globalTags;  // Written in a GlobalParametersIFD that the image names.
};

// Codes `picture` in strips. JBIG2 and token strips need shared data; for them see codedImage.
Image imageOf(const Picture& picture, Coding coding = Coding::kRaw, int rowsPerStrip = 0);
// An image with the size, depth and channels of `like`, whose strips are coded already.
Image codedImage(const Picture& like, Coding coding, std::vector<Strip> strips,
                 int rowsPerStrip = 0);

struct Annotation {
  uint16_t kind = 0;
  std::array<uint32_t, 5> values = {};  // The fifth needs Document::wideAnnotations.
  ByteString data;
};

struct Page {
  // The first is the primary image, which QDCF always takes as the mask layer's first. The others
  // are numbered within their layers in the order given.
  std::vector<Image> images;
  std::vector<Annotation> annotations;
};

struct Document {
  ByteString write() const;

  Container container = Container::kTiffFx;
  std::endian order = std::endian::little;
  std::vector<Page> pages;
  std::vector<ByteString> sharedData;  // JBIG2 segments, or token dictionaries.

  int entriesPerBlock = 2;           // In the chained tables of pages, shared data and annotations.
  bool wideAnnotations = true;       // 32-byte entries. QDCF version 2 has none.
  ByteString table;                  // QDCF's document table.
  std::optional<uint32_t> property;  // As stored, which is one more than is reported.
};

// A TIFF-FX document of one page.
Document documentOf(std::vector<Image> images);

}  // namespace mrc::test
