// The wavelet code: CDF 9/7 analysis, Huffman-coded lowest frequencies, and refinement passes.
#include "tests/support/wavelet_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <string_view>

#include "base/geometry.h"
#include "tests/support/bit_writer.h"

namespace mrc::test {
namespace {

// Rows that each band after the first shares with the band above it. With a height of 100 and two
// bands, the first holds rows 0 to 49 and the second rows 46 to 99.
constexpr int kOverlapRows = 4;
// The band header keeps this many size slots for each component, so WaveletOptions::levels must
// not exceed it, or one component's sizes would land in the next one's slots.
constexpr int kMostLevels = 5;
constexpr int kSmallestStep = 4;
constexpr uint8_t kFillByte = 0xF3;
constexpr int kMostFillBytes = 4;

// Rounds up, as the low-pass half takes the extra sample of an odd length: 5 splits into 3 and 2.
constexpr int half(int length) { return (length + 1) / 2; }
constexpr Size half(Size size) { return {half(size.width), half(size.height)}; }

// One component of one band: its samples, and then its coefficients.
struct Component {
  // The row stride is the full width at each level, because the coefficients of coarser levels
  // stay in the top left corner of the same array.
  float& at(int x, int y) { return values[static_cast<size_t>(y) * size.width + x]; }
  float at(int x, int y) const { return values[static_cast<size_t>(y) * size.width + x]; }
  // The size of the low-pass corner after `level` halvings: a width of 13 gives 7, then 4.
  Size sizeAt(int level) const { return level == 0 ? size : half(sizeAt(level - 1)); }

  Size size;
  std::vector<float> values;
  int dcOffset = 0;
  int firstStep = 0;
};

// Gray, or Y, Cb or Cr of ITU-T T.871; the last two at half the resolution.
Component componentOf(const Picture& band, int index) {
  constexpr float kWeights[3][3] = {
      {0.299f, 0.587f, 0.114f}, {-0.168736f, -0.331264f, 0.5f}, {0.5f, -0.418688f, -0.081312f}};
  // The clamping repeats the last column or row where the 2 by 2 square of a chroma sample sticks
  // out of a picture with an odd size.
  const auto sample = [&](int x, int y) -> float {
    if (band.channels == 1) return band.at(x, y);
    x = std::min(x, band.width - 1);
    y = std::min(y, band.height - 1);
    const float* weight = kWeights[index];
    return weight[0] * band.at(x, y, 0) + weight[1] * band.at(x, y, 1) +
           weight[2] * band.at(x, y, 2);
  };
  const auto chroma = [&](int x, int y) {
    return 128 + (sample(x, y) + sample(x + 1, y) + sample(x, y + 1) + sample(x + 1, y + 1)) / 4;
  };
  const Size full = {band.width, band.height};
  Component component = {index == 0 ? full : half(full)};
  for (int y = 0; y < component.size.height; ++y) {
    for (int x = 0; x < component.size.width; ++x) {
      component.values.push_back(index == 0 ? sample(x, y) : chroma(2 * x, 2 * y));
    }
  }
  return component;
}

// Replaces a line by its low-pass half followed by its high-pass half.
void analyseLine(float* first, ptrdiff_t stride, int length) {
  constexpr int kReach = 4;
  constexpr float kTaps[2][kReach + 1] = {{0.852699f, 0.377403f, -0.110624f, -0.023849f, 0.037828f},
                                          {0.788486f, -0.418092f, -0.040689f, 0.064539f, 0}};
  // The line is mirrored about its end samples without repeating them. For length 4 the period is
  // 6, so position -1 reads sample 1 and position 4 reads sample 2. The lower limit of 1 keeps the
  // modulo defined for a single sample. The copy is needed because the results overwrite the
  // input.
  const int period = std::max(2 * length - 2, 1);
  std::vector<float> mirrored;
  for (int p = -kReach; p < length + kReach; ++p) {
    const int folded = std::abs(p) % period;
    mirrored.push_back(first[std::min(folded, period - folded) * stride]);
  }
  for (int p = 0; p < length; ++p) {
    // Even positions get the low-pass filter and odd ones the high-pass. The low-pass taps add up
    // to about 1.414, so a flat area doubles with each level, once columns and rows are both done;
    // the high-pass taps add up to about 0.
    const float* taps = kTaps[p % 2];
    const float* centre = &mirrored[p + kReach];
    float sum = taps[0] * centre[0];
    for (int d = 1; d <= kReach; ++d) sum += taps[d] * (centre[-d] + centre[d]);
    // For length 5, positions 0 to 4 go to 0, 3, 1, 4 and 2.
    first[(p / 2 + p % 2 * half(length)) * stride] = sum;
  }
}

// Also chooses the DC offset, and a first step from which the passes can reach every detail.
void analyse(Component& component, const WaveletOptions& options) {
  // Each level splits only the low-pass corner that the level before it left.
  for (int level = 0; level < options.levels; ++level) {
    const auto [width, height] = component.sizeAt(level);
    for (int x = 0; x < width; ++x) analyseLine(&component.at(x, 0), component.size.width, height);
    for (int y = 0; y < height; ++y) analyseLine(&component.at(0, y), 1, width);
  }
  const Size lowest = component.sizeAt(options.levels);
  float largest = 0;
  for (int y = 0; y < component.size.height; ++y) {
    // Skips the lowest frequencies, which DcWriter codes instead.
    for (int x = y < lowest.height ? lowest.width : 0; x < component.size.width; ++x) {
      largest = std::max(largest, std::abs(component.at(x, y)));
    }
  }
  // The steps from the first down to 4 add up to twice the first less 4. A largest detail of 125.9
  // gives a reach of 127 and a first step of 64; 64 + 32 + 16 + 8 + 4 = 124, which misses by less
  // than half the smallest step. If the details are all below 2, the first step is under 4 and no
  // pass is sent.
  const unsigned reach = static_cast<unsigned>(largest) + kSmallestStep / 2;
  component.firstStep = options.passes > 0 ? static_cast<int>(std::bit_floor(reach)) : 0;
  component.dcOffset = std::max(static_cast<int>(component.at(0, 0)), 0);
}

// Differences coded with the DC tables of ITU-T T.81. What follows them starts where the decoder's
// read-ahead has stopped, so this keeps track of that.
class DcWriter {
 public:
  // Sends the low bytes of all the values, then their high bytes, with one predictor running on
  // across both scans. The shift keeps the sign: -3 becomes 253 and -1, and -1 * 256 + 253 is -3
  // again. Needs the dcOffset that analyse() sets.
  void putComponent(const Component& component, int levels, bool chroma) {
    const Size lowest = component.sizeAt(levels);
    int predictor = 0;
    for (const bool highBytes : {false, true}) {
      for (int y = 0; y < lowest.height; ++y) {
        for (int x = 0; x < lowest.width; ++x) {
          const int value = static_cast<int>(std::lround(component.at(x, y))) - component.dcOffset;
          const int part = highBytes ? value >> 8 : value & 0xFF;
          putDifference(part - predictor, chroma);
          predictor = part;
        }
      }
    }
  }

