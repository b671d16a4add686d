// The encoding side of ITU-T T.88 6.4, 6.5, 7.2, 7.4 and Annex B.
#include "tests/support/jbig2_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <numeric>
#include <stdexcept>

#include "jb2/src/libjbig2/hufftable.h"
#include "tests/support/ccitt_encoder.h"

namespace mrc::test::jbig2 {
namespace {

// Codes count up through the lengths, and within a length in the order given.
std::vector<uint64_t> assignCodes(const std::vector<int>& lengths) {
  // An entry of length 0 gets no code and keeps the 0 from here, so callers must check the length
  // before they use it.
  std::vector<uint64_t> codes(lengths.size());
  uint64_t next = 0;
  // Doubling `next` appends a zero bit, so longer codes start just after the shorter ones and no
  // code is the prefix of another. Lengths {2, 1, 2} give the second entry 0, and the first and
  // third 10 and 11.
  for (int length = 1; length <= 32; ++length, next *= 2) {
    for (size_t i = 0; i < lengths.size(); ++i) {
      if (lengths[i] == length) codes[i] = next++;
    }
  }
  return codes;
}

// Gives the bound one past the last value that the ordinary lines cover, in 64 bits because the
// sum can pass the 32-bit range.
int64_t highOf(const Table& table) {
  int64_t high = table.low;
  for (const Table::Line& line : table.lines) high += int64_t{1} << line.range;
  return high;
}

// The value of a table's field in a segment's flags. A custom table joins the stream.
int choose(Stream& stream, const Table& table, int firstStandard, int customValue,
           std::vector<uint32_t>& referred) {
  // The flags count the standard tables from the first one allowed for the field: for widths,
  // table 2 gives 0 and table 3 gives 1.
  if (table.number != 0) return table.number - firstStandard;
  // This runs while the caller is still building its own segment, so the table gets the lower
  // number. Several custom tables are referred to in the order of the calls to `choose`.
  referred.push_back(stream.add(kTables, table.write()));
  return customValue;
}

// Needs at least one symbol, and all of them of one height. Their bitmaps are stored side by side
// as a single picture.
void putHeightClass(BitWriter& out, std::span<const Picture> symbols,
                    const DictionaryOptions& options) {
  int width = 0;
  int total = 0;
  for (const Picture& symbol : symbols) {
    // Each width is coded as the step from the one before, starting at 0 for each class: widths 5,
    // 8, 8 go out as 5, 3, 0 and make a collective bitmap 21 wide.
    options.deltaWidth.put(out, symbol.width - width);
    width = symbol.width;
    total += width;
  }
  options.deltaWidth.put(out, kOob);

  Picture collective(total, symbols[0].height, 1);
  int left = 0;
  for (const Picture& symbol : symbols) {
    combine(collective, symbol, {left, 0});
    left += symbol.width;
  }
  const ByteString bitmap = options.rawBitmaps ? collective.packed() : encodeT6(collective);
  // A size of 0 tells the decoder that the bitmap is uncompressed; it then works out the byte
  // count from the width and height.
  options.bitmapSize.put(out, options.rawBitmaps ? 0 : bitmap.size());
  // The bitmap starts on a byte boundary, so the bits left over after the Huffman codes are filled
  // up first.
  out.alignToByte();
  out.putBytes(bitmap);
}

// Frequent symbols get short codes, and unused ones none.
std::vector<int> codeLengthsOf(size_t symbolCount, const std::vector<TokenPlacement>& placements) {
  std::vector<int> lengths(symbolCount);
  for (const TokenPlacement& placement : placements) ++lengths[placement.symbol];
  for (int& uses : lengths) {
    // With 8 placements, a symbol used 4 times gets bit_width(2) = 2 bits, and one used once gets
    // 4. A length is more than log2(total / uses), so the shares of the code space add up to less
    // than 1 and assignCodes cannot run out of codes.
    if (uses > 0) uses = static_cast<int>(std::bit_width(placements.size() / uses));
  }
  return lengths;
}

// All 35 run codes are six bits long, so each is its own number.
void putCodeLengths(BitWriter& out, const std::vector<int>& lengths) {
  constexpr int kRunCodeBits = 6;
  for (int code = 0; code < 35; ++code) out.put(kRunCodeBits, 4);
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
    // Cuts the run to what the extra bits can state, and leaves the rest to the next turn of the
    // loop. Code 34 covers 11 to 138 zeros, so 150 zeros go out as 138 and then 12.
    const auto repeat = [&](int code, size_t least, int bits) {
      run = std::min(run, least + (1 << bits) - 1);
      out.put(code, kRunCodeBits);
      out.put(run - least, bits);
      i += run;
    };
    if (lengths[i] == 0 && run >= 11) {
      repeat(34, 11, 7);
    } else if (lengths[i] == 0 && run >= 3) {
      // Covers 3 to 10 zeros. One or two zeros go out as plain lengths.
      repeat(33, 3, 3);
    } else if (i > 0 && lengths[i] == lengths[i - 1] && run >= 3) {
      // Code 32 repeats the length before it 3 to 6 times, so the first of a run of nonzero
      // lengths has to go out plainly.
      repeat(32, 3, 2);
    } else {
      out.put(lengths[i++], kRunCodeBits);
    }
  }
  // The symbol instances start on a new byte.
  out.alignToByte();
}

// One placed symbol in strip coordinates: s runs along the strip and t across it. For transposed
// text s is y and t is x.
struct Instance {
  int s;  // Of its first and last pixels along the strip.
  int lastS;
  int t;  // Of its reference corner.
  int symbol;
};

// Groups the placements by strip. The map puts the strips in ascending order, as their coded steps
// need, while instances within a strip keep the order of `placements`.
std::map<int, std::vector<Instance>> stripsOf(const std::vector<Picture>& symbols,
                                              const std::vector<TokenPlacement>& placements,
                                              const TextOptions& options) {
  const bool right = options.corner == kBottomRight || options.corner == kTopRight;
  const bool bottom = options.corner == kBottomLeft || options.corner == kBottomRight;
  std::map<int, std::vector<Instance>> strips;
  for (const auto& [symbol, x, y] : placements) {
    const int lastX = x + symbols[symbol].width - 1;
    const int lastY = y + symbols[symbol].height - 1;
    const Instance instance = options.transposed ? Instance{y, lastY, right ? lastX : x, symbol}
                                                 : Instance{x, lastX, bottom ? lastY : y, symbol};
    // With a logStripSize of 2, a t of 9 falls in strip 2; its remaining offset of 1 is coded with
    // the instance.
    strips[instance.t >> options.logStripSize].push_back(instance);
  }
  return strips;
}

void putInstances(BitWriter& out, const std::map<int, std::vector<Instance>>& strips,
                  const std::vector<int>& lengths, const TextOptions& options) {
  // The decoder rebuilds these codes from the lengths that putCodeLengths wrote, so both must be
  // given the same vector.
  const std::vector<uint64_t> codes = assignCodes(lengths);
  // The standard tables for T have only steps of 1 and more.
  int lastStrip = std::min(strips.empty() ? 0 : strips.begin()->first, 0) - 1;
  options.deltaT.put(out, -lastStrip);
  int firstS = 0;
  for (const auto& [strip, instances] : strips) {
    options.deltaT.put(out, strip - std::exchange(lastStrip, strip));
    // The first s of a strip is coded against the first s of the strip before, not against its
    // last instance.
    options.firstS.put(out, instances[0].s - std::exchange(firstS, instances[0].s));
    for (size_t i = 0; i < instances.size(); ++i) {
      // Later instances are coded by the distance from the last pixel of the one before: from 9 to
      // 12 with an sOffset of 1 is 2.
      if (i > 0) options.deltaS.put(out, instances[i].s - instances[i - 1].lastS - options.sOffset);
      // The strip already tells the upper bits of t, so only the lowest logStripSize bits are left
      // to state, and none when strips are one row high.
      out.put(instances[i].t, options.logStripSize);
      out.put(codes[instances[i].symbol], lengths[instances[i].symbol]);
    }
    // Out-of-band in the table for s ends the strip, so this table must have such a code.
    options.deltaS.put(out, kOob);
  }
}

}  // namespace

