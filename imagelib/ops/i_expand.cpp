// Replicating one channel by 2, 4, 8 or 16, with one table look-up for each byte of the source.
#include <cstring>

#include "imagelib/ops/expand.h"
#include "imagelib/ops/expansion_table.h"

namespace mrc {
namespace {

using enum IpwResult;

// Word `index` of the line that `in` becomes.
template <size_t factor, typename Entry>
uint32_t expandedLineWord(const uint8_t* in, const Entry* table, size_t index) {
  if constexpr (factor == 2) {
    // Entries have 16 bits here, so two neighbouring source bytes make one word, with the left
    // byte in the high half.
    return uint32_t{table[in[rasterByte(2 * index)]]} << 16 | table[in[rasterByte(2 * index + 1)]];
  } else {
    constexpr size_t kWordsPerByte = factor / kWordBytes;
    // Table blocks are numbered from the right, but the line is written from the left. For factor
    // 16, word 5 belongs to source byte 1 and is second from the left, so it is read from block 2,
    // at 512 plus the byte.
    const size_t fromRight = kWordsPerByte - 1 - index % kWordsPerByte;
    return table[fromRight * kExpansionEntries + in[rasterByte(index / kWordsPerByte)]];
  }
}

// The extent comes from the source alone, so the output needs room for factor times its width and
// height at the same depth.
template <size_t factor, typename Entry>
void expandLines(const PlaneView& source, const Entry* table, const PlaneView& out) {
  const int64_t width = int64_t{source.width} * factor;
  const size_t words = wordsFor(width, source.depth);
  for (ptrdiff_t y = 0; y < source.height; ++y) {
    const uint8_t* in = source.row(y);
    uint32_t* line = out.words(y * factor);
    for (size_t i = 0; i < words; ++i) line[i] = expandedLineWord<factor>(in, table, i);
    // The last word may hold pixels past the width. They are cleared before the line is copied, so
    // that the copies have clean ends too.
    clearBeyondWidth(line, width, source.depth);
    for (size_t copy = 1; copy < factor; ++copy) {
      std::memcpy(out.row(y * factor + copy), line, words * kWordBytes);
    }
  }
}

// Sharing Entry ties the maker and the kernel to the same element type. An unsupported depth makes
// the maker fail, so the kernel never runs with an empty table.
template <typename Entry>
IpwResult expandPlane(IpwResult (*makeTable)(const IPWState&, int32_t, Buffer<Entry>*),
                      void (*kernel)(const PlaneView&, const Entry*, const PlaneView&),
                      const IPWState& state, const PlaneView& source, const PlaneView& out) {
  if (boxOf(source.size()).empty()) return kInvalidParameter;
  Buffer<Entry> table;
  MRC_TRY(makeTable(state, source.depth, &table));
  kernel(source, table.data(), out);
  return kOk;
}

}  // namespace

IpwResult i_expandBy2(const IPWState& state, const PlaneView& source, const PlaneView& out) {
  return expandPlane(i_makeExpansionTable2x, ip_expandLinesBy2, state, source, out);
}
IpwResult i_expandBy4(const IPWState& state, const PlaneView& source, const PlaneView& out) {
  return expandPlane(i_makeExpansionTable4x, ip_expandLinesBy4, state, source, out);
}
IpwResult i_expandBy8(const IPWState& state, const PlaneView& source, const PlaneView& out) {
  return expandPlane(i_makeExpansionTable8x, ip_expandLinesBy8, state, source, out);
}
IpwResult i_expandBy16(const IPWState& state, const PlaneView& source, const PlaneView& out) {
  return expandPlane(i_makeExpansionTable16x, ip_expandLinesBy16, state, source, out);
}

// The table needs 256 entries here and for factor 4, 512 for factor 8 and 1024 for factor 16.
void ip_expandLinesBy2(const PlaneView& source, const uint16_t* table, const PlaneView& out) {
  expandLines<2>(source, table, out);
}
void ip_expandLinesBy4(const PlaneView& source, const uint32_t* table, const PlaneView& out) {
  expandLines<4>(source, table, out);
}
void ip_expandLinesBy8(const PlaneView& source, const uint32_t* table, const PlaneView& out) {
  expandLines<8>(source, table, out);
}
void ip_expandLinesBy16(const PlaneView& source, const uint32_t* table, const PlaneView& out) {
  expandLines<16>(source, table, out);
}

}  // namespace mrc
