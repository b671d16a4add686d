// Coding pictures as images, and writing documents.
#include "tests/support/document.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>

#include "tests/support/ccitt_encoder.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/ld_encoder.h"
#include "tests/support/wavelet_encoder.h"

namespace mrc::test {
namespace {

using Tags = std::map<uint16_t, Tag>;

// Values of tag 254, NewSubfileType, for a page's layer images and for masks.
constexpr uint32_t kLayeredSubfile = 0x10;
constexpr uint32_t kMaskSubfile = 0x04;

template <typename Container>
uint32_t sizeOf(const Container& container) {
  return static_cast<uint32_t>(container.size());
}

int layerOf(const Image& image) {
  if (image.layer != 0) return image.layer;
  return image.depth == 1 ? kMaskLayer : kBackground;
}

// The size of one element of Tag::values. A rational holds two of them, so it counts as 4 here and
// not 8.
int unitBytesOf(uint16_t type) {
  if (type == Tag::kShort) return 2;
  return type == Tag::kByte || type == Tag::kAscii || type == Tag::kUndefined ? 1 : 4;
}

// Replaces an entry of the same id. The map keeps ids ascending, as TIFF requires within an IFD.
void set(Tags& tags, uint16_t id, uint16_t type, std::vector<uint32_t> values) {
  tags[id] = {id, type, std::move(values)};
}

// Turns RGBRGB into RRGGBB; the length must be a multiple of 3.
ByteString separateChannels(const ByteString& pixels) {
  ByteString planes;
  for (size_t channel = 0; channel < 3; ++channel) {
    for (size_t i = channel; i < pixels.size(); i += 3) planes.push_back(pixels[i]);
  }
  return planes;
}

std::vector<uint32_t> colorMapOf(const Image& image) {
  ByteString colors = image.palette;
  // Fills up with black to 3 * 2^depth bytes, so 48 for a depth of 4, because a TIFF colour map
  // has an entry for every possible index.
  colors.resize(size_t{3} << image.depth);
  std::vector<uint32_t> map;
  // Widens 8 bits to 16 by repeating the byte: 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
  for (const uint8_t value : separateChannels(colors)) map.push_back(value * 0x101);
  return map;
}

// Whatever a structure points to is written before it; only links are filled in afterwards.
class Writer {
 public:
  explicit Writer(const Document& document) : document_(document) {}

  // Puts the TIFF header and then the container's own structures. Everything is appended to
  // bytes_, and patch fills in links once their targets have an offset. The buffer is moved out at
  // the end, so a Writer serves for one call.
  ByteString write() {
    put(document_.order == std::endian::big ? 0x4D4D : 0x4949, 2);
    put(42, 2);
    const uint32_t firstIfd = putLink();
    if (isQdcf()) {
      writeQdcf(firstIfd);
    } else {
      writeTiffFx(firstIfd);
    }
    return std::move(bytes_);
  }

 private:
  bool isQdcf() const { return document_.container != Container::kTiffFx; }
  bool isVersion2() const { return document_.container == Container::kQdcf2; }
  uint32_t here() const { return sizeOf(bytes_); }

