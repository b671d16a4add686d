// The symbol dictionary segment: ITU-T T.88 7.4.2 and 6.5, without refinement and aggregation.
#include <algorithm>

#include "imagelib/core/pcconv.h"
#include "jb2/src/libjbig2/decint.h"
#include "jb2/src/libjbig2/left_out.h"
#include "jb2/src/libjbig2/segment_util.h"

namespace mrc {
namespace {

using enum HbxResult;

// The aggregate counts would serve aggregation.
enum TableUse { kDeltaHeight, kDeltaWidth, kBitmapSize, kAggregateCount, kTableUses };
// Decodes a symbol dictionary by reading its header, preparing the bitmap contexts, decoding the
// new symbols by height class and finally reading which symbols to export. A Decoding carries the
// coded data, the integer decoders and the growing dictionary through these steps, which must keep
// the order of the stream they all consume. Arithmetic-coded symbols get a bitmap each, while
// Huffman-coded ones share one per height class. The segment receives the dictionary only at the
// end, so a failure leaves its data untouched.
constexpr size_t kDecodedUses = kBitmapSize + 1;

// The segment's Huffman table selections, named as T.88 names their fields.
constexpr Jb2TableField kTableFields[kTableUses] = {
    {2, 2, {4, 5}, "bad SDHUFFDH specification"},
    {4, 2, {2, 3}, "bad SDHUFFDW specification", true},
    {6, 1, {1}},
    {7, 1, {1}},
};
// Used for the export run lengths of Huffman-coded data, whatever tables the header selects.
constexpr int kExportTable = 1;

constexpr char kTooManyExports[] = "too many symbols exported";

struct Header {
  bool huffman = false;
  bool aggregated = false;
  bool contextsUsed = false;
  bool contextsRetained = false;
  Jb2GenericParams generic;
  std::array<const Jb2HuffTable*, kTableUses> tables = {};
  uint32_t exportedCount = 0;
  uint32_t newCount = 0;
};

// A dictionary while it is decoded.
struct Decoding {
  // The decoders hold pointers into `coded`, so a Decoding must stay where it is once they have
  // been made.
  Jb2File& file;
  const HbxState& state;
  const Header& header;
  Jb2CodedData coded;
  Jb2SymbolDictionary dictionary{state.memory};
  std::array<OwnedIntDecoder, kDecodedUses> decoders;  // By table use.
};

HbxResult readFlags(Jb2Source& source, Header& header) {
  uint16_t flags = 0;
  MRC_TRY(jb2SourceReadFields(source, flags));
  header.huffman = bitField(flags, 0);
  header.aggregated = bitField(flags, 1);
  header.contextsUsed = bitField(flags, 8);
  header.contextsRetained = bitField(flags, 9);
  header.generic.templateNumber = bitField(flags, 10, 2);

  // Bits 2 to 7 are the table selections, which mean nothing without Huffman coding, so flags of
  // 0x0004 are refused.
  HBX_REQUIRE(source.state, header.huffman || bitField(flags, 2, 6) == 0,
              "non-zero Huffman table specifier in non-Huffman symbol dictionary");
  for (size_t use = 0; use < kTableUses; ++use) {
    MRC_TRY(jb2SelectTable(source.state, kTableFields[use], flags, header.tables[use]));
  }
  HBX_REQUIRE(source.state, !header.huffman || !(header.contextsUsed || header.contextsRetained),
              "context used or retained in Huffman symbol dictionary");
  return kOk;
}

HbxResult readHeader(Jb2Source& source, Jb2Referred referred, Header& header) {
  MRC_TRY(readFlags(source, header));
  uint32_t bytesRead = 0;
  if (!header.huffman) MRC_TRY(jb2DecodeGABParams(source, header.generic, bytesRead));
  // With aggregation the answer of jb2DecodeRABParams is the final one, and the counts below are
  // not read.
  if (header.aggregated) return jb2DecodeRABParams(source);
  MRC_TRY(jb2SourceReadFields(source, header.exportedCount, header.newCount));
  // One test covers both counts, since the OR has its top bit set if either of them does.
  HBX_REQUIRE(source.state, std::in_range<int32_t>(header.exportedCount | header.newCount),
              kBadData);
  // Tables from referred-to segments are filled in first, because the check of out-of-band lines
  // has to see the final table of each use.
  MRC_TRY(jb2GetReferredTables(source.state, referred, header.tables));
  return jb2CheckOobLines(source.state, kTableFields, header.tables);
}

HbxResult inheritContexts(const HbxState& state, Jb2Referred referred, MutableBytes contexts) {
  const auto isDictionary = [](const Jb2Segment* segment) {
    return segment->type == Jb2SegmentType::kSymbolDictionary;
  };
  // This also rules out an empty list, which `referred.back()` below could not take.
  HBX_REQUIRE(state, std::any_of(referred.begin(), referred.end(), isDictionary),
              "contexts used, but no symbol dictionary referenced");
  // The contexts come from the last referred-to segment only; a dictionary earlier in the list
  // doesn't help.
  HBX_REQUIRE(state, isDictionary(referred.back()),
              "non-Huffman symbol dictionary referencing non-symbol dictionary segment");
  const Bytes retained = referred.back()->as<Jb2SymbolDictionary>().genericContexts.span();
  HBX_REQUIRE(state, !retained.empty(),
              "symbol dictionary attempting to use non-retained contexts");
  // Keeps the copy within the retained array. A larger array passes, and only its first part is
  // used.
  HBX_REQUIRE(state, retained.size() >= contexts.size(), "retained contexts of another template");
  // Decoding goes on to change the contexts, so it works on a copy and the referred-to dictionary
  // keeps its own for others.
  std::copy_n(retained.begin(), contexts.size(), contexts.begin());
  return kOk;
}

HbxResult prepareContexts(Decoding& decoding, Jb2Referred referred) {
  const HbxState& state = decoding.state;
  Buffer<uint8_t>& contexts = decoding.dictionary.genericContexts;
  const size_t count = jb2GABContextsNeeded(decoding.header.generic);
  MRC_TRY(hbxAllocated(state, contexts.allocateZeroed(state.memory, count)));
  return decoding.header.contextsUsed ? inheritContexts(state, referred, contexts.span()) : kOk;
}

// Gives the dictionary a white bitmap. A few bits can fill a huge one, so all those of a stream
// together get no more memory than one image may have.
HbxResult addBitmap(Decoding& decoding, Size size, BitmapSlice& bitmap) {
  const std::optional<int32_t> bytes = imPackedBytes(size);
  // The total lives in the file and is tested before allocating. After 2000000000 bytes, a bitmap
  // of 200000000 more would pass 2147483647 and is refused.
  decoding.file.symbolBytes += bytes.value_or(0);
  HBX_REQUIRE(decoding.state, bytes && std::in_range<int32_t>(decoding.file.symbolBytes),
              kOutOfMemory);
  Buffer<uint32_t> words;
  MRC_TRY(hbxAllocated(decoding.state,
                       words.allocateZeroed(decoding.state.memory, *bytes / kWordBytes)));
  // The slice borrows the words that the dictionary takes over on the next line, so it is good
  // only as long as the dictionary keeps its bitmaps.
  bitmap = {words.data(), static_cast<int32_t>(wordsFor(size.width, 1)), 0, size};
  return hbxAllocated(decoding.state, decoding.dictionary.bitmaps.push(std::move(words)));
}

HbxResult decodeOwnBitmap(Decoding& decoding, Jb2Symbol& symbol) {
  MRC_TRY(addBitmap(decoding, symbol.size, symbol));
  // A symbol without width is valid and still counts, but takes no coded data for pixels.
  if (symbol.size.width == 0) return kOk;
  return jb2ArithDecodeGenericBitmap(decoding.state, symbol.plane(), decoding.header.generic,
                                     decoding.dictionary.genericContexts.span(), decoding.coded.mq);
}

// Turns each row into words where it lies. The bytes of its last word that it does not fill are
// those of a white bitmap.
HbxResult readRawRows(Jb2Source& source, const PlaneView& bitmap) {
  // A row of 20 pixels takes 3 bytes in the stream, though it fills a whole word in memory.
  const size_t rowBytes = ceilDiv(bitmap.width, 8);
  const LineConverter toWords = ip_selectSwapLineFunc(false);
  for (int32_t y = 0; rowBytes > 0 && y < bitmap.height; ++y) {
    MRC_TRY(jb2SourceRead(source, {bitmap.row(y), rowBytes}));
    toWords(bitmap.row(y), bitmap.row(y), bitmap.wordsPerRow());
  }
  return kOk;
}

HbxResult decodeCollectiveBitmap(Decoding& decoding, Size size, BitmapSlice& collective) {
  Jb2Int codedLength;
  MRC_TRY(jb2DecodeInt(*decoding.decoders[kBitmapSize], codedLength));
  HBX_REQUIRE(decoding.state, codedLength.value >= 0, kBadData);
  // Length 0 doesn't mean an empty bitmap: it announces uncompressed rows, whose size follows from
  // the dimensions. 20 by 10 pixels take 3 * 10 = 30 bytes.
  const bool raw = codedLength.value == 0;

  Jb2Source& source = decoding.coded.source;
  // The bitmap is read from the source directly, past the bit reader. Syncing before and resetting
  // after keep the two agreed on the position; without them the next integer would be read from
  // the wrong place.
  jbfSync(decoding.coded.bits);
  MRC_TRY(jb2SourceExpect(source, raw ? ceilDiv(size.width, 8) * size.height : codedLength.value));
  MRC_TRY(addBitmap(decoding, size, collective));
  MRC_TRY(raw ? readRawRows(source, collective.plane())
              : jb2MMRDecodeBitmapFromSource(source, codedLength.value, collective.plane()));
  jbfReset(decoding.coded.bits);
  return kOk;
}

// No pixel is copied: the symbol is drawn straight from its columns of the collective bitmap.
Jb2Symbol jb2ExtractSymbolBitmap(const BitmapSlice& collective, int32_t column, int32_t width) {
  return {collective.words, collective.wordsPerRow, column, {width, collective.size.height}};
}

// Adds the symbols of one height class. Huffman-coded ones get only their size.
HbxResult decodeSymbols(Decoding& decoding, int32_t height) {
  const HbxState& state = decoding.state;
  Vector<Jb2Symbol>& newSymbols = decoding.dictionary.newSymbols;
  // Widths are coded as differences within the class: 5, 2 and -3 give widths 5, 7 and 4. The
  // 64-bit sum is checked after each step, so it can't overflow.
  for (int64_t width = 0;;) {
    Jb2Int delta;
    MRC_TRY(jb2DecodeInt(*decoding.decoders[kDeltaWidth], delta));
    if (delta.oob) return kOk;
    width += delta.value;
    // Tested after the out-of-band value, so a class may end exactly at the announced count and
    // only a further symbol is an error.
    HBX_REQUIRE(state, newSymbols.size() < decoding.header.newCount, "too many symbols");
    HBX_REQUIRE(state, width >= 0, "bad symbol width");
    HBX_REQUIRE(state, std::in_range<int32_t>(width), kOutOfMemory);
    Jb2Symbol symbol = {.size = {static_cast<int32_t>(width), height}};
    if (!decoding.header.huffman) MRC_TRY(decodeOwnBitmap(decoding, symbol));
    MRC_TRY(hbxAllocated(state, newSymbols.push(symbol)));
  }
}

HbxResult shareCollectiveBitmap(Decoding& decoding, std::span<Jb2Symbol> symbols, int32_t height) {
  int64_t width = 0;
  for (const Jb2Symbol& symbol : symbols) width += symbol.size.width;
  HBX_REQUIRE(decoding.state, std::in_range<int32_t>(width), kOutOfMemory);
  BitmapSlice collective;
  MRC_TRY(decodeCollectiveBitmap(decoding, {static_cast<int32_t>(width), height}, collective));
  // The symbols lie side by side in the order they were decoded: widths 5, 7 and 4 get columns 0,
  // 5 and 12 of a bitmap 16 pixels wide.
  int32_t column = 0;
  for (Jb2Symbol& symbol : symbols) {
    // Overwrites the symbol, which until now held just its size. The width stays the same, so the
    // next line can still use it.
    symbol = jb2ExtractSymbolBitmap(collective, column, symbol.size.width);
    column += symbol.size.width;
  }
  return kOk;
}

HbxResult jb2DecodeHeightClasses(Decoding& decoding) {
  // Makes decoders for the first three table uses only, as many as the array holds.
  MRC_TRY(jb2NewIntDecoders(decoding.coded, decoding.header.tables, decoding.decoders));

  Vector<Jb2Symbol>& newSymbols = decoding.dictionary.newSymbols;
  // Heights add up from class to class: differences 10 and 4 give heights 10 and 14. A class may
  // hold no symbols and then merely changes the height.
  for (int32_t height = 0; newSymbols.size() < decoding.header.newCount;) {
    Jb2Int delta;
    MRC_TRY(jb2DecodeInt(*decoding.decoders[kDeltaHeight], delta));
    HBX_REQUIRE(decoding.state, std::in_range<int32_t>(int64_t{height} + delta.value),
                kOutOfMemory);
    height += delta.value;
    HBX_REQUIRE(decoding.state, height > 0, "bad height class height");
    // An index rather than a pointer, because the array may move while the class adds symbols.
    const size_t first = newSymbols.size();
    MRC_TRY(decodeSymbols(decoding, height));
    if (!decoding.header.huffman) continue;
    MRC_TRY(shareCollectiveBitmap(decoding, newSymbols.span().subspan(first), height));
  }
  return kOk;
}

// Exports symbols of a referred-to dictionary, which goes on holding them.
HbxResult jb2CopySymbols(Decoding& decoding, const Jb2SymbolRun& symbols) {
  return hbxAllocated(decoding.state, decoding.dictionary.exported.append(symbols));
}

// New symbols belong to the dictionary already, so they too are only referred to.
constexpr auto jb2MoveSymbols = jb2CopySymbols;

// Walks the symbols that may be exported: those of the referred-to segments, then the new ones.
class ExportCandidates {
 public:
  ExportCandidates(const HbxState& state, Jb2Referred referred, const Vector<Jb2Symbol>& newSymbols)
      : state_(state),
        referred_(referred),
        newSymbols_{
            {.array = newSymbols.data(), .count = static_cast<uint32_t>(newSymbols.size())}} {}

