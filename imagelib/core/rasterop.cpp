// The rasterop engine. It sees every depth as a plain string of bits.
#include "imagelib/core/rasterop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace mrc {
namespace {

using enum IpwResult;

constexpr uint32_t kAllOnes = highBits(kWordBits);
constexpr size_t kFunctionCount = 16;

// The destination words of a rectangle. The first and the last of a row are only partly its own.
struct RopSpan {
  RopSpan(const PlaneView& plane, const Box& area)
      : stride(plane.stride / kWordBytes), rows(area.height) {
    const int64_t begin = int64_t{area.x} * plane.depth;
    const int64_t end = area.right() * plane.depth;
    const int64_t firstWord = floorDiv(begin, kWordBits);
    words = plane.words(area.y) + firstWord;
    last = ceilDiv(end, kWordBits) - firstWord - 1;
    startBit = static_cast<int>(begin - firstWord * kWordBits);
    lastMask = lastWordMask(end, 1);
    firstMask = lowBits(kWordBits - startBit) & (last == 0 ? lastMask : kAllOnes);
  }

  uint32_t* words;
  ptrdiff_t stride;
  ptrdiff_t last;
  int32_t rows;
  int startBit;
  uint32_t firstMask;
  uint32_t lastMask;
};

// The source of a run. Destination word i takes the 32 bits that begin `shift` bits into source
// word i + lead. Words 0 to `last` hold the rectangle, and no other may be read.
struct Feed {
  Feed(const PlaneView& plane, Point from, int32_t width, const RopSpan& run)
      : stride(plane.stride / kWordBytes) {
    const int64_t begin = int64_t{from.x} * plane.depth;
    const int64_t firstWord = floorDiv(begin, kWordBits);
    const int offset = static_cast<int>(begin - firstWord * kWordBits) - run.startBit;
    words = plane.words(from.y) + firstWord;
    last = ceilDiv(begin + int64_t{width} * plane.depth, kWordBits) - firstWord - 1;
    lead = offset < 0 ? -1 : 0;
    shift = offset & (kWordBits - 1);
  }

  // For the ends of a run: a word that lies outside is replaced by its neighbour, whose bits land
  // under the mask's zeros. So no row needs a test.
  uint32_t edge(const uint32_t* row, ptrdiff_t i) const {
    const uint64_t high = row[std::clamp<ptrdiff_t>(i + lead, 0, last)];
    const uint64_t low = row[std::clamp<ptrdiff_t>(i + lead + 1, 0, last)];
    return static_cast<uint32_t>((high << kWordBits | low) >> (kWordBits - shift));
  }

  const uint32_t* words;
  ptrdiff_t stride;
  ptrdiff_t last;
  ptrdiff_t lead;
  int shift;
};

// The truth table as a sum of minterms, which the compiler reduces to an instruction or two.
constexpr uint32_t apply(RopCode function, uint32_t s, uint32_t d) {
  const auto term = [=](RopCode minterm, uint32_t bits) { return function & minterm ? bits : 0; };
  return term(ropNot(kRopOr), ~s & ~d) | term(kRopSubtract, ~s & d) |
         term(kRopSource & ropNot(kRopDest), s & ~d) | term(kRopAnd, s & d);
}

void merge(uint32_t& word, uint32_t value, uint32_t mask) { word ^= (word ^ value) & mask; }

template <RopCode function>
void combineWholeWords(uint32_t* to, const uint32_t* from, ptrdiff_t count, int shift) {
  if (shift != 0) {
    for (ptrdiff_t i = 0; i < count; ++i) {
      to[i] = apply(function, from[i] << shift | from[i + 1] >> (kWordBits - shift), to[i]);
    }
  } else if (function == kRopCopy) {
    std::memmove(to, from, count * kWordBytes);
  } else {
    for (ptrdiff_t i = 0; i < count; ++i) to[i] = apply(function, from[i], to[i]);
  }
}

// `reach` is how many words a row spans, 3 standing for any more: most glyphs need just 1 or 2.
template <RopCode function, int reach>
void combineRows(const RopSpan run, const Feed feed) {
  for (ptrdiff_t y = 0; y < run.rows; ++y) {
    uint32_t* to = run.words + y * run.stride;
    const uint32_t* from = feed.words + y * feed.stride;
    merge(to[0], apply(function, feed.edge(from, 0), to[0]), run.firstMask);
    if constexpr (reach > 2) {
      combineWholeWords<function>(to + 1, from + (1 + feed.lead), run.last - 1, feed.shift);
    }
    if constexpr (reach > 1) {
      merge(to[run.last], apply(function, feed.edge(from, run.last), to[run.last]), run.lastMask);
    }
  }
}

template <RopCode function>
void combine(const RopSpan& run, const Feed& feed) {
  if (run.last == 0) return combineRows<function, 1>(run, feed);
  if (run.last == 1) return combineRows<function, 2>(run, feed);
  combineRows<function, 3>(run, feed);
}

constexpr auto kCombiners = []<size_t... index>(std::index_sequence<index...>) {
  return std::array{&combine<RopCode{index << 1}>...};
}
(std::make_index_sequence<kFunctionCount>{});

// Every function of the destination alone is (word & keep) ^ flip.
void paint(const RopSpan run, uint32_t keep, uint32_t flip) {
  for (ptrdiff_t y = 0; y < run.rows; ++y) {
    uint32_t* to = run.words + y * run.stride;
    merge(to[0], (to[0] & keep) ^ flip, run.firstMask);
    if (run.last == 0) continue;
    if (keep == 0) {
      std::fill(to + 1, to + run.last, flip);
    } else {
      for (ptrdiff_t i = 1; i < run.last; ++i) to[i] ^= flip;
    }
    merge(to[run.last], (to[run.last] & keep) ^ flip, run.lastMask);
  }
}

// The rectangle along one axis, wide enough that no cut can wrap.
struct Extent {
  int64_t to;
  int64_t from;
  int64_t length;