  void patch(uint32_t at, uint32_t value, int size = 4) {
    // Goes from the least significant byte up. For 0x1234 in 2 bytes, 0x34 lands at index 0 in
    // little-endian order and at index 1 in big-endian order.
    for (int i = 0; i < size; ++i) {
      bytes_[at + (document_.order == std::endian::big ? size - 1 - i : i)] = value >> 8 * i;
    }
  }
  void put(uint32_t value, int size) {
    bytes_.resize(bytes_.size() + size);
    patch(here() - size, value, size);
  }
  void put(const ByteString& data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  // Reserves a link and gives its own offset, for a later patch. Left alone it stays 0, which ends
  // a chain.
  uint32_t putLink() {
    put(0, 4);
    return here() - 4;
  }
  void putValues(const Tag& tag) {
    for (const uint32_t value : tag.values) put(value, unitBytesOf(tag.type));
  }

  // The IFD ends with its link, which is left 0.
  uint32_t putIfd(const Tags& tags) {
    std::map<uint16_t, uint32_t> offsets;
    for (const auto& [id, tag] : tags) {
      // Up to 4 bytes fit in the entry itself: two shorts stay, while three take 6 bytes and go in
      // front of the IFD.
      if (tag.values.size() * unitBytesOf(tag.type) <= 4) continue;
      offsets[id] = here();
      putValues(tag);
    }
    const uint32_t ifd = here();
    put(sizeOf(tags), 2);
    for (const auto& [id, tag] : tags) {
      const bool rational = tag.type == Tag::kRational || tag.type == Tag::kSignedRational;
      put(id, 2);
      put(tag.type, 2);
      // TIFF counts a rational as one value, so {300, 1} is written with a count of 1.
      put(tag.claimedCount.value_or(sizeOf(tag.values) / (rational ? 2 : 1)), 4);
      const uint32_t end = here() + 4;
      // A Tag made from the offset alone has the default type kLong, so the offset takes 4 bytes
      // whatever the entry's own type is.
      putValues(offsets.contains(id) ? Tag{.values = {offsets[id]}} : tag);
      // Fills the field up to 4 bytes with zeros. A single short stands in the first two, in
      // either byte order.
      bytes_.resize(end);
    }
    putLink();
    return ifd;
  }

  // Links what putItem(i) writes, each an IFD, and gives the first.
  template <typename Function>
  uint32_t putChain(size_t count, Function putItem) {
    // Stays 0 when there are no items, which callers take to mean that no tag is needed.
    uint32_t first = 0;
    uint32_t link = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t ifd = putItem(i);
      if (i == 0) first = ifd;
      if (i != 0) patch(link, ifd);
      // Relies on putItem ending with its IFD, whose last 4 bytes are the link. Whatever belongs
      // to the item must therefore be written before that IFD.
      link = here() - 4;
    }
    return first;
  }

  // A chain of blocks, each begun by putHead(block) and filled by putEntry(index).
  template <typename Head, typename Entry>
  void putBlocks(uint32_t link, uint32_t entries, Head putHead, Entry putEntry) {
    // Must be above 0, since the loop below advances by it and putTable divides by it.
    const uint32_t perBlock = document_.entriesPerBlock;
    for (uint32_t first = 0; first < entries; first += perBlock) {
      // Each block is linked from the one before, the first from the caller's link. With no
      // entries that link stays 0, and so does the last block's.
      patch(link, here());
      putHead(first / perBlock);
      // The index runs on through all blocks: 3 entries at 2 per block are 0 and 1, then 2.
      for (uint32_t i = first; i < std::min(first + perBlock, entries); ++i) putEntry(i);
      link = putLink();
    }
  }

  // Numbered blocks of equal size, after a header that ends with `extraFields` and their link.
  template <typename Entry>
  uint32_t putTable(uint32_t count, const std::vector<uint32_t>& extraFields, int entryBytes,
                    Entry putEntry) {
    const uint32_t header = here();
    const uint32_t perBlock = document_.entriesPerBlock;
    // The true count, without the padding that fills the last block.
    put(count, 2);
    put(perBlock, 2);
    for (const uint32_t field : extraFields) put(field, 2);
    const auto putOrPad = [&](uint32_t i) {
      return i < count ? putEntry(i) : put(ByteString(entryBytes));
    };
    // Rounds up to whole blocks: 3 entries at 2 per block become 4, the last being `entryBytes`
    // zeros. putEntry has to write exactly `entryBytes` too, or the blocks would differ in size.
    // Block numbers start at 1.
    putBlocks(
        putLink(), (count + perBlock - 1) / perBlock * perBlock,
        [&](uint32_t block) { put(block + 1, 2); }, putOrPad);
    return header;
  }

  void putStrip(const Image& image, const Strip& strip) {
    if (image.coding == Coding::kJbig2 || image.coding == Coding::kToken) {
      put(0, 1);
      // QDCF has the data size in front of the list of shared items, TIFF-FX behind it.
      if (isQdcf()) put(sizeOf(strip.data), 4);
      put(sizeOf(strip.shared), 2);
      for (const uint32_t number : strip.shared) put(number, 4);
      if (!isQdcf()) put(sizeOf(strip.data), 4);
    }
    // Works strip by strip, so each strip holds its own three planes.
    const bool planar = isQdcf() && image.coding == Coding::kRaw && image.channels == 3;
    put(planar ? separateChannels(strip.data) : strip.data);
  }

