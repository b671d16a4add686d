// Reading annotations.
#include "iolayer/src/tiff/annotations.h"

namespace mrc::tiff {
namespace {

using enum IoResult;

// Two-byte number and type field, four values, data size and data offset: 2 + 2 + 16 + 4 + 4.
constexpr uint32_t kEntryBytes = 28;
constexpr uint32_t kWideEntryBytes = 32;  // With a fifth value.
constexpr uint32_t kHeaderStartBytes = 6;

IoResult lookUp(Page& page, uint32_t number, AnnotationFinder find, AnnotationEntry* entry) {
  // The count is compared only once the page is built, so an early call gets kOutOfSequence
  // whatever its number.
  if (!page.built) return kOutOfSequence;
  return number < page.annotationCount ? find(page, number, entry) : kInvalidParameter;
}

}  // namespace

IoResult readAnnotationHeader(Page& page) {
  const std::span<const uint32_t> offsets = page.primary.tags.annotations.span();
  if (offsets.size() > 1) return kCorrupt;
  // A page without annotations is no error; its count is left as it was.
  if (offsets.empty() || offsets[0] == 0) return kOk;

  Record header;
  MRC_TRY(header.read(page.document.file, offsets[0], kHeaderStartBytes));
  const uint16_t count = header.u16();
  BlockLayout layout = {.entryBytes = kEntryBytes, .entriesPerBlock = header.u16()};
  // The third field has no meaning here, and stands one place later when the entry size takes its.
  uint64_t link = uint64_t{offsets[0]} + kHeaderStartBytes;
  // For a header at 500 the link is at 506, or at 508 when the entry size comes before the unused
  // field.
  if (header.u16() == kWideEntryBytes) {
    layout.entryBytes = kWideEntryBytes;
    link += sizeof(uint16_t);
  }
  MRC_TRY(readNumber(page.document.file, link, &layout.firstBlock));
  // Reached only when the whole header could be read, so a failure leaves no count without a
  // layout.
  page.annotations.open(layout, count);
  page.annotationCount = count;
  return kOk;
}

IoAnnotation parseAnnotation(ByteReader& fields) {
  // Braces fix the order of the reads from left to right, which the arguments of a plain call
  // would not. The reader is left at the data size.
  return {fields.u16(), {fields.u32(), fields.u32(), fields.u32(), fields.u32()}};
}

IoResult findAnnotation(Page& page, uint32_t number, AnnotationEntry* entry) {
  Record fields;
  MRC_TRY(page.annotations.readEntry(number, fields));
  fields.skip(sizeof(uint16_t));  // Its number.
  entry->info = parseAnnotation(fields);
  entry->info.dataSize = fields.u32();
  entry->dataOffset = fields.u32();
  entry->info.values.back() = fields.u32();  // 0 when the entry has ended.
  return kOk;
}

IoResult getAnnotationInfo(Page& page, uint32_t number, AnnotationFinder find, IoAnnotation* info) {
  AnnotationEntry entry;
  MRC_TRY(lookUp(page, number, find, &entry));
  // An entry with data offset 0 has no data, and is refused here as well as in getAnnotationData,
  // though with another result.
  if (entry.dataOffset == 0) return kCorrupt;
  *info = entry.info;
  return kOk;
}

IoResult getAnnotationData(Page& page, uint32_t number, AnnotationFinder find, MutableBytes data) {
  AnnotationEntry entry;
  MRC_TRY(lookUp(page, number, find, &entry));
  if (entry.dataOffset == 0) return kOutOfSequence;
  // The buffer must have exactly the dataSize that getAnnotationInfo gives; a larger one is
  // refused too.
  if (data.size() != entry.info.dataSize) return kInvalidParameter;
  return page.document.file.read(entry.dataOffset, data);
}

}  // namespace mrc::tiff