Table Table::standard(int number) {
  const auto lines = jb2StandardTable(number).lines;
  // Only the start of the first line is kept. The other starts follow from the range lengths,
  // which `put` and highOf add up.
  Table table = {.low = static_cast<int32_t>(lines[0].rangeLow), .number = number};
  for (const Jb2HuffLine& line : lines) {
    if (line.kind == Jb2HuffLine::kOrdinary)
      table.lines.push_back({line.prefixLength, line.rangeLength});
    if (line.kind == Jb2HuffLine::kLower) table.lowerPrefix = line.prefixLength;
    if (line.kind == Jb2HuffLine::kUpper) table.upperPrefix = line.prefixLength;
    if (line.kind == Jb2HuffLine::kOob) table.oobPrefix = line.prefixLength;
  }
  return table;
}

Table Table::custom(int number) {
  Table table = standard(number);
  // A number of 0 makes `choose` write the table out as a segment.
  table.number = 0;
  return table;
}

// Finds the line that covers the value, then writes its prefix code and the offset within the
// line. No value stands for out-of-band.
void Table::put(BitWriter& out, std::optional<int64_t> value) const {
  std::vector<int> lengths;
  for (const Line& line : lines) lengths.push_back(line.prefix);
  // Codes of equal length are numbered in this order, which is also the one in which `write` lists
  // the lines. A change to one must be made to both.
  lengths.insert(lengths.end(), {lowerPrefix, upperPrefix, oobPrefix});
  const auto putLine = [&](size_t index, int64_t offset, int bits) {
    if (lengths[index] == 0) throw std::invalid_argument("the table has no code for a value");
    out.put(assignCodes(lengths)[index], lengths[index]);
    out.put(offset, bits);
  };

  if (!value) return putLine(lines.size() + 2, 0, 0);
  int64_t offset = *value - low;
  // The lower line counts downwards from low - 1: with a low of -5, the value -7 has the offset 1.
  if (offset < 0) return putLine(lines.size(), -1 - offset, 32);
  // Takes off the size of each line passed. For ranges of 4 and 8 bits from 0, the value 20 leaves
  // 4 after the first line's 16 values and goes out in the second line as 4 in 8 bits.
  for (size_t i = 0; i < lines.size(); offset -= int64_t{1} << lines[i++].range) {
    if (offset >> lines[i].range == 0) return putLine(i, offset, lines[i].range);
  }
  // What remains counts from the end of the last ordinary line.
  putLine(lines.size() + 1, offset, 32);
}