  void putStrips(const Image& image, Tags& tags) {
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> sizes;
    for (const Strip& strip : image.strips) {
      offsets.push_back(here());
      putStrip(image, strip);
      // Measured from the output, so that it includes the header putStrip may have added.
      sizes.push_back(here() - offsets.back());
    }
    set(tags, 273, Tag::kLong, offsets);
    set(tags, 278, Tag::kLong, {uint32_t(image.rowsPerStrip ? image.rowsPerStrip : image.height)});
    set(tags, 279, Tag::kLong, sizes);
  }

  void describePixels(const Image& image, Tags& tags) const {
    const uint32_t jpeg = isQdcf() ? 6 : 7;
    // Indexed by Coding, so the order must be that of the enum. Both T.4 codings share 3 and are
    // told apart by tag 292 below.
    const uint32_t compressions[] = {1, 3, 3, 4, jpeg, 34715, 34668, 34667, 34672};
    // 0 is WhiteIsZero and 1 BlackIsZero. Colour is YCbCr (6) as JPEG and RGB (2) otherwise. A
    // palette (3) is tested last and overrides them all.
    uint32_t photometric = image.depth == 1 ? 0 : 1;
    if (image.channels == 3) photometric = image.coding == Coding::kJpeg ? 6 : 2;
    if (!image.palette.empty()) photometric = 3;

    set(tags, 256, Tag::kLong, {uint32_t(image.width)});
    set(tags, 257, Tag::kLong, {uint32_t(image.height)});
    set(tags, 258, Tag::kShort, std::vector<uint32_t>(image.channels, image.depth));
    set(tags, 259, Tag::kShort, {compressions[static_cast<int>(image.coding)]});
    set(tags, 262, Tag::kShort, {photometric});
    set(tags, 277, Tag::kShort, {uint32_t(image.channels)});
    set(tags, 282, Tag::kRational, {uint32_t(image.xDpi), 1});
    set(tags, 283, Tag::kRational, {uint32_t(image.yDpi), 1});
    if (image.coding == Coding::kT4TwoDimensional) set(tags, 292, Tag::kLong, {1});
    if (!image.palette.empty()) set(tags, 320, Tag::kShort, colorMapOf(image));
  }

  // Strips, masks and global parameters go out first and leave their offsets in `tags`; the
  // image's own IFD comes last, as putChain needs.
  uint32_t putImage(const Image& image, const Image& primary, Tags tags) {
    describePixels(image, tags);
    putStrips(image, tags);
    // Positions are written in inches, as pixels over the primary image's resolution: 150 pixels
    // at 300 dpi become 150/300. The image's own resolution plays no part.
    if (image.position != Point{}) {
      set(tags, 286, Tag::kRational, {uint32_t(image.position.x), uint32_t(primary.xDpi)});
      set(tags, 287, Tag::kRational, {uint32_t(image.position.y), uint32_t(primary.yDpi)});
    }
    // Masks are images in their own right and go through this same method, so they may have
    // positions, tags and masks themselves.
    const uint32_t masks = putChain(image.masks.size(), [&](size_t i) {
      return putImage(image.masks[i], primary, {{254, {254, Tag::kLong, {kMaskSubfile}}}});
    });
    if (masks != 0) set(tags, !isQdcf() ? 34694 : isVersion2() ? 34731 : 330, Tag::kLong, {masks});

    if (!image.globalTags.empty()) {
      Tags globals;
      for (const Tag& tag : image.globalTags) globals[tag.id] = tag;
      set(tags, 400, Tag::kLong, {putIfd(globals)});
    }
    // After all the writer's own tags, so that the image's replace them. Omissions come last and
    // win over both.
    for (const Tag& tag : image.tags) tags[tag.id] = tag;
    for (const uint16_t id : image.omittedTags) tags.erase(id);
    return putIfd(tags);
  }

  void putAnnotationFields(const Annotation& annotation) {
    put(annotation.kind, 2);
    // The fifth value is left to putAnnotations, which adds it to wide entries only.
    for (size_t i = 0; i < 4; ++i) put(annotation.values[i], 4);
  }