  void appendTo(ByteString& out) const {
    ByteString bytes = bits_.bytes();
    // Extends the data to the last byte that the decoder has fetched, so that whatever follows
    // starts where it reads next.
    bytes.resize(bytesRead_);
    for (const uint8_t byte : bytes) {
      out.push_back(byte);
      // A zero after each 0xFF keeps it from being taken for a marker, as in T.81. The stuffed
      // bytes are not in bytesRead_, which counts bytes before stuffing.
      if (byte == 0xFF) out.push_back(0);
    }
  }

 private:
  static constexpr int kLookAheadBits = 8;
  static constexpr int kFilledBits = 15;

  void putDifference(int difference, bool chroma) {
    static constexpr std::string_view kCodes[2][12] = {
        {"00", "010", "011", "100", "101", "110", "1110", "11110", "111110", "1111110", "11111110",
         "111111110"},
        {"00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110", "111111110",
         "1111111110", "11111111110"}};
    // The size is the bit width of the magnitude, and a negative difference is sent less one: -3
    // has size 2 and sends the low two bits of -4, 00. A zero has size 0 and sends its code alone.
    const int size = std::bit_width(static_cast<unsigned>(std::abs(difference)));
    const std::string_view code = kCodes[chroma][size];
    // The refills must come at the same points as the decoder's, before the bits are put, since
    // each put lowers buffered(). Another order would change bytesRead_ and so shift all that
    // follows.
    if (buffered() < kLookAheadBits || code.size() > kLookAheadBits) fill();
    bits_.put(code);
    if (buffered() < size) fill();
    bits_.put(difference < 0 ? difference - 1 : difference, size);
  }

  // Bits that the decoder has fetched but not yet used.
  int buffered() const { return static_cast<int>(bytesRead_ * 8 - bits_.bitCount()); }
  void fill() {
    while (buffered() < kFilledBits) ++bytesRead_;
  }

