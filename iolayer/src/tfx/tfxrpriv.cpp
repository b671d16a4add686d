// Strip prefixes, the shared-data directory and annotations of TIFF-FX.
#include <algorithm>

#include "iolayer/src/tfx/side_data.h"
#include "iolayer/src/tfx/tfxread.h"

namespace mrc {
namespace {

using enum IoResult;

// Two four-byte fields, two of two bytes and one of four, as tfxLookupSharedData reads them.
constexpr uint64_t kEntryBytes = 16;
constexpr uint16_t kDataBlockKind = 1;
constexpr uint32_t kLengthLastBit = 0x40;  // Of the JBIG2 options.

// A prefix has its payload's length either after the numbers or before their count. Unless the
// image says which, the first is recognised by a length that is exactly right.
bool hasLengthLast(const TfxImage& image, ByteReader prefix) {
  // The reader came by value, so the caller's copy still stands at the start of the prefix after
  // this trial reading.
  prefix.skip(prefix.u16() * sizeof(uint32_t));
  const uint32_t length = prefix.u32();
  const bool announced = (image.tags.jbig2Options.value_or(0) & kLengthLastBit) != 0;
  return prefix.ok() && (announced || length == prefix.remaining());
}

IoResult locateItem(tiff::Document& document, uint32_t number, tiff::Extent* item) {
  SharedEntry entry;
  // The cast holds only while the document handed in is a TfxDocument, so these rules must not
  // serve images of another reader.
  MRC_TRY(tfxLookupSharedData(static_cast<TfxDocument&>(document), number, &entry));
  *item = entry.item;
  return kOk;
}

}  // namespace

IoResult TFX_ParseStripDataRefs(const TfxImage& image, Bytes strip, IoStripRefs* refs) {
  *refs = {{}, strip};
  // From here on a failure leaves the caller with no numbers and the whole strip as payload.
  if (strip.size() < tiff::kBarePrefixBytes) return kInvalidParameter;
  ByteReader prefix = image.file.fieldsOf(strip.subspan(1));
  const bool lengthLast = hasLengthLast(image, prefix);

  Buffer<uint32_t> numbers;
  // The two reads of the length stand on either side of the numbers because each read moves the
  // prefix on. With a strip of 100 bytes and 89 left after the prefix, a leading length from 89 to
  // 100 is accepted, and the payload is 89 bytes in each case.
  uint32_t length = lengthLast ? 0 : prefix.u32();
  MRC_TRY(readSharedNumbers(image.file, prefix, &numbers));
  if (lengthLast) {
    // An announced length is not compared with what is left; the payload is cut to the smaller of
    // the two.
    length = prefix.u32();
  } else if (length < prefix.remaining() || length > strip.size()) {
    return kCorrupt;  // A leading length may count the prefix too, but no more.
  }
  *refs = {std::move(numbers), prefix.take(std::min<size_t>(length, prefix.remaining()))};
  return kOk;
}

IoResult tfxLoadSharedDirBlock(TfxDocument& document) {
  SharedDirectory& directory = document.shared;
  const bool first = directory.blocks.empty();
  const uint32_t offset = first ? directory.offset.value_or(0) : directory.nextBlock;
  // Offset 0 means no directory or the end of its chain, and an offset met before means a chain
  // that loops.
  if (offset == 0 || directory.seen.contains(offset)) return kCorrupt;

  uint16_t count = 0;
  uint32_t next = 0;
  // A block is a count, its entries and the next block's offset. At offset 1000 with 3 entries,
  // the entries start at 1002 and the link is at 1002 + 3 * 16 = 1050.
  const uint64_t entries = offset + sizeof count;
  MRC_TRY(readNumber(document.file, offset, &count));
  MRC_TRY(readNumber(document.file, entries + count * kEntryBytes, &next));

  // Numbers run on from block to block: after a first block of 3 entries, a second of 5 holds
  // numbers 3 to 7 and has endNumber 8.
  const uint64_t firstNumber = first ? 0 : directory.blocks.back().endNumber;
  MRC_TRY(tiff::allocated(directory.blocks.push({entries, firstNumber, firstNumber + count})));
  directory.nextBlock = next;
  return directory.seen.add(offset);
}

IoResult tfxLookupSharedData(TfxDocument& document, uint32_t number, SharedEntry* entry) {
  SharedDirectory& directory = document.shared;
  if (directory.offset == 0) return kOutOfSequence;
  const auto reached = [&] {
    return !directory.blocks.empty() && number < directory.blocks.back().endNumber;
  };
  // Blocks are loaded only as far as the number needs, and stay for later lookups. An empty block
  // does not end the search; a next offset of 0 does.
  while (!reached()) {
    MRC_TRY(tfxLoadSharedDirBlock(document));
    if (!reached() && directory.nextBlock == 0) return kInternalError;
  }

  // The loop has made sure that such a block exists. With ends 3, 3 and 8, number 3 finds the
  // last, since an empty block ends where the one before it does.
  const SharedDirectory::Block& block =
      *std::ranges::upper_bound(directory.blocks, number, {}, &SharedDirectory::Block::endNumber);
  tiff::Record fields;
  MRC_TRY(fields.read(document.file, block.entries + (number - block.firstNumber) * kEntryBytes,
                      kEntryBytes));
  // The size is stored ahead of the offset but goes second in the extent, so it has to be read
  // first.
  const uint32_t size = fields.u32();
  *entry = {{fields.u32(), size}, fields.u16(), fields.u16(), fields.u32()};
  return kOk;
}

IoResult TFX_ReadSharedData(TfxDocument& document, uint32_t number, IoSharedData* shared) {
  SharedEntry entry;
  MRC_TRY(tfxLookupSharedData(document, number, &entry));
  if (entry.kind != kDataBlockKind) return kCorrupt;
  MRC_TRY(readSharedItem(document.file, entry.item, tiff::FirstCheck::kLength, shared));
  shared->valueA = entry.valueA;
  shared->valueB = entry.valueB;
  return kOk;
}

IoResult TFX_GetImageStats(TfxImage& image, IoImageStats* stats) {
  using enum IoCompressionClass;
  static constexpr tiff::SharingRules kSharing = {TFX_ParseStripDataRefs, locateItem};
  const IoCompressionClass compression = image.desc.compression;
  // Strips of the other compressions have no prefix to parse, so they get no sharing rules.
  const bool shares = isToken(compression) || compression == kJbig2 || compression == kJbig2Variant;
  return getImageStats(image, shares ? &kSharing : nullptr, stats);
}

IoResult TFX_GetAnnotationInfo(TfxPage& page, uint32_t number, IoAnnotation* annotation) {
  return getAnnotationInfo(page, number, tfxLoadAnnotationBlock, annotation);
}

IoResult TFX_GetAnnotationData(TfxPage& page, uint32_t number, MutableBytes data) {
  return tfxReadAnnotationData(page, number, tfxLoadAnnotationBlock, data);
}

}  // namespace mrc
