// Image file directories (TIFF 6.0, section 2): their entries, the entries' values, their chains.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "iolayer/src/tiff/file.h"
#include "iolayer/src/tiff/key_set.h"

namespace mrc::tiff {

enum class FieldType : uint16_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kSignedByte = 6,
  kUndefined = 7,
  kSignedShort = 8,
  kSignedLong = 9,
  kSignedRational = 10,
  kFloat = 11,
  kDouble = 12,
  kIfd = 13,
};

// A value consists of units, the numbers that byte order applies to. Only a rational has two.
struct FieldLayout {
  uint32_t unitBytes = 0;  // 0 for an unknown type.
  uint32_t unitsPerValue = 1;
};

FieldLayout layoutOf(FieldType type);

struct Entry {
  uint32_t unitBytes() const { return layoutOf(type).unitBytes; }
  uint64_t units() const { return uint64_t{count} * layoutOf(type).unitsPerValue; }

  uint16_t tag = 0;
  FieldType type = {};
  uint32_t count = 0;
  std::array<uint8_t, 4> field = {};  // The values if they fit, else their offset. As stored.
};

// An IFD in memory.
class Ifd {
 public:
  // Asks no more than `mostBytes` of the stream: an IFD that could need more answers kAborted,
  // once its count is read.
  IoResult read(const File& file, uint32_t offset, uint64_t mostBytes = UINT64_MAX);

  size_t size() const;
  Entry operator[](size_t index) const;
  uint32_t next() const { return next_; }

 private:
  IoBuffer bytes_;  // The entries.
  uint32_t next_ = 0;
  std::endian order_ = std::endian::little;
};

// The offset of the IFD after the one at `offset`, or 0. A file that ends inside it ends the chain.
IoResult readIfdLink(const File& file, uint32_t offset, uint32_t* next);

enum class BadLink { kFails, kEndsChain };

// Calls visit(offset) for each IFD of a chain, until one call fails. A loop answers kCorrupt.
template <typename Visit>
IoResult walkChain(const File& file, uint32_t offset, BadLink badLink, Visit&& visit) {
  KeySet seen(file.allocator());
  while (offset != 0) {
    MRC_TRY(seen.add(offset));
    MRC_TRY(visit(offset));
    const IoResult linked = readIfdLink(file, offset, &offset);
    if (failed(linked)) return badLink == BadLink::kFails ? linked : IoResult::kOk;
  }
  return IoResult::kOk;
}

// What becomes of a unit that is wider than its place.
enum class WideUnit { kRefused, kKeepsLowPart };

// The values of one entry, still in the file. Narrow units are extended by their type's sign.
struct TagValue {
  // Fills as many places as there are units; surplus units are ignored.
  template <typename T>
  IoResult read(std::span<T> places) const {
    MRC_TRY(checkType(sizeof(T)));
    places = places.first(std::min<uint64_t>(places.size(), entry.units()));
    IoBuffer stored;
    Bytes bytes;
    MRC_TRY(fetch(places.size(), stored, &bytes));
    for (size_t i = 0; i < places.size(); ++i) places[i] = static_cast<T>(unitAt(bytes, i));
    return IoResult::kOk;
  }

  // Replaces `array` by all the units, if there are any.
  template <typename T>
  IoResult readAll(Buffer<T>& array) const {
    if (entry.count == 0) return IoResult::kOk;
    MRC_TRY(checkType(sizeof(T)));
    if (!isInline()) MRC_TRY(file.probe(extentOf(entry.units())));
    Buffer<T> units;
    MRC_TRY(allocated(units.allocate(file.allocator(), entry.units())));
    MRC_TRY(read(units.span()));
    array = std::move(units);
    return IoResult::kOk;
  }

  const File& file;
  Entry entry;
  WideUnit wideUnit;

 private:
  IoResult checkType(size_t placeBytes) const;
  bool isInline() const;
  Extent extentOf(uint64_t units) const;
  IoResult fetch(uint64_t units, IoBuffer& storage, Bytes* bytes) const;
  uint64_t unitAt(Bytes bytes, size_t index) const;
};

}  // namespace mrc::tiff
