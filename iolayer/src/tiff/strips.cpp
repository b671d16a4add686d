// Finding strips and shared data.
#include "iolayer/src/tiff/strips.h"

#include <algorithm>

namespace mrc::tiff {
namespace {

using enum IoResult;

// The flag byte and the 32-bit length that readSharedItem takes from the front of an item.
constexpr size_t kItemHeaderBytes = 5;

// The two arrays are bounded apart, since neither need be as long as the table's count. `extent`
// is written only on success.
IoResult locatePiece(const PieceTable& pieces, uint32_t index, Extent* extent) {
  if (index >= pieces.offsets.size() || index >= pieces.byteCounts.size()) return kCorrupt;
  *extent = {pieces.offsets[index], pieces.byteCounts[index]};
  return kOk;
}

// Strip 0 speaks for the whole image: only its prefix is parsed. The lists move into the image
// once every item has been located, so a failure on the way leaves the image's earlier lists as
// they were.
IoResult listSharedItems(Image& image, const SharingRules& sharing) {
  if (image.tags.strips.count == 0) return kInternalError;
  Extent extent;
  MRC_TRY(locateStrip(image, 0, &extent));
  // locateStrip may answer kOk with an empty extent for a missing strip, which has no prefix to
  // parse.
  if (extent.size == 0) return kCorrupt;
  IoBuffer strip;
  IoStripRefs refs;
  MRC_TRY(image.file.readBlock(extent, strip));
  MRC_TRY(sharing.parsePrefix(image, strip.span(), &refs));

  Buffer<uint32_t> sizes;
  MRC_TRY(allocated(sizes.allocate(image.file.allocator(), refs.numbers.size())));
  for (size_t i = 0; i < sizes.size(); ++i) {
    MRC_TRY(sharing.locateItem(image.page.document, refs.numbers[i], &extent));
    sizes[i] = static_cast<uint32_t>(extent.size);
  }
  image.sharedNumbers = std::move(refs.numbers);
  image.sharedSizes = std::move(sizes);
  return kOk;
}

}  // namespace

IoResult stripOfRow(const Image& image, int32_t row, IoStrip* strip) {
  const int32_t height = image.desc.size.height;
  // The lower bound is applied last, so that a height of 0, which makes the upper bound -1, still
  // gives row 0.
  row = std::max(std::min(row, height - 1), 0);
  int64_t rows = image.desc.rowsPerStrip;
  if (rows != 0) {
    // With 32 rows per strip and a height of 100, row 99 gives index 3 and first row 96, and the
    // count is cut below from 32 to 4.
    strip->index = static_cast<uint32_t>(row / rows);
    strip->rows.first = static_cast<int32_t>(row - row % rows);
  } else {
    if (image.stripStarts.empty()) return kInternalError;
    // With starts 0, 10 and 30, row 10 finds 30 and steps back to 10, which is strip 1. The step
    // back stays inside the array only because no row is below the first start.
    const int32_t* start = std::ranges::upper_bound(image.stripStarts, row) - 1;  // The first is 0.
    strip->index = static_cast<uint32_t>(start - image.stripStarts.begin());
    strip->rows.first = *start;
    rows = image.tags.stripRowCounts[strip->index];
  }
  strip->rows.count = static_cast<int32_t>(std::min<int64_t>(rows, height - strip->rows.first));
  return kOk;
}

IoResult locateStrip(const Image& image, uint32_t index, Extent* extent) {
  const TagSet& tags = image.tags;
  // A count of 0 skips this bound, so that an image without strips or tiles reaches the
  // allowsMissingStrips answer at the end.
  if (tags.strips.count != 0 && index >= tags.strips.count) {
    return image.desc.rowsPerStrip != 0 ? kInvalidParameter : kCorrupt;
  }
  if (tags.strips.isComplete()) return locatePiece(tags.strips, index, extent);
  if (tags.tiles.isComplete()) {
    // A tile as wide as the image holds whole rows and can pass for a strip. With a width of 1000,
    // tiles of 256 are refused and tiles of 1024 are served.
    const bool sideBySide = tags.tileWidth != 0 && tags.tileWidth < tags.width;
    return sideBySide ? kUnsupported : locatePiece(tags.tiles, index, extent);
  }
  *extent = {};
  return image.page.document.allowsMissingStrips ? kOk : kCorrupt;
}

IoResult locateStripAt(const Image& image, int32_t row, Extent* extent) {
  IoStrip strip;
  MRC_TRY(stripOfRow(image, row, &strip));
  // stripOfRow clamps its row, so the comparison also refuses rows outside the image: row 100 of
  // 100 comes back in a strip that begins at 99 or before.
  return strip.rows.first == row ? locateStrip(image, strip.index, extent) : kInvalidParameter;
}

IoResult getCompressedStripSize(const Image& image, int32_t row, uint32_t* byteCount) {
  Extent extent;
  MRC_TRY(locateStripAt(image, row, &extent));
  *byteCount = static_cast<uint32_t>(extent.size);
  return kOk;
}

IoResult readSharedNumbers(const File& file, ByteReader& prefix, Buffer<uint32_t>* numbers) {
  const uint16_t count = prefix.u16();
  ByteReader stored = file.fieldsOf(prefix.take(count * sizeof(uint32_t)));
  // Checked ahead of the allocation, so a count that the strip cannot back up reserves no memory.
  if (!prefix.ok()) return kCorrupt;
  if (count != 0) MRC_TRY(allocated(numbers->allocate(file.allocator(), count)));
  for (uint32_t& number : *numbers) number = stored.u32();
  return kOk;
}

IoResult readSharedItem(const File& file, Extent item, FirstCheck first, IoSharedData* shared) {
  // Keeps the subtraction on the next line from wrapping below 0.
  if (item.size < kItemHeaderBytes) return kCorrupt;
  const Extent body = {item.offset + kItemHeaderBytes, item.size - kItemHeaderBytes};
  // An item is read as a strip is, since it is a part of the strips that name it.
  IoBuffer block;
  MRC_TRY(file.readImageData({item.offset, kItemHeaderBytes}, block));
  ByteReader header = file.fieldsOf(block.span());
  const uint8_t flag = header.u8();
  const uint32_t length = header.u32();
  if (first == FirstCheck::kFlag && flag != 0) return kUnsupported;
  if (length > body.size) return kCorrupt;
  if (flag != 0) return kUnsupported;

  // Reads the whole body even where the length is smaller: an item of 25 bytes with length 12
  // gives a block of 20 bytes and a recorded length of 12. The block can be reused because the
  // flag and the length have already been copied out.
  MRC_TRY(file.readImageData(body, block));
  *shared = {std::move(block), length};
  return kOk;
}

// The spans in `stats` point into the image's own buffers, so they last no longer than those do. A
// failure leaves `stats` empty.
IoResult getImageStats(Image& image, const SharingRules* sharing, IoImageStats* stats) {
  *stats = {};
  if (sharing) MRC_TRY(listSharedItems(image, *sharing));
  // Strips of listed heights have a rowsPerStrip of 0, by which the loop bound below would divide.
  if (image.desc.rowsPerStrip == 0) return kInternalError;

  uint64_t total = 0;
  for (uint32_t i = 0; i < ceilDiv(image.desc.size.height, image.desc.rowsPerStrip); ++i) {
    Extent extent;
    MRC_TRY(locateStrip(image, i, &extent));
    total += extent.size;
  }
  *stats = {total, image.sharedNumbers.span(), image.sharedSizes.span()};
  return kOk;
}

}  // namespace mrc::tiff