  BitWriter bits_;
  size_t bytesRead_ = 0;
};

// What a code does to a coefficient: kKeep leaves it but keeps its branch open, kGrow and kLower
// move it by the current step, and kCut leaves it and, in a tree, drops its descendants for the
// rest of the pass.
enum Code { kKeep = 0, kGrow = 1, kCut = 2, kLower = 3 };

// Symbols of 4 bits, each a pair of codes, packed from the least significant bit up.
class SymbolWriter {
 public:
  // Writes straight into `out`, and putBit() adds bits to its last byte, so nothing else may
  // append to it while symbols are being written.
  explicit SymbolWriter(ByteString& out) : out_(out) {}

  // Two kCut codes take the single bit 1. Other symbols take a 0 and then their four bits, lowest
  // first: symbol 1 is sent as 0, 1, 0, 0, 0.
  void putSymbol(int symbol) {
    constexpr int kShortSymbol = kCut | kCut << 2;
    putBit(symbol == kShortSymbol);
    for (int i = 0; i < 4 && symbol != kShortSymbol; ++i) putBit(symbol >> i & 1);
  }

  // The first code of a pair waits for the second and takes the low two bits: kGrow then kCut make
  // 1 | 2 << 2 = 9.
  void putCode(Code code) {
    if (halfFull_) putSymbol(waiting_ | code << 2);
    waiting_ = code;
    halfFull_ = !halfFull_;
  }
  // Fills up an open pair so that the next group starts with a fresh symbol. putPasses() relies on
  // this when it calls putSymbol() directly.
  void endPair() {
    if (halfFull_) putCode(kCut);
  }

 private:
  void putBit(bool bit) {
    if (bits_ % 8 == 0) out_.push_back(0);
    out_.back() |= bit << bits_++ % 8;
  }

  ByteString& out_;
  size_t bits_ = 0;
  Code waiting_ = kKeep;
  bool halfFull_ = false;
};

enum class Subband { kTopRight, kBottomLeft, kBottomRight };

// Visits the part `within` of a square in the order of its subband.
template <typename Visit>
void scanBlock(Subband subband, const Box& square, const Box& within, Visit visit) {
  const int side = square.width;
  const auto offer = [&](int dx, int dy) {
    const Point at = {square.x + dx, square.y + dy};
    // Squares are not clipped to their subband, so positions outside it are dropped here.
    if (dx < side && dy < side && within.contains(boxAt(at, {1, 1}))) visit(at);
  };
  if (subband == Subband::kBottomRight) {
    // A zigzag that also runs over diagonals partly outside the square. With side 2 it visits (0,
    // 0), (1, 0), (0, 1) and (1, 1).
    for (int diagonal = 0; diagonal < 2 * side - 1; ++diagonal) {
      for (int i = 0; i <= diagonal; ++i) {
        diagonal % 2 ? offer(diagonal - i, i) : offer(i, diagonal - i);
      }
    }
    return;
  }
  // The top right subband goes column by column, the bottom left one row by row.
  for (int i = 0; i < side * side; ++i) {
    subband == Subband::kTopRight ? offer(i / side, i % side) : offer(i % side, i / side);
  }
}

// Sends the details of one component a bit plane at a time.
class Refiner {
 public:
  Refiner(const Component& component, const WaveletOptions& options, SymbolWriter& out)
      : component_(component),
        out_(out),
        coarsest_(options.levels - 1),
        finest_(options.finestLevel),
        lastStep_(
            std::max(component.firstStep >> std::clamp(options.passes - 1, 0, 15), kSmallestStep)),
        sent_(component.values.size()) {}

  void putPasses() {
    // sent_ carries over from pass to pass, while cut_ holds for one pass only. A first step below
    // lastStep_, such as the 0 for no passes, sends nothing.
    for (step_ = component_.firstStep; step_ >= lastStep_; step_ /= 2) {
      cut_.assign(sent_.size(), false);
      for (const Subband subband :
           {Subband::kTopRight, Subband::kBottomLeft, Subband::kBottomRight}) {
        subband_ = subband;
        putTrees();
      }
      // Must follow the loop over the subbands: childrenOf() uses subband_, which has to be the
      // bottom right one here.
      putRegions();
      // After the smallest step a decoder stops even when it is told to go on.
      out_.putSymbol(step_ > lastStep_ || step_ == kSmallestStep ? 1 : 0);
    }
  }

 private:
  size_t indexOf(Point at) const {
    return static_cast<size_t>(at.y) * component_.size.width + at.x;
  }

