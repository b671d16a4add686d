// Decodes a token page: strips that follow each other along the T axis, each with instances of
// symbols along the S axis. T runs down the page and S across it, unless the page is transposed.
#include <algorithm>
#include <bit>

#include "imagelib/codecs/token/page_code.h"
#include "imagelib/codecs/token/token_decoder.h"
#include "imagelib/codecs/token/value_codes.h"
#include "imagelib/core/rasterop.h"

namespace mrc {
namespace {

using enum IpwResult;
using namespace token;

struct PageHeader {
  uint32_t instances = 0;
  uint32_t sOffset = 0;  // Added to every S step.
  uint32_t stripSize = 0;
  const ValueCode* firstSSteps = nullptr;
  const ValueCode* sSteps = nullptr;
  const ValueCode* stripSteps = nullptr;
  bool transposed = false;
};

// Null for a selector that names no code.
const ValueCode* readSelector(BitReader& bits, std::span<const ValueCode> codes) {
  const uint32_t selector = bits.read(2);
  return selector < codes.size() ? &codes[selector] : nullptr;
}

IpwResult readHeader(BitReader& bits, PageHeader& header) {
  MRC_TRY(ip_readTCInteger(bits, &header.instances));
  MRC_TRY(nextCode(bits));
  header.sOffset = bits.read(4);
  header.stripSize = bits.read(2) + 1;
  header.firstSSteps = readSelector(bits, kFirstSSteps);
  header.sSteps = readSelector(bits, kSSteps);
  header.stripSteps = readSelector(bits, kStripSteps);
  header.transposed = bits.read(1);
  const bool valid = std::has_single_bit(header.stripSize) && header.firstSSteps && header.sSteps &&
                     header.stripSteps;
  return valid ? kOk : kDecodeError;
}

// Moves a span that would leave the page back onto it. One that is too long keeps its far end.
int32_t shiftedIn(int64_t start, int32_t length, int32_t limit) {
  return saturate<int32_t>(std::min(std::max<int64_t>(start, 0), int64_t{limit} - length));
}

class PageReader {
 public:
  PageReader(const TCCompressionInfo& store, Bytes data, Size page, const PlaneView& rows)
      : store_(store),
        bits_(data),
        page_(page),
        rows_(rows),
        visible_(intersect(boxOf(page), boxOf(rows.size()))) {}

  IpwResult read() {
    MRC_TRY(readHeader(bits_, header_));
    const int32_t end = header_.transposed ? page_.width : page_.height;
    int64_t t = -int64_t{header_.stripSize};
    int64_t firstS = 0;
    while (true) {
      int64_t step = 0;
      MRC_TRY(readValue(bits_, *header_.stripSteps, &step));
      t += step * header_.stripSize;
      if (t >= end) return instances_ == header_.instances ? kOk : kDecodeError;
      MRC_TRY(readValue(bits_, *header_.firstSSteps, &step));
      firstS += step;
      MRC_TRY(readStrip(firstS, t));
    }
  }

 private:
  IpwResult readStrip(int64_t s, int64_t stripT) {
    const int offsetBits = std::countr_zero(header_.stripSize);
    while (true) {
      MRC_TRY(nextCode(bits_));
      const int64_t t = stripT + bits_.read(offsetBits);
      const LookupTable::Slot slot = store_.pageCodes.find(bits_.window());
      if (slot.length == 0) return kInternalError;
      bits_.skip(slot.length);
      const TCSymbol& symbol = *store_.symbols[slot.target];
      MRC_TRY(draw(symbol, cornerOf(symbol.size, s, t)));
      ++instances_;

      if (takeCode(bits_, kEndOfStrip)) return kOk;
      int64_t step = 0;
      MRC_TRY(readValue(bits_, *header_.sSteps, &step));
      s += step + header_.sOffset + (header_.transposed ? symbol.size.height : symbol.size.width);
    }
  }

  // T is a symbol's bottom row, or on a transposed page its left column. Only a bottom row may lie
  // beyond the page.
  Point cornerOf(Size size, int64_t s, int64_t t) const {
    if (header_.transposed) {
      return {shiftedIn(t, size.width, page_.width), shiftedIn(s, size.height, page_.height)};
    }
    return {shiftedIn(s, size.width, page_.width), shiftedIn(t - size.height + 1, 0, INT32_MAX)};
  }

  IpwResult draw(const TCSymbol& symbol, Point corner) const {
    const Box area = intersect(boxAt(corner, symbol.size), visible_);
    if (area.empty() || !symbol.bitmap.origin) return kOk;
    const Point from = {symbol.bitmapX + (area.x - corner.x), area.y - corner.y};
    return i_rasterop(rows_, area, kRopOr | kRopNoClip, symbol.bitmap, from);
  }

  const TCCompressionInfo& store_;
  BitReader bits_;
  Size page_;
  PlaneView rows_;
  Box visible_;
  PageHeader header_;
  uint64_t instances_ = 0;
};

}  // namespace

IpwResult i_decodeTCPage(IPWState* state, TCCompressionInfo& store, Bytes data, Size page,
                         const PlaneView& rows) {
  if (!data.data() || !rows.origin) return kInvalidParameter;
  if (page.width < 0 || page.height < 0) return kDecodeError;
  MRC_TRY(preparePageCodes(state, store));
  return PageReader(store, data, page, rows).read();
}

}  // namespace mrc
