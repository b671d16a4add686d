// The tags that both containers read alike.
#include "iolayer/src/tiff/tags.h"

namespace mrc::tiff {
namespace {

using enum IoResult;

// The offsets and the byte counts must agree in number. Tiles count as strips.
template <PieceTable TagSet::*table, Buffer<uint32_t> PieceTable::*array>
IoResult keepPieces(const TagValue& value, TagSet& tags) {
  PieceTable& pieces = tags.*table;
  // Whichever of the two tags comes first sets the count, and the other must match it: 4 offsets
  // followed by 3 byte counts answer kCorrupt. Tiles set strips.count as well, which is the bound
  // that locateStrip checks an index against.
  if (pieces.count == 0) tags.strips.count = pieces.count = value.entry.count;
  if (pieces.count != value.entry.count) return kCorrupt;
  return value.readAll(pieces.*array);
}

// The size is tested before readAll, so an oversized entry is refused without its values being
// read.
IoResult keepAnnotations(const TagValue& value, TagSet& tags) {
  return value.entry.units() > UINT16_MAX ? kCorrupt : value.readAll(tags.annotations);
}

// Each tag stands here once, so the order of the rows does not affect the result.
constexpr TagRule kCommonRules[] = {
    {254, keep<&TagSet::subfileType>},
    {256, keep<&TagSet::width>},
    {257, keep<&TagSet::length>},
    {258, keep<&TagSet::bitsPerSample>},
    {259, keep<&TagSet::compression>},
    {262, keep<&TagSet::photometric>},
    {273, keepPieces<&TagSet::strips, &PieceTable::offsets>},
    {277, keep<&TagSet::samplesPerPixel>},
    {278, keep<&TagSet::rowsPerStrip>},
    {279, keepPieces<&TagSet::strips, &PieceTable::byteCounts>},
    {282, keep<&TagSet::xResolution>},
    {283, keep<&TagSet::yResolution>},
    {284, keep<&TagSet::planarConfiguration>},
    {286, keep<&TagSet::xPosition>},
    {287, keep<&TagSet::yPosition>},
    {320, keepColorMap<ColorMapType::kCheckedWithValues>},
    {322, keep<&TagSet::tileWidth>},
    {323, keep<&TagSet::tileLength>},
    {324, keepPieces<&TagSet::tiles, &PieceTable::offsets>},
    {325, keepPieces<&TagSet::tiles, &PieceTable::byteCounts>},
    {330, keep<&TagSet::subIfds>},
    {34730, keepAnnotations},
};

}  // namespace

IoResult storeTag(const TagValue& value, std::span<const TagRule> ownRules, TagSet& tags) {
  // The container's own rules are searched first and the first match ends the search, so a
  // container replaces a common rule by listing the same tag.
  for (const std::span<const TagRule> rules : {ownRules, std::span<const TagRule>(kCommonRules)}) {
    for (const TagRule& rule : rules) {
      if (rule.tag == value.entry.tag) return rule.store(value, tags);
    }
  }
  // A tag without a rule is skipped as a success, so unknown tags do not stop a page from being
  // read.
  return kOk;
}

}  // namespace mrc::tiff