  // The part of subband_ at this level. In a 13 by 9 component, the top right subband of level 0
  // starts at column 7 and is 6 wide and 5 high.
  Box boundsAt(int level) const {
    const Size whole = component_.sizeAt(level);
    const Size low = half(whole);
    const bool right = subband_ != Subband::kBottomLeft;
    const bool below = subband_ != Subband::kTopRight;
    return {right ? low.width : 0, below ? low.height : 0,
            right ? whole.width - low.width : low.width,
            below ? whole.height - low.height : low.height};
  }

  // The square in the next finer level that descends from a square of this one.
  Box childrenOf(const Box& square, int level) const {
    // The offset within the subband doubles along with the size. For a width of 13, column 5 of
    // level 1 is the second of its right half, so its children are columns 9 and 10 of level 0.
    // The result may reach past the subband.
    const Box from = boundsAt(level);
    const Box to = boundsAt(level - 1);
    return {to.x + 2 * (square.x - from.x), to.y + 2 * (square.y - from.y), 2 * square.width,
            2 * square.height};
  }

  // Leaves out the square itself. The callers do not depend on the order of the visits.
  template <typename Visit>
  void visitDescendants(Box square, int level, Visit visit) const {
    for (; level > finest_; --level) {
      square = childrenOf(square, level);
      scanBlock(Subband::kBottomLeft, square, boundsAt(level - 1), visit);
    }
  }

  bool needsStep(Point at) const {
    const float missing = std::abs(component_.at(at.x, at.y)) - std::abs(sent_[indexOf(at)]);
    // The steps still to come add up to step_ - lastStep_, so a larger gap could not be closed to
    // within half the last step. With steps 16, 8 and 4, the limit in the first pass is 14: the
    // later steps give 12 and would leave 2.
    return missing >= step_ - lastStep_ / 2.0f;
  }

  // Beyond a subband's last column or row lie descendants without a parent, which a walk reaches
  // only while their neighbours keep it going.
  bool mayCut(Point at, int level) const {
    const Box bounds = boundsAt(level);
    const bool atEdge = at.x + 1 == bounds.right() || at.y + 1 == bounds.bottom();
    // Side 2 takes in the neighbour beyond the edge. With a width of 6 and three levels, column 2
    // of level 1 is checked together with column 3, outside that level, whose children include
    // column 5 of level 0. A root is walked alone, so side 1 is enough for it.
    const int side = atEdge && level < coarsest_ ? 2 : 1;
    bool needed = false;
    visitDescendants(boxAt(at, {side, side}), level, [&](Point p) { needed |= needsStep(p); });
    return !needed;
  }

  // Only in a tree does kGrow move a negative value away from zero.
  Code takeStep(Point at, bool inTree) {
    int& sent = sent_[indexOf(at)];
    const bool negative = component_.at(at.x, at.y) < 0;
    // Decided before `sent` changes. In a tree, -100 with steps 64 and 32 sends kLower to reach
    // -64 and then kGrow to reach -96; in a region it sends kLower both times.
    const Code code = !negative || (inTree && sent < 0) ? kGrow : kLower;
    sent += negative ? -step_ : step_;
    return code;
  }

  Code chooseInTree(Point at, int level) {
    if (needsStep(at)) return takeStep(at, true);
    return mayCut(at, level) ? kCut : kKeep;
  }

  void putTrees() {
    const Box roots = boundsAt(coarsest_);
    for (int y = roots.y; y < roots.bottom(); ++y) {
      for (int x = roots.x; x < roots.right(); x += 2) {
        const Code first = chooseInTree({x, y}, coarsest_);
        // An odd last root is paired with kCut, which also keeps the walk from descending from a
        // root that does not exist.
        const Code second = x + 1 < roots.right() ? chooseInTree({x + 1, y}, coarsest_) : kCut;
        // Both codes share one symbol, so they go out before the descendants of either root.
        out_.putCode(first);
        out_.putCode(second);
        if (first != kCut) putDescendants({x, y});
        if (second != kCut) putDescendants({x + 1, y});
      }
    }
  }

  void putDescendants(Point root) {
    Box square = boxAt(root, {1, 1});
    bool going = true;
    for (int level = coarsest_ - 1; level >= finest_ && going; --level) {
      square = childrenOf(square, level + 1);
      going = false;
      scanBlock(subband_, square, boundsAt(level), [&](Point at) {
        // A coarser kCut in this pass already covers this coefficient, so no code is sent. A level
        // where nothing is left uncut ends the walk.
        if (cut_[indexOf(at)]) return;
        going = true;
        const Code code = chooseInTree(at, level);
        out_.putCode(code);
        if (code != kCut) return;
        visitDescendants(boxAt(at, {1, 1}), level, [&](Point p) { cut_[indexOf(p)] = true; });
      });
    }
    out_.endPair();
  }