ByteString Table::write() const {
  constexpr int kPrefixBits = 6;
  constexpr int kRangeBits = 7;
  BitWriter out;
  // The field widths are stored less one, and the lowest bit says whether an out-of-band line
  // follows. With one, the byte is 0x6B.
  out.put((kRangeBits - 1) << 4 | (kPrefixBits - 1) << 1 | (oobPrefix > 0), 8);
  out.put(low, 32);
  // The field holds a signed 32-bit number, so a table that reaches beyond that is cut off at the
  // largest.
  out.put(std::min<int64_t>(highOf(*this), INT32_MAX), 32);
  for (const Line& line : lines)
    out.put(line.prefix << kRangeBits | line.range, kPrefixBits + kRangeBits);
  out.put(lowerPrefix, kPrefixBits);
  out.put(upperPrefix, kPrefixBits);
  if (oobPrefix > 0) out.put(oobPrefix, kPrefixBits);
  return out.bytes();
}

ByteString Segment::write() const {
  BitWriter out;
  out.put(number, 32);
  // Bit 6 announces a page number of four bytes instead of one, and must agree with the width
  // written below.
  out.put(type | (page > 255 ? 0x40 : 0), 8);
  // The short form has three bits for the count and shares its byte with the retain flags. Two
  // references and a set flag give 0x41.
  if (referred.size() <= 4) {
    out.put(referred.size() << 5 | retain, 8);
  } else {
    out.put(0xE0000000 | referred.size(), 32);
    out.put(retain, 8);
    // The long form has one flag for the segment itself and one for each reference. Eight
    // references need nine bits, so one more byte follows the first.
    out.putBytes(ByteString(referred.size() / 8));
  }
  // The width depends on this segment's own number, which suffices because a segment refers only
  // to lower numbers.
  for (const uint32_t other : referred)
    out.put(other, number <= 256 ? 8 : number <= 65536 ? 16 : 32);
  out.put(page, page > 255 ? 32 : 8);
  out.put(claimedLength.value_or(data.size()), 32);
  out.putBytes(data);
  return out.bytes();
}

