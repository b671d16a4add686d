// The structures that QDCF adds to TIFF: signature, directory, tables and annotations.
#include <array>
#include <string_view>

#include "iolayer/src/qdc/model.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::File;
using tiff::Record;

// Reads the structures that a QDCF file keeps beside its TIFF IFDs. qdcReadSignature checks what
// follows the TIFF header, then qdcReadDirectory gathers a chain of directories into one array of
// offsets and loads what they point at into the QdcDocument. qdcLocatePage and qdcLocateSharedItem
// look entries up in the tables opened there, so they depend on the directory having been read.
// Annotations are reached through the page's tags instead, in a way that differs between version 2
// and later.
constexpr std::string_view kVersion2Signature = "ZANOR MOLT";
constexpr std::string_view kVersion3Signature = " eXtended ";
// The first directory follows the signature directly: 8 bytes of TIFF header, 10 of signature and
// 2 of version end at 20.
constexpr uint32_t kDirectoryOffset = 20;
constexpr int kMaxDirectories = 101;

constexpr uint64_t kDirectoryEntryBytes = 6;
// Two bytes for the count, two for the entries per block, two unused here and four for the first
// block's offset.
constexpr size_t kTableHeaderBytes = 10;
constexpr uint32_t kPageEntryBytes = 5;
constexpr uint32_t kSharedEntryBytes = 8;
constexpr uint32_t kAnnotationFieldBytes = 18;  // Of version 2, between its length and its data.

// The types of directory entry. The value of each is an offset, or 0 for none.
enum EntryType { kPageTable = 1, kDocumentTable, kProperty, kContinuation, kSharedTable, kTypes };

using Directory = std::array<uint32_t, kTypes>;

IoResult readEntries(const File& file, uint64_t offset, Directory& directory) {
  uint16_t count = 0;
  IoBuffer bytes;
  MRC_TRY(readNumber(file, offset, &count));
  MRC_TRY(file.readBlock({offset + sizeof count, count * kDirectoryEntryBytes}, bytes));
  for (ByteReader entries = file.fieldsOf(bytes.span()); entries.remaining() != 0;) {
    const uint16_t type = entries.u16();
    const uint32_t value = entries.u32();
    // Types beyond the array are ignored. A repeated type keeps its last value, also across
    // directories, since all of them fill the same array.
    if (type < directory.size()) directory[type] = value;
  }
  return kOk;
}

IoResult readDirectories(const File& file, Directory& directory) {
  directory[kContinuation] = kDirectoryOffset;
  for (int level = 0; directory[kContinuation] != 0; ++level) {
    // Levels 0 to 100 are read, and a link still left after them fails. This also ends a chain
    // that loops.
    if (level == kMaxDirectories) return kInvalidParameter;
    // The link is cleared before the read, so a directory that has no kContinuation entry ends the
    // chain. Otherwise the same one would be read again.
    MRC_TRY(readEntries(file, std::exchange(directory[kContinuation], 0), directory));
  }
  return kOk;
}

struct TableHeader {
  uint16_t count = 0;
  tiff::BlockLayout layout;
};

IoResult readTableHeader(const File& file, uint32_t offset, uint32_t entryBytes,
                         TableHeader* header) {
  Record fields;
  MRC_TRY(fields.read(file, offset, kTableHeaderBytes));
  header->count = fields.u16();
  header->layout = {entryBytes, fields.u16()};
  fields.skip(sizeof(uint16_t));
  header->layout.firstBlock = fields.u32();
  return kOk;
}

IoResult openPageTable(QdcDocument& document, uint32_t offset) {
  TableHeader header;
  MRC_TRY(readTableHeader(document.file, offset, kPageEntryBytes, &header));
  document.info.pageCount = header.count;
  // A table without pages is valid, and is left unopened.
  if (header.count == 0) return kOk;
  if (header.layout.entriesPerBlock == 0) return kCorrupt;
  document.pageTable.open(header.layout);
  return document.pageTable.reach(0);
}

IoResult readDocumentTable(QdcDocument& document, uint32_t offset) {
  uint16_t length = 0;
  MRC_TRY(readNumber(document.file, offset, &length));
  // The length does not count its own two bytes: a length of 6 at offset 100 means bytes 102 to
  // 107.
  return document.file.readBlock({offset + sizeof length, length}, document.table);
}