  // The columns and rows that lie beyond the last tree of the bottom right subband.
  void putRegions() {
    const Size coarsest = component_.sizeAt(coarsest_);
    // Follows the last root down to find where the trees end. With a width of 14 and two levels,
    // the root in column 6 has children in columns 11 and 12, so column 13 is left for a region.
    Box lastTree = {coarsest.width - 1, coarsest.height - 1, 1, 1};
    for (int level = coarsest_ - 1; level >= finest_; --level) {
      lastTree = childrenOf(lastTree, level + 1);
      putRegion({lastTree.x + lastTree.width, 0}, component_.sizeAt(level));
      // Where both regions meet, coefficients are sent twice; the second time needsStep() already
      // counts the step taken in the first.
      putRegion({0, lastTree.y + lastTree.height}, component_.sizeAt(level));
    }
  }

  void putRegion(Point from, Size end) {
    for (int y = from.y; y < end.height; ++y) {
      for (int x = from.x; x < end.width; ++x) {
        // Here kCut only says that this coefficient takes no step; nothing else is dropped with
        // it.
        out_.putCode(needsStep({x, y}) ? takeStep({x, y}, false) : kCut);
      }
    }
    out_.endPair();
  }

  const Component& component_;
  SymbolWriter& out_;
  const int coarsest_;
  const int finest_;
  const int lastStep_;
  std::vector<int> sent_;  // What a decoder has so far.
  std::vector<bool> cut_;
  int step_ = 0;
  Subband subband_ = Subband::kTopRight;
};

void putBandHeader(ByteString& out, std::span<const Component> components,
                   const WaveletOptions& options) {
  std::array<uint8_t, 80> header = {static_cast<uint8_t>(components.size())};
  // A field's high bytes follow the low bytes of all its `count` values.
  const auto putSplit = [&](size_t at, size_t count, int value) {
    // With a count of 3, the value 300 puts 0x2C at `at` and 0x01 three bytes later. Slots of
    // absent components and levels stay zero.
    header[at] = static_cast<uint8_t>(value);
    header[at + count] = static_cast<uint8_t>(value >> 8);
  };
  for (size_t c = 0; c < components.size(); ++c) {
    header[2 + c] = options.levels;
    header[5 + c] = options.finestLevel;
    for (int level = 0; level < options.levels; ++level) {
      const Size size = components[c].sizeAt(level);
      putSplit(8 + kMostLevels * c + level, 3 * kMostLevels, size.width);
      putSplit(38 + kMostLevels * c + level, 3 * kMostLevels, size.height);
    }
    putSplit(68 + c, 3, components[c].dcOffset);
    putSplit(74 + c, 3, components[c].firstStep);
  }
  out.insert(out.end(), header.begin(), header.end());
}

void putBand(ByteString& out, const Picture& band, const WaveletOptions& options) {
  std::vector<Component> components;
  DcWriter lowest;
  for (int c = 0; c < band.channels; ++c) {
    // analyse() has to come first, since it sets the dcOffset that putComponent() subtracts. The
    // header needs the results of all components but precedes their data, so the DC codes are
    // gathered in `lowest` and appended later.
    analyse(components.emplace_back(componentOf(band, c)), options);
    lowest.putComponent(components.back(), options.levels, c > 0);
  }
  putBandHeader(out, components, options);
  lowest.appendTo(out);
  out.insert(out.end(), options.fillBytes, kFillByte);
  // A zero ends the fill bytes, except after the full four.
  if (options.fillBytes < kMostFillBytes) out.push_back(0);

  // One writer serves all components, so their symbols run on without byte alignment.
  SymbolWriter symbols(out);
  for (const Component& component : components) Refiner(component, options, symbols).putPasses();
}

}  // namespace

ByteString encodeWavelet(const Picture& picture, const WaveletOptions& options) {
  constexpr int kVersion = 1;
  ByteString out;
  for (const int field : {kVersion, 0, picture.width, picture.width >> 8, picture.height,
                          picture.height >> 8, picture.channels, options.bands}) {
    out.push_back(static_cast<uint8_t>(field));
  }
  for (int band = 0; band < options.bands; ++band) {
    // Multiplying before dividing makes the bands meet without gaps: a height of 100 in three
    // bands ends them at rows 33, 66 and 100.
    const int top = std::max(picture.height * band / options.bands - kOverlapRows, 0);
    const int bottom = picture.height * (band + 1) / options.bands;
    putBand(out, picture.cropped(0, top, picture.width, bottom - top), options);
  }
  return out;
}

}  // namespace mrc::test