uint32_t Stream::add(int type, ByteString data, std::vector<uint32_t> referred) {
  // Dictionaries and tables belong to page 0, which means no particular page, and are marked as
  // retained for later segments.
  const bool shared = type == kDictionary || type == kTables;
  segments.push_back(
      {type, std::move(data), std::move(referred), nextNumber, shared, shared ? 0u : 1u});
  return nextNumber++;
}

uint32_t Stream::addPage(Size size, bool defaultPixel, int stripeRows) {
  constexpr int kAnyOperator = 0x40;
  constexpr int kStriped = 0x8000;
  BitWriter out;
  // The zeros are the resolutions, which are thereby left unknown.
  for (const int32_t field : {size.width, size.height, 0, 0}) out.put(field, 32);
  out.put(kAnyOperator | defaultPixel << 2, 8);
  out.put(stripeRows > 0 ? kStriped | stripeRows : 0, 16);
  return add(kPageInfo, out.bytes());
}

uint32_t Stream::addEndOfStripe(int lastRow) {
  BitWriter out;
  out.put(lastRow, 32);
  return add(kEndOfStripe, out.bytes());
}

uint32_t Stream::addDictionary(const std::vector<Picture>& symbols,
                               const DictionaryOptions& options) {
  std::vector<uint32_t> runs = options.exportRuns;
  // Runs alternate between skipped and exported symbols, starting with skipped. {2, 3} passes over
  // two imported symbols and exports the three new ones.
  if (runs.empty()) runs = {0, static_cast<uint32_t>(symbols.size())};
  uint32_t exported = 0;
  for (size_t i = 1; i < runs.size(); i += 2) exported += runs[i];

  std::vector<uint32_t> referred = options.imports;
  int flags = 1;
  // The calls must stay in this order, after the imports: a decoder hands out the custom tables in
  // the order in which they are referred to.
  flags |= choose(*this, options.deltaHeight, 4, 3, referred) << 2;
  flags |= choose(*this, options.deltaWidth, 2, 3, referred) << 4;
  flags |= choose(*this, options.bitmapSize, 1, 1, referred) << 6;
  BitWriter out;
  out.put(flags, 16);
  out.put(exported, 32);
  out.put(symbols.size(), 32);

  int height = 0;
  for (auto first = symbols.begin(); first != symbols.end();) {
    options.deltaHeight.put(out, first->height - std::exchange(height, first->height));
    // A height class ends at the first symbol of another height. Symbols of one height that lie
    // apart form several classes, and a smaller height after a larger one needs a table with codes
    // for negative steps.
    const auto end = std::find_if(first, symbols.end(),
                                  [&](const Picture& symbol) { return symbol.height != height; });
    putHeightClass(out, {std::exchange(first, end), end}, options);
  }
  // Export runs use standard table 1, whatever tables the options choose.
  for (const uint32_t run : runs) Table::standard(1).put(out, run);
  return add(kDictionary, out.bytes(), referred);
}

