// Reading IFDs and the values of their entries.
#include "iolayer/src/tiff/ifd.h"

namespace mrc::tiff {
namespace {

using enum IoResult;

constexpr size_t kCountBytes = 2;
constexpr size_t kEntryBytes = 12;
constexpr size_t kLinkBytes = 4;
constexpr size_t kProbeBytes = 1;  // For a large extent, and for a link that the file cuts short.

IoResult locateEntries(const File& file, uint32_t ifd, Extent* entries) {
  uint16_t count = 0;
  MRC_TRY(readNumber(file, ifd, &count));
  *entries = {uint64_t{ifd} + kCountBytes, count * kEntryBytes};
  return kOk;
}

// A file that ends inside the link behind an IFD's whole entries ends the chain there, as other
// readers take it. A failing stream still answers.
IoResult readLink(const File& file, const Extent& entries, uint32_t* next) {
  const uint64_t failures = file.streamFailures();
  const IoResult read = readNumber(file, entries.offset + entries.size, next);
  if (!file.endedWithin(read, failures)) return read;
  *next = 0;
  uint8_t last = 0;  // Of the entries, or of the count where there are none.
  return file.read(entries.offset + entries.size - 1, {&last, 1});
}

}  // namespace

FieldLayout layoutOf(FieldType type) {
  constexpr FieldLayout kLayouts[] = {{0}, {1}, {1}, {2},    {4}, {4, 2}, {1},
                                      {1}, {2}, {4}, {4, 2}, {4}, {8},    {4}};
  return type <= FieldType::kIfd ? kLayouts[static_cast<size_t>(type)] : FieldLayout{};
}

IoResult Ifd::read(const File& file, uint32_t offset, uint64_t mostBytes) {
  if (mostBytes < kCountBytes) return kAborted;
  Extent entries;
  MRC_TRY(locateEntries(file, offset, &entries));
  const uint64_t mostAsked = kCountBytes + entries.size + kLinkBytes + 2 * kProbeBytes;
  if (mostAsked > mostBytes) return kAborted;
  order_ = file.order();
  MRC_TRY(file.readBlock(entries, bytes_));
  return readLink(file, entries, &next_);
}

size_t Ifd::size() const { return bytes_.size() / kEntryBytes; }

Entry Ifd::operator[](size_t index) const {
  ByteReader fields(bytes_.span().subspan(index * kEntryBytes), order_);
  Entry entry = {fields.u16(), FieldType{fields.u16()}, fields.u32()};
  for (uint8_t& byte : entry.field) byte = fields.u8();
  return entry;
}

IoResult readIfdLink(const File& file, uint32_t offset, uint32_t* next) {
  Extent entries;
  MRC_TRY(locateEntries(file, offset, &entries));
  return readLink(file, entries, next);
}

// A field type that TIFF does not define has values that cannot be read: the entry is damaged.
// One that is defined, and wider than its place, is a reading that is not supported.
IoResult TagValue::checkType(size_t placeBytes) const {
  if (entry.unitBytes() == 0) return kCorrupt;
  return entry.unitBytes() > placeBytes && wideUnit == WideUnit::kRefused ? kUnsupported : kOk;
}

bool TagValue::isInline() const { return entry.units() * entry.unitBytes() <= entry.field.size(); }

Extent TagValue::extentOf(uint64_t units) const {
  return {file.fieldsOf(entry.field).u32(), units * entry.unitBytes()};
}

IoResult TagValue::fetch(uint64_t units, IoBuffer& storage, Bytes* bytes) const {
  if (!isInline()) MRC_TRY(file.readBlock(extentOf(units), storage));
  *bytes = isInline() ? Bytes(entry.field) : storage.span();
  return kOk;
}

uint64_t TagValue::unitAt(Bytes bytes, size_t index) const {
  const uint32_t size = entry.unitBytes();
  const uint8_t* unit = bytes.subspan(index * size, size).data();
  if (size == 8) return load<uint64_t>(unit, file.order());
  if (size == 4) return load<uint32_t>(unit, file.order());

  const uint64_t value = size == 2 ? load<uint16_t>(unit, file.order()) : *unit;
  const bool isSigned =
      entry.type == FieldType::kSignedByte || entry.type == FieldType::kSignedShort;
  const uint64_t signBit = isSigned ? uint64_t{1} << (8 * size - 1) : 0;
  return (value ^ signBit) - signBit;
}

}  // namespace mrc::tiff