  // Gives at least one symbol and at most `most`, all from one segment.
  HbxResult take(uint32_t most, Jb2SymbolRun& taken) {
    // Passes over segments that yield no symbols. What an earlier call left in `rest_` is used up
    // before the next segment is opened.
    for (; rest_.count == 0 && !referred_.empty(); referred_ = referred_.subspan(1)) {
      MRC_TRY(jb2GetReferredSymbols(*referred_.front(), rest_));
    }
    if (rest_.count == 0) {
      // The new symbols are handed over once. When they too are used up, the exchange yields an
      // empty run and the check below fails instead of starting over.
      rest_ = std::exchange(newSymbols_, {});
      reachedNew_ = true;
    }
    HBX_REQUIRE(state_, rest_.count > 0, kTooManyExports);
    // May give fewer than asked for: with 3 symbols left in a segment, a request for 5 gives 3,
    // and the caller asks again for 2.
    taken = rest_.take(most);
    return kOk;
  }

  bool reachedNew() const { return reachedNew_; }

 private:
  const HbxState& state_;
  Jb2Referred referred_;
  Jb2SymbolRun newSymbols_;
  Jb2SymbolRun rest_;
  bool reachedNew_ = false;
};

// Stops with the last exported symbol, so a final run of others stays unread.
HbxResult exportSymbols(Decoding& decoding, Jb2Referred referred) {
  OwnedIntDecoder runLengths;
  MRC_TRY(jb2NewIntDecoder(decoding.coded, &jb2StandardTable(kExportTable), runLengths));
  // Takes the address of the new symbols, so it must come after the last of them has been added.
  ExportCandidates candidates(decoding.state, referred, decoding.dictionary.newSymbols);
  const auto missing = [&] {
    return decoding.header.exportedCount - decoding.dictionary.exported.size();
  };

  // Runs alternate and the first one is skipped: with 3 symbols to export, runs 2 and 3 pass over
  // two candidates and export the next three. If the very first candidate is exported, the stream
  // begins with a run of 0.
  for (bool exporting = false; missing() > 0; exporting = !exporting) {
    Jb2Int run;
    MRC_TRY(jb2DecodeInt(*runLengths, run));
    HBX_REQUIRE(decoding.state, run.value >= 0, kBadData);
    uint32_t left = run.value;
    // Keeps `missing` from wrapping below zero. Skipped runs need no such test, as `take` fails
    // when the candidates run out.
    HBX_REQUIRE(decoding.state, !exporting || left <= missing(), kTooManyExports);
    // `take` gives at least one symbol or fails, so each round brings `left` closer to 0.
    for (Jb2SymbolRun symbols; left > 0; left -= symbols.count) {
      MRC_TRY(candidates.take(left, symbols));
      if (!exporting) continue;
      MRC_TRY(candidates.reachedNew() ? jb2MoveSymbols(decoding, symbols)
                                      : jb2CopySymbols(decoding, symbols));
    }
  }
  return hbxAllocated(decoding.state, decoding.dictionary.exported.finish());
}

}  // namespace

HbxResult jb2DecodeSymDict(Jb2File& file, Jb2Source& source, Jb2Segment& segment,
                           Jb2Referred referred) {
  Header header;
  MRC_TRY(readHeader(source, referred, header));
  Decoding decoding = {file, source.state, header, {source, header.huffman}};
  if (!header.huffman) MRC_TRY(prepareContexts(decoding, referred));

  MRC_TRY(decoding.coded.start());
  MRC_TRY(jb2DecodeHeightClasses(decoding));
  MRC_TRY(exportSymbols(decoding, referred));
  // Comes after the export runs, since they are the last of the coded data.
  MRC_TRY(decoding.coded.finish());

  // An empty buffer is how inheritContexts recognizes a dictionary that didn't retain its
  // contexts.
  if (!header.contextsRetained) decoding.dictionary.genericContexts = {};
  // The symbols point to words that the dictionary's bitmaps own, so both have to move together.
  segment.data = std::move(decoding.dictionary);
  return kOk;
}

void jb2FreeSymDictSegment(Jb2Segment& segment) { segment.data = {}; }

}  // namespace mrc
