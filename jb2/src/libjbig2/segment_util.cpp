// Resolves references between segments, and reads and checks region information.
#include "jb2/src/libjbig2/segment_util.h"

#include <algorithm>

namespace mrc {

using enum HbxResult;

// Keeps decoded segments findable by number, and holds the checks on references, code tables and
// region information that the segment decoders share. The list owns the segments, while the tree
// made of their branches only points at them. Adding and finding take the same walk through
// slotOf, so they agree on where a number belongs. Destruction goes by the list, because a segment
// whose number was already taken is not in the tree.
Jb2RetainedSegments::~Jb2RetainedSegments() {
  for (const AdtList::Node* node = list_->head; node; node = node->next) {
    jb2DestroySegment(static_cast<Jb2Segment*>(node->data));
  }
}

// The append comes before the release, so if it fails the argument still owns the segment and
// frees it.
HbxResult Jb2RetainedSegments::add(OwnedSegment segment) {
  MRC_TRY(listAppend(*list_, segment.get()));
  Jb2Segment* listed = segment.release();
  // A later segment with a number already present stays owned by the list but cannot be found.
  if (Jb2Segment*& slot = slotOf(listed->number); !slot) slot = listed;
  return kOk;
}

// Gives the link that holds the number, or the null link where it would go, which add then fills.
// The lowest bit chooses first: after 5 and 1, number 3 passes 5 by branch 1 and 1 by branch 1.
Jb2Segment*& Jb2RetainedSegments::slotOf(uint32_t number) {
  Jb2Segment** slot = &root_;
  for (uint32_t path = number; *slot && (*slot)->number != number; path >>= 1) {
    slot = &(*slot)->branches[path & 1];
  }
  return *slot;
}

HbxResult jb2ResolveReferredSegments(const Jb2Segment& segment, Jb2RetainedSegments& retained,
                                     Buffer<const Jb2Segment*>& referred) {
  const HbxState& state = *segment.state;
  MRC_TRY(hbxAllocated(state, referred.allocate(state.memory, segment.references.size())));
  for (size_t i = 0; i < referred.size(); ++i) {
    referred[i] = retained.find(segment.references[i].number);
    HBX_REQUIRE(state, referred[i], kNullPointer);
  }
  return kOk;
}

HbxResult jb2SelectTable(const HbxState& state, const Jb2TableField& field, uint32_t flags,
                         const Jb2HuffTable*& table) {
  table = nullptr;
  const uint32_t choice = bitField(flags, field.lowestBit, field.bits);
  // A two-bit field leaves 0 to 2 here, which are just the indices of `standard`.
  if (choice == lowBits(field.bits)) return kOk;
  HBX_REQUIRE(state, field.standard[choice] != 0, field.refusal);
  table = &jb2StandardTable(field.standard[choice]);
  return kOk;
}

HbxResult jb2GetReferredTables(const HbxState& state, Jb2Referred referred,
                               std::span<const Jb2HuffTable*> tables) {
  // Each search starts afresh, and an entry once filled no longer matches. With entries 1 and 3
  // null, the first tables segment fills 1 and the second 3; a third would fail.
  const auto nextGap = [&] { return std::find(tables.begin(), tables.end(), nullptr); };
  for (const Jb2Segment* segment : referred) {
    if (segment->type != Jb2SegmentType::kTables) continue;
    HBX_REQUIRE(state, nextGap() != tables.end(), kInvalidParameter);
    *nextGap() = &segment->as<Owned<Jb2OwnedHuffTable>>()->table;
  }
  HBX_REQUIRE(state, nextGap() == tables.end(), kInvalidParameter);
  return kOk;
}

// Needs the custom tables filled in already, since it looks into each entry.
HbxResult jb2CheckOobLines(const HbxState& state, std::span<const Jb2TableField> fields,
                           std::span<const Jb2HuffTable* const> tables) {
  for (size_t i = 0; i < fields.size(); ++i) {
    HBX_REQUIRE(state, tables[i]->hasOob() == fields[i].needsOob, "wrong OOB capabilities");
  }
  return kOk;
}

HbxResult jb2GetReferredSymbols(const Jb2Segment& segment, Jb2SymbolRun& symbols) {
  symbols = {};
  if (segment.type == Jb2SegmentType::kTables) return kOk;
  HBX_REQUIRE(*segment.state, segment.type == Jb2SegmentType::kSymbolDictionary,
              "bad referenced segment type");
  symbols = segment.as<Jb2SymbolDictionary>().exported.all();
  return kOk;
}

HbxResult jb2ReadRegionInfo(Jb2Source& source, Jb2RegionInfo& region) {
  Box& box = region.box;
  uint8_t flags = 0;
  MRC_TRY(jb2SourceReadFields(source, box.width, box.height, box.x, box.y, flags));
  region.combinationOperator = bitField(flags, 0, 3);
  // Three bits can state up to 7, and op() indexes the operators without a check of its own.
  HBX_REQUIRE(source.state, region.combinationOperator < kCombinationOperators.size(),
              "bad combination operator");
  HBX_REQUIRE(source.state, bitField(flags, 3, 5) == 0, "bad region flags");
  return kOk;
}

HbxResult jb2PlaceRegion(const Jb2Segment& segment, const Jb2Page& page, Box& visible) {
  const Box& box = segment.region.box;
  HBX_REQUIRE(*segment.state, box.width >= 0 && box.height >= 0 && boxOf(page.size).contains(box),
              "region extends off page");
  // If a page of 200 rows has pixels for 50, a region of 30 rows at row 40 passes the check and
  // keeps 10 visible rows.
  visible = intersect(box, boxOf(page.pixels.size()));
  return kOk;
}

}  // namespace mrc