  // Gives the values of tag 34730.
  std::vector<uint32_t> putAnnotations(const std::vector<Annotation>& annotations) {
    std::vector<uint32_t> offsets;
    for (const Annotation& annotation : annotations) {
      offsets.push_back(here());
      if (isVersion2()) {
        // Covers what follows the size field: 2 bytes of kind, 16 of values and the data.
        put(18 + sizeOf(annotation.data), 4);
        putAnnotationFields(annotation);
      }
      put(annotation.data);
    }
    // Version 2 names each annotation in the tag. Version 3 and TIFF-FX name one table, whose
    // entries point to the data written above.
    if (isVersion2()) return offsets;

    const bool wide = document_.wideAnnotations;
    const auto putEntry = [&](uint32_t i) {
      put(i, 2);
      putAnnotationFields(annotations[i]);
      put(sizeOf(annotations[i].data), 4);
      put(offsets[i], 4);
      if (wide) put(annotations[i].values[4], 4);
    };
    const auto extraFields = wide ? std::vector<uint32_t>{32, 0} : std::vector<uint32_t>{0};
    // An entry is 2 + 2 + 16 + 4 + 4 = 28 bytes, and 32 with the fifth value. These must match
    // what putEntry writes, as they size the padding.
    return {putTable(sizeOf(annotations), extraFields, wide ? 32 : 28, putEntry)};
  }

  // `tags` holds what the caller wants in the primary image's IFD. The other images and the
  // annotations are written before it, and it links to them.
  uint32_t putPage(const Page& page, Tags tags) {
    std::vector<uint32_t> counts;
    const auto place = [&](Tags placed, uint32_t layer) {
      // Grows to reach the layer, counted from 1. A page with layers 2, 1, 5 and 5 ends with
      // counts 1, 1, 0, 0, 2, and its last two images are items 1 and 2 of layer 5.
      counts.resize(std::max<size_t>(counts.size(), layer));
      set(placed, 254, Tag::kLong, {kLayeredSubfile});
      set(placed, 34732, Tag::kLong, {layer, ++counts[layer - 1]});
      return placed;
    };
    // Throws std::out_of_range for a page without images.
    const Image& primary = page.images.at(0);
    tags = place(tags, isQdcf() ? kMaskLayer : layerOf(primary));
    const uint32_t others = putChain(page.images.size() - 1, [&](size_t i) {
      return putImage(page.images[i + 1], primary, place({}, layerOf(page.images[i + 1])));
    });
    if (others != 0) set(tags, 330, Tag::kLong, {others});
    // Has to follow the chain above, since that is what completes the counts.
    if (document_.container == Container::kQdcf3) set(tags, 34733, Tag::kLong, counts);
    if (!page.annotations.empty()) set(tags, 34730, Tag::kLong, putAnnotations(page.annotations));
    return putImage(primary, primary, tags);
  }

  // Gives a function that writes an item's size and offset.
  auto putSharedItems() {
    std::vector<uint32_t> offsets;
    for (const ByteString& data : document_.sharedData) {
      offsets.push_back(here());
      put(0, 1);
      put(sizeOf(data), 4);
      put(data);
    }
    // The offsets are captured by value because the function is called after this method has
    // returned.
    return [this, offsets](uint32_t i) {
      // The 5 are the zero byte and the size field in front of the data.
      put(5 + sizeOf(document_.sharedData[i]), 4);
      put(offsets[i], 4);
    };
  }

  uint32_t putSharedDirectory() {
    // Called first, so that the items lie in front of the directory and their offsets are known.
    const auto putExtent = putSharedItems();
    const uint32_t count = sizeOf(document_.sharedData);
    const uint32_t perBlock = document_.entriesPerBlock;
    const uint32_t link = putLink();
    const auto putCount = [&](uint32_t block) {
      // The last block may be short and is not padded: for 3 items at 2 per block, block 1 has
      // min(2, 3 - 2) = 1.
      put(std::min(perBlock, count - block * perBlock), 2);
    };
    putBlocks(link, count, putCount, [&](uint32_t i) {
      putExtent(i);
      put(1, 2);  // A data block, whose two free values are its number and 0.
      put(i, 2);
      put(0, 4);
    });
    // The first block starts right behind the link, which is there only to give putBlocks
    // something to patch. This holds because the directory is written for at least one item.
    return link + 4;
  }

  void writeTiffFx(uint32_t firstIfd) {
    Tags firstPage;
    if (!document_.sharedData.empty()) set(firstPage, 437, Tag::kLong, {putSharedDirectory()});
    // The property sits in an IFD of its own, which the first page names by tag 400.
    if (document_.property) {
      set(firstPage, 400, Tag::kLong,
          {putIfd({{34734, {34734, Tag::kLong, {*document_.property}}}})});
    }
    patch(firstIfd, putChain(document_.pages.size(), [&](size_t i) {
            return putPage(document_.pages[i], i == 0 ? firstPage : Tags());
          }));
  }