IoResult readProperty(QdcDocument& document, uint32_t offset) {
  uint32_t stored = 0;
  MRC_TRY(readNumber(document.file, offset, &stored));
  // The file holds the value plus one. A stored 5 gives 4, and a stored 0 wraps round to -1, the
  // negative value that the reader layer reports as no property.
  document.property = static_cast<int32_t>(stored - 1);
  return kOk;
}

IoResult openSharedTable(QdcDocument& document, uint32_t offset) {
  TableHeader header;
  MRC_TRY(readTableHeader(document.file, offset, kSharedEntryBytes, &header));
  document.sharedTable.open(header.layout);
  return document.sharedTable.reach(0);
}

}  // namespace

IoResult qdcReadSignature(File& file, IoVersion* version) {
  *version = {};
  uint32_t firstIfd = 0;  // Pages are found through their table instead.
  Record fields;
  MRC_TRY(file.readHeader(&firstIfd));
  MRC_TRY(fields.read(file, tiff::kHeaderBytes, kDirectoryOffset - tiff::kHeaderBytes));
  const Bytes signature = fields.take(kVersion2Signature.size());
  *version = {fields.u8(), fields.u8()};

  // Once this signature matches, the file counts as QDCF, so another version number is
  // kUnsupported and not kNotQdcf. The version was filled in above and is there for the caller in
  // both cases.
  if (std::ranges::equal(signature, kVersion3Signature)) {
    return version->version == 3 ? kOk : kUnsupported;
  }
  const bool isVersion2 = version->version == 2 && version->subVersion == 0;
  return isVersion2 && std::ranges::equal(signature, kVersion2Signature) ? kOk : kNotQdcf;
}

IoResult qdcReadDirectory(QdcDocument& document) {
  Directory directory = {};
  // The whole chain is gathered before any table is opened, because a later directory can replace
  // an entry of an earlier one.
  MRC_TRY(readDirectories(document.file, directory));
  if (directory[kPageTable]) MRC_TRY(openPageTable(document, directory[kPageTable]));
  if (directory[kDocumentTable]) MRC_TRY(readDocumentTable(document, directory[kDocumentTable]));
  if (directory[kProperty]) MRC_TRY(readProperty(document, directory[kProperty]));
  if (directory[kSharedTable]) MRC_TRY(openSharedTable(document, directory[kSharedTable]));
  return kOk;
}

IoResult qdcLocatePage(tiff::Document& document, uint32_t index, uint32_t* ifd) {
  Record entry;
  MRC_TRY(static_cast<QdcDocument&>(document).pageTable.readEntry(index, entry));
  entry.skip(1);  // The kind of page.
  *ifd = entry.u32();
  // Offsets up to 20 fall in the header, the signature or the first directory, where no IFD can
  // be: 20 fails and 21 passes.
  return *ifd > kDirectoryOffset ? kOk : kCorrupt;
}

IoResult qdcLocateSharedItem(tiff::Document& document, uint32_t number, tiff::Extent* item) {
  Record entry;
  MRC_TRY(static_cast<QdcDocument&>(document).sharedTable.readEntry(number, entry));
  // The file stores the size ahead of the offset.
  item->size = entry.u32();
  item->offset = entry.u32();
  return kOk;
}

// In version 2 the tag lists the annotations themselves.
IoResult qdcReadAnnotationDirectory(tiff::Page& page) {
  if (!qdcDocumentOf(page).isVersion2()) return readAnnotationHeader(page);
  page.annotationCount = static_cast<uint16_t>(page.primary.tags.annotations.size());
  return kOk;
}

IoResult qdcFindAnnotation(tiff::Page& page, uint32_t number, tiff::AnnotationEntry* entry) {
  if (!qdcDocumentOf(page).isVersion2()) return findAnnotation(page, number, entry);
  // `number` indexes the tag's list directly, so it must be below page.annotationCount.
  const uint64_t offset = page.primary.tags.annotations[number];
  if (offset < tiff::kHeaderBytes) return kCorrupt;

  constexpr size_t kHeaderBytes = sizeof(uint32_t) + kAnnotationFieldBytes;
  Record header;
  MRC_TRY(header.read(page.document.file, offset, kHeaderBytes));
  const uint32_t length = header.u32();
  // The length covers the 18 field bytes but not itself, so a stored 50 leaves 32 bytes of data. A
  // length under 18 would wrap in the subtraction below.
  if (length < kAnnotationFieldBytes) return kCorrupt;
  *entry = {tiff::parseAnnotation(header), offset + kHeaderBytes};
  entry->info.dataSize = length - kAnnotationFieldBytes;
  return kOk;
}

}  // namespace mrc
