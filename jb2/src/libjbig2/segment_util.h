// What the segment decoders share: finding referred-to segments, their tables, region information.
#pragma once

#include <cstdint>
#include <span>

#include "jb2/src/libadt/list.h"
#include "jb2/src/libjbig2/segment.h"

namespace mrc {

// Owns the segments that later ones may refer to.
//
// Searching their list would cost the square of their count, so they also form a tree in which
// each bit of a segment number chooses a branch. No order of numbers makes it deeper than 32.
class Jb2RetainedSegments {
 public:
  explicit Jb2RetainedSegments(OwnedList list) : list_(std::move(list)) {}
  Jb2RetainedSegments(const Jb2RetainedSegments&) = delete;
  Jb2RetainedSegments& operator=(const Jb2RetainedSegments&) = delete;
  ~Jb2RetainedSegments();

  HbxResult add(OwnedSegment segment);
  // The first that was added with this number, or null.
  const Jb2Segment* find(uint32_t number) { return slotOf(number); }

 private:
  Jb2Segment*& slotOf(uint32_t number);

  OwnedList list_;
  Jb2Segment* root_ = nullptr;
};

HbxResult jb2ResolveReferredSegments(const Jb2Segment& segment, Jb2RetainedSegments& retained,
                                     Buffer<const Jb2Segment*>& referred);

// A field of a flags word.
constexpr uint32_t bitField(uint32_t flags, int lowest, int bits = 1) {
  return flags >> lowest & lowBits(bits);
}

// The field of a segment's flags that selects the table for one kind of number. All ones select a
// custom table.
struct Jb2TableField {
  int lowestBit = 0;
  int bits = 0;
  std::array<int, 3> standard = {};  // The table that each other value selects; 0 for none.
  const char* refusal = nullptr;     // The message for a value that selects none.
  bool needsOob = false;             // The other tables must not have that line.
};

// Gives null for a custom table.
HbxResult jb2SelectTable(const HbxState& state, const Jb2TableField& field, uint32_t flags,
                         const Jb2HuffTable*& table);
// Fills the null entries, in order, from the tables segments, of which there must be just as many.
HbxResult jb2GetReferredTables(const HbxState& state, Jb2Referred referred,
                               std::span<const Jb2HuffTable*> tables);
HbxResult jb2CheckOobLines(const HbxState& state, std::span<const Jb2TableField> fields,
                           std::span<const Jb2HuffTable* const> tables);

// The symbols that a referred-to segment contributes: a dictionary's exports, or none for tables.
HbxResult jb2GetReferredSymbols(const Jb2Segment& segment, Jb2SymbolRun& symbols);

inline constexpr uint32_t kRegionInfoBytes = 17;
HbxResult jb2ReadRegionInfo(Jb2Source& source, Jb2RegionInfo& region);

// Fails unless the segment's region lies inside the page. `visible` is its part that has pixels.
HbxResult jb2PlaceRegion(const Jb2Segment& segment, const Jb2Page& page, Box& visible);

}  // namespace mrc