  void dropFront(int64_t count) {
    if (count <= 0) return;
    to += count;
    from += count;
    length -= count;
  }
};

bool isEngineDepth(int32_t depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
}

// Cuts `area` and `from` to what `code` allows. An area with nothing left to do comes back empty.
IpwResult clip(const PlaneView& destination, const PlaneView* source, RopCode code, Box& area,
               Point& from) {
  Extent x = {area.x, from.x, area.width};
  Extent y = {area.y, from.y, area.height};
  const bool clipped = !(code & kRopNoClip);
  for (Extent* extent : {&x, &y}) {
    extent->dropFront(clipped ? -extent->to : -destination.frame - extent->to);
    if (clipped && source) extent->dropFront(-extent->from);
  }
  area = {};
  if (x.length == 0 || y.length == 0) return kOk;
  if (x.length < 0 || y.length < 0) return kInvalidParameter;

  if (clipped) {
    x.length = std::min(x.length, destination.width - x.to);
    y.length = std::min(y.length, destination.height - y.to);
  }
  if (clipped && source) {
    x.length = std::min(x.length, source->width - x.from);
    y.length = std::min(y.length, source->height - y.from);
  }
  if (x.length <= 0 || y.length <= 0) return kOk;
  const auto narrow = [](int64_t value) { return static_cast<int32_t>(value); };
  area = {narrow(x.to), narrow(y.to), narrow(x.length), narrow(y.length)};
  from = {narrow(x.from), narrow(y.from)};
  return kOk;
}

void paintFunction(const RopSpan& run, RopCode function, uint32_t source) {
  const uint32_t fromZeros = apply(function, source, 0);
  const uint32_t keep = fromZeros ^ apply(function, source, kAllOnes);
  if (keep == 0 || fromZeros != 0) paint(run, keep, fromZeros);
}

bool readsSource(RopCode function) {
  constexpr uint32_t kBothBits = 0b01;
  return apply(function, 0, kBothBits) != apply(function, kAllOnes, kBothBits);
}

}  // namespace

IpwResult i_rasterop(const PlaneView& destination, Box area, RopCode code, const PlaneView& source,
                     Point from) {
  if (source.depth != destination.depth || !isEngineDepth(source.depth)) return kDepthNotSupported;
  MRC_TRY(clip(destination, &source, code, area, from));
  if (area.empty()) return kOk;
  const RopCode function = code & kRopSet;
  const RopSpan run(destination, area);
  if (readsSource(function)) {
    kCombiners[function >> 1](run, Feed(source, from, area.width, run));
  } else {
    paintFunction(run, function, 0);
  }
  return kOk;
}

IpwResult i_rasterop(const PlaneView& destination, Box area, RopCode code) {
  if (!isEngineDepth(destination.depth)) return kDepthNotSupported;
  Point from;
  MRC_TRY(clip(destination, nullptr, code, area, from));
  if (area.empty()) return kOk;
  paintFunction(RopSpan(destination, area), code & kRopSet, code & kRopFillOnes ? kAllOnes : 0);
  return kOk;
}

void fillBox(const PlaneView& plane, Box area, uint32_t value) {
  if (area.empty()) return;
  const uint32_t pixelMask = lowBits(plane.depth);
  paint(RopSpan(plane, area), 0, (value & pixelMask) * (kAllOnes / pixelMask));
}

void copyBox(const PlaneView& destination, Box area, const PlaneView& source, Point from) {
  if (area.empty()) return;
  const RopSpan run(destination, area);
  combine<kRopCopy>(run, Feed(source, from, area.width, run));
}

}  // namespace mrc