uint32_t Stream::addText(Box region, const std::vector<uint32_t>& dictionaries,
                         const std::vector<Picture>& symbols,
                         const std::vector<TokenPlacement>& placements,
                         const TextOptions& options) {
  std::vector<uint32_t> referred = dictionaries;
  int tables = choose(*this, options.firstS, 6, 3, referred);
  tables |= choose(*this, options.deltaS, 8, 3, referred) << 2;
  tables |= choose(*this, options.deltaT, 11, 3, referred) << 4;

  BitWriter out;
  out.putBytes(regionInfo(region, options.regionOperator));
  // The offset is a five-bit two's complement number, from -16 to 15: -3 is stored as 29.
  out.put(1 | options.logStripSize << 2 | options.corner << 4 | options.transposed << 6 |
              options.symbolOperator << 7 | options.defaultPixel << 9 |
              (options.sOffset & 31) << 10,
          16);
  out.put(tables, 16);
  out.put(placements.size(), 32);
  // Placements name symbols by their index in `symbols`, so that order must match the exported
  // order of the dictionaries.
  const std::vector<int> lengths = codeLengthsOf(symbols.size(), placements);
  putCodeLengths(out, lengths);
  putInstances(out, stripsOf(symbols, placements, options), lengths, options);
  return add(kText, out.bytes(), referred);
}

uint32_t Stream::addGeneric(const Picture& picture, Point at, Operator op) {
  constexpr int kMmr = 1;
  BitWriter out;
  out.putBytes(regionInfo(boxAt(at, {picture.width, picture.height}), op));
  out.put(kMmr, 8);
  out.putBytes(encodeT6(picture));
  return add(kGeneric, out.bytes());
}

// `last` is inclusive, so write(0, 0) gives the first segment alone and write(1) all those after
// it.
ByteString Stream::write(size_t first, std::optional<size_t> last) const {
  ByteString bytes;
  for (size_t i = first; i < (last ? *last + 1 : segments.size()); ++i) {
    const ByteString segment = segments[i].write();
    bytes.insert(bytes.end(), segment.begin(), segment.end());
  }
  return bytes;
}

void combine(Picture& destination, const Picture& source, Point at, int op) {
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      // Parts of the source beyond the destination's edges are dropped.
      if (!destination.contains(at.x + x, at.y + y)) continue;
      uint8_t& d = destination.at(at.x + x, at.y + y);
      const uint8_t s = source.at(x, y);
      // All five results are computed and `op` picks one. The comparison equals XNOR only for
      // samples of 0 and 1.
      d = std::array<int, 5>{d | s, d & s, d ^ s, d == s, s}[op];
    }
  }
}

ByteString regionInfo(Box region, Operator op) {
  BitWriter out;
  for (const int32_t field : {region.width, region.height, region.x, region.y}) out.put(field, 32);
  out.put(op, 8);
  return out.bytes();
}

Stream streamOf(const Picture& picture, const TextOptions& text,
                const DictionaryOptions& dictionary) {
  const TokenText tokens = tokenise({picture});
  std::vector<int> order(tokens.symbols.size());
  std::iota(order.begin(), order.end(), 0);
  const auto sizeOf = [&](int i) {
    return std::pair(tokens.symbols[i].height, tokens.symbols[i].width);
  };
  // Sorting by height and then width gives one class per height and no negative steps, which the
  // default tables for sizes could not code.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sizeOf(a) < sizeOf(b); });

  std::vector<Picture> symbols;
  std::vector<int> ids(order.size());
  for (const int index : order) {
    // Maps an old index to its new one: the order {2, 0, 1} gives ids {1, 2, 0}.
    ids[index] = static_cast<int>(symbols.size());
    symbols.push_back(tokens.symbols[index]);
  }
  std::vector<TokenPlacement> placements = tokens.pages[0].placements;
  // Placements still carry the tokeniser's indices and must follow the symbols to their new
  // places.
  for (TokenPlacement& placement : placements) placement.symbol = ids[placement.symbol];

  Stream stream;
  const Size size = {picture.width, picture.height};
  const uint32_t number = stream.addDictionary(symbols, dictionary);
  stream.addPage(size);
  stream.addText(boxOf(size), {number}, symbols, placements, text);
  return stream;
}

}  // namespace mrc::test::jbig2