  void writeQdcf(uint32_t firstIfd) {
    for (const char letter : std::string_view(isVersion2() ? "ZANOR MOLT" : " eXtended ")) {
      put(letter, 1);
    }
    // Put as two single bytes, so they come out the same in either byte order.
    put({uint8_t(isVersion2() ? 2 : 3), 0});
    std::map<uint32_t, uint32_t> directory = {{1, 0}, {2, 0}, {3, 0}, {5, 0}};
    put(sizeOf(directory), 2);
    // From here on the map gives, for each type, where its link is to be patched. Types that get
    // no content keep a link of 0.
    for (auto& [type, link] : directory) {
      put(type, 2);
      link = putLink();
    }

    // Collects the page IFDs, which are both chained like a TIFF's and listed in the table of type
    // 1.
    std::vector<uint32_t> ifds;
    patch(firstIfd, putChain(document_.pages.size(), [&](size_t i) {
            return ifds.emplace_back(putPage(document_.pages[i], {}));
          }));
    patch(directory[1], putTable(sizeOf(ifds), {0}, 5, [&](uint32_t i) {
            put(0, 1);
            put(ifds[i], 4);
          }));
    patch(directory[2], here());
    put(sizeOf(document_.table), 2);
    put(document_.table);
    if (document_.property) {
      patch(directory[3], here());
      put(*document_.property, 4);
    }
    if (!document_.sharedData.empty()) {
      // putSharedItems() is an argument, so it has written the items before putTable starts on its
      // header.
      patch(directory[5], putTable(sizeOf(document_.sharedData), {0}, 8, putSharedItems()));
    }
  }

  const Document& document_;
  ByteString bytes_;
};

ByteString encode(const Picture& picture, Coding coding) {
  switch (coding) {
    case Coding::kRaw: return picture.packed();
    case Coding::kT4: return encodeT4(picture);
    // Rows 0, 4, 8 and so on are one-dimensional, and the rest refer to the row above.
    case Coding::kT4TwoDimensional: return encodeT4(picture, {.k = 4});
    case Coding::kT6: return encodeT6(picture);
    case Coding::kJpeg: return encodeJpeg(picture);
    case Coding::kWavelet: return encodeWavelet(picture);
    case Coding::kLd: return encodeLd(picture);
    default: throw std::invalid_argument("this coding needs shared data");
  }
}

}  // namespace

// Resolution and position are replaced even when left to their defaults, so values set on the
// image earlier do not survive.
Image Image::inLayer(int number, int dotsPerInch, Point at) const {
  Image copy = *this;
  copy.layer = number;
  copy.xDpi = copy.yDpi = dotsPerInch;
  copy.position = at;
  return copy;
}

Image Image::withMask(const Image& mask) const {
  Image copy = *this;
  copy.masks.push_back(mask);
  return copy;
}

Image Image::withTag(const Tag& tag) const {
  Image copy = *this;
  copy.tags.push_back(tag);
  return copy;
}

Image Image::withoutTag(uint16_t id) const {
  Image copy = *this;
  copy.omittedTags.push_back(id);
  return copy;
}

Image imageOf(const Picture& picture, Coding coding, int rowsPerStrip) {
  // A picture of height 0 gives a step of 0, but the loop then ends before its first turn.
  const int step = rowsPerStrip ? rowsPerStrip : picture.height;
  std::vector<Strip> strips;
  for (int y = 0; y < picture.height; y += step) {
    // The last strip takes what is left: 10 rows in strips of 4 make 4, 4 and 2. Each strip is
    // coded on its own, without reference to the one before.
    const int rows = std::min(step, picture.height - y);
    strips.push_back({encode(picture.cropped(0, y, picture.width, rows), coding)});
  }
  return codedImage(picture, coding, std::move(strips), rowsPerStrip);
}

Image codedImage(const Picture& like, Coding coding, std::vector<Strip> strips, int rowsPerStrip) {
  // The values follow the order in which Image declares its members; the remaining members keep
  // their defaults.
  return {like.width, like.height,  like.depth,       like.channels,
          coding,     rowsPerStrip, std::move(strips)};
}

ByteString Document::write() const { return Writer(*this).write(); }

Document documentOf(std::vector<Image> images) { return {.pages = {{std::move(images)}}}; }

}  // namespace mrc::test
