// The steps of the wavelet decoder: Huffman data, refinement, synthesis and colour conversion.
#include <cstdio>
// After <cstdio>, which it needs.
#include <jpeglib.h>

#include <random>

#include "imagelib/codecs/wavelet/i_wdapi.h"
#include "imagelib/codecs/wavelet/refinement.h"
#include "tests/imagelib/codecs/wavelet/source.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/bit_writer.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using namespace wavelet;
using Samples = std::vector<int16_t>;

// The plane points into `samples` with the width as its stride, so the vector must outlive it and
// must not be resized meanwhile.
CoefficientPlane planeOf(Samples& samples, Size size) { return {samples.data(), size.width, size}; }

// Gives values from -limit to limit - 1, so 32768 covers the whole of int16_t. The cast to int
// comes before the subtraction because the remainder is unsigned. Equal seeds give equal samples,
// since the engine's sequence is fixed by the standard.
Samples randomSamples(Size size, int limit, uint32_t seed = 1) {
  std::mt19937 random(seed);
  Samples samples(size.width * size.height);
  for (int16_t& sample : samples) sample = static_cast<int>(random() % (2 * limit)) - limit;
  return samples;
}

// The decoder keeps a source that points at `data` in this same object, so a Huffman must stay
// where it was built: after a copy or move the decoder would still read from the old one.
struct Huffman {
  explicit Huffman(ByteString bytes, int component = 0, bool dc = true) : data{std::move(bytes)} {
    ip_huffDecoderInit(decoder, data.source());
    ip_huffSelectTables(decoder, component, dc);
  }

  WaveletSource data;
  HuffmanDecoder decoder;
};

// Rebuilds JPEG's canonical codes: the code counts up within a length and doubles on the way to
// the next. In the luma DC table one code of two bits (00) is followed by five of three bits (010
// to 110), then by 1110.
void expectSameCodes(const JHUFF_TBL& table, int component, bool dc) {
  const uint8_t* symbol = table.huffval;
  for (int length = 1, code = 0; length <= 16; ++length, code *= 2) {
    for (int i = 0; i < table.bits[length]; ++i, ++code, ++symbol) {
      Huffman huffman({}, component, dc);
      // The code goes to the top of 16 valid bits, so 1110 becomes 0xE000 and must leave 12. With
      // the buffer full beforehand, no code needs a byte from the empty source.
      huffman.decoder.buffer = code << (16 - length);
      huffman.decoder.count = 16;
      EXPECT_EQ(ip_huffDecodeSymbol(huffman.decoder), *symbol);
      EXPECT_EQ(huffman.decoder.count, 16 - length);
    }
  }
}

TEST(WaveletHuffman, TheTablesAreThoseOfJpeg) {
  jpeg_error_mgr errors;
  jpeg_compress_struct jpeg = {.err = jpeg_std_error(&errors)};
  jpeg_create_compress(&jpeg);
  // The input colour space is still zero, which is JCS_UNKNOWN, and for that jpeg_set_defaults
  // takes the number of components from here. It fails on zero. The same call fills in the
  // standard Huffman tables.
  jpeg.input_components = 1;
  jpeg_set_defaults(&jpeg);
  for (const int component : {0, 1, 2}) {
    // Table 0 is for luma; components 1 and 2 share table 1.
    expectSameCodes(*jpeg.dc_huff_tbl_ptrs[component > 0], component, true);
    expectSameCodes(*jpeg.ac_huff_tbl_ptrs[component > 0], component, false);
  }
  jpeg_destroy_compress(&jpeg);
}

// `bytesRead` may exceed the bytes given, because the source hands out zeros past its end and
// keeps counting. The values are running sums of the decoded differences: 0x50 is 010 1, a
// difference of 1, then 00, a difference of 0, hence 1 and 1.
TEST(WaveletHuffman, ReadsAheadByExactlyAsMuchAsTheFormatSays) {
  const struct {
    const char* what;
    ByteString bytes;
    std::vector<int16_t> values;
    size_t bytesRead;
  } cases[] = {
      {"two bytes at first", {0x50}, {1, 1}, 2},
      {"nothing while 8 bits are left", {0, 0}, {0, 0, 0, 0, 0}, 2},
      {"then up to 15 bits", {0, 0}, {0, 0, 0, 0, 0, 0}, 4},
      {"one byte when 7 are left", {0x57, 0x80}, {1, 4, 4}, 3},
      {"a stuffed byte is data", {0xFF, 0xFF, 0x00, 0x40, 0x00}, {1024}, 5},
      {"a marker is a zero byte", {0xFF, 0xD9, 0x50}, {0, 0, 0, 0, 1}, 4},
      {"a long code fills first", {0x3F, 0xDF, 0xFC}, {0, 2047}, 3},
      {"no code takes 17 bits", {0xFF, 0x00, 0xFF, 0x00, 0xA8}, {0, 1}, 6},
      {"the data may end on a marker's prefix", {0x50, 0xFF}, {1}, 3},
  };
  // In the case of a code of 17 bits, the two stuffed pairs give 16 ones, which match no code.
  // That costs 17 bits and a difference of 0, so of 0xA8 the first bit is gone and 010 1 follows,
  // a difference of 1. In the stuffed byte case, FF FF 00 gives a single 0xFF, and then 0x40
  // completes the nine-bit code 111111110, whose eleven value bits are 1024.
  for (const auto& c : cases) {
    Huffman huffman(c.bytes);
    for (const int16_t value : c.values) {
      EXPECT_EQ(static_cast<int16_t>(ip_huffDecodeDC(huffman.decoder)), value) << c.what;
    }
    EXPECT_EQ(huffman.data.position, c.bytesRead) << c.what;
  }
}

// 1100 is a run of 1 before a one-bit value, and the value bit 0 means -1. 11111111001 stands for
// sixteen zeros, reported as a run of 15 and a value of 0. 1010 ends the block and comes back as a
// run of 1024.
TEST(WaveletHuffman, AcSymbolsHoldARunAndAValue) {
  BitWriter bits;
  bits.put("1100 0  11111111001  1010");
  Huffman huffman(bits.bytes(), 0, false);
  for (const auto& expected : {std::pair(-1, 1), {0, 15}, {0, 1024}}) {
    const AcCoefficient coefficient = ip_huffDecodeAC(huffman.decoder);
    EXPECT_EQ((std::pair<int, int>(coefficient.value, coefficient.run)), expected);
  }
}

class WaveletRefinement : public ImagelibTest {};

// A set bit alone is the symbol 10. A clear bit announces four more, lowest first, so 0 0011 is
// 12. The four symbols take 5 + 1 + 5 + 1 = 12 bits, hence two bytes.
TEST_F(WaveletRefinement, SymbolsAreReadFromTheLowBitsUp) {
  WaveletSource data = {{0x3E, 0x0E}};  // 0 1111, 1, 0 0011, 1
  SymbolReader reader = {data.source()};
  for (const uint32_t symbol : {15, 10, 12, 10}) EXPECT_EQ(iw_waveRead4Bits(reader), symbol);
  EXPECT_EQ(data.position, 2u);
}

// After each pass one more symbol tells whether to go on, and 0 stops. In the last case step 16
// takes -5 to -21, step 8 gets the code 2 and changes nothing, and step 4 gives -25. The next step
// would be 2, which gets no pass. A first step of 2 therefore reads nothing at all.
TEST_F(WaveletRefinement, StepsHalveUntilTheDataSaysStopOrTheyReach2) {
  // The only detail of a 2 x 1 level gets one symbol in each pass.
  const struct {
    int16_t firstStep;
    std::vector<int> symbols;
    int16_t result;
  } cases[] = {
      {2, {}, -5},
      {4, {1, 1}, -9},
      {4, {3, 1}, -9},
      {16, {1, 0}, -21},
      {16, {1, 1, 2, 10, 3, 10}, -25},
  };
  for (const auto& c : cases) {
    WaveletSource data = {spelledSymbols(c.symbols)};
    SymbolReader reader = {data.source()};
    Samples samples = {0, -5};
    const Component component = {.size = {2, 1}, .levels = 1, .firstStep = c.firstStep};
    EXPECT_EQ(refineComponent(*state, reader, component, planeOf(samples, {2, 1})), kOk);
    EXPECT_EQ(samples, (Samples{0, c.result}));
    // Whole bytes fetched, less the bits still waiting in the reader, are the bits used. This
    // shows that no symbol was left over or read in excess.
    EXPECT_EQ(data.position * 8 - reader.count, 5 * c.symbols.size());
  }
}

// One pass the plain way: in the plane's own coordinates, and with a mask of all coefficients.
class PlainPass {
 public:
  PlainPass(SymbolReader& reader, const Component& component, Samples& samples)
      : reader_(reader), c_(component), samples_(samples), masked_(samples.size()) {}

  // Goes through the three detail bands of the coarsest level and follows each coefficient down
  // its tree, then refines what no tree reaches. The order matters, as every step takes its codes
  // from the same reader.
  void run() {
    const int top = c_.levels - 1;
    for (type_ = 1; type_ <= 3; ++type_) {
      for (int y = down() ? half(top).height : 0; y < end(top).height; ++y) {
        // One list per row: if a row ends with half a symbol unused, that half is dropped and the
        // next row starts on a new symbol.
        std::vector<int> codes;
        for (int x = across() ? half(top).width : 0; x < end(top).width; ++x) {
          // Code 2 ends the tree at its root, and then nothing is read for its descendants.
          if (refine({x, y}, codes, true) != 2) walk({x, y});
        }
      }
    }
    // The loop leaves type_ at 4, for which across() and down() are both false. Type 3 makes end()
    // the full size of a level and lets child() follow its last corner.
    type_ = 3;
    Point last = {end(top).width - 1, end(top).height - 1};
    // The children of the last corner may stop short of the level's edge. The strip to the right
    // and the strip below are refined here, and a corner that lies in both is refined twice.
    for (int level = top - 1, side = 2; level >= c_.finestLevel; --level, side *= 2) {
      last = child(last, level);
      region({last.x + side, 0}, end(level));
      region({0, last.y + side}, end(level));
    }
  }

 private:
  bool across() const { return type_ & 1; }
  bool down() const { return type_ & 2; }
  Size half(int level) const { return c_.sizeAt(level + 1); }
  // A band that lies in the upper half of an axis ends at the level's own size, any other at the
  // size of the next coarser level.
  Size end(int level) const {
    return {c_.sizeAt(level + !across()).width, c_.sizeAt(level + !down()).height};
  }
  size_t index(Point at) const { return at.y * c_.size.width + at.x; }

  // Doubles the offset within the band, not the coordinate itself. If the band starts at 10 on the
  // coarser level and at 20 on this one, x = 12 has its first child at 20 + 2 * 2 = 24.
  Point child(Point at, int level) const {
    return {across() ? half(level).width + 2 * (at.x - half(level + 1).width) : 2 * at.x,
            down() ? half(level).height + 2 * (at.y - half(level + 1).height) : 2 * at.y};
  }

  // The points of a square, cut off at the band's end, in the order in which codes are spent on
  // them. Type 1 goes by columns, type 2 by rows and type 3 in a zigzag: (0,0), (1,0), (0,1), then
  // (0,2), (1,1), (2,0).
  std::vector<Point> block(Point corner, int side, int level) const {
    std::vector<Point> points;
    for (int y = corner.y; y < std::min(corner.y + side, end(level).height); ++y) {
      for (int x = corner.x; x < std::min(corner.x + side, end(level).width); ++x) {
        points.push_back({x, y});
      }
    }
    const auto order = [&](Point p) {
      const int diagonal = p.x - corner.x + p.y - corner.y;
      if (type_ == 3) return std::pair(diagonal, diagonal % 2 ? p.y : p.x);
      return type_ == 1 ? std::pair(p.x, p.y) : std::pair(p.y, p.x);
    };
    std::sort(points.begin(), points.end(), [&](Point a, Point b) { return order(a) < order(b); });
    return points;
  }

  // A symbol holds two codes and the low one is used first: 13 is 1101, so 1 and then 3. Code 1
  // moves a sample in a tree away from zero but outside trees always adds, code 3 subtracts, and 0
  // and 2 leave the sample alone. The sum wraps when it is stored in 16 bits.
  int refine(Point at, std::vector<int>& codes, bool inTree) {
    if (codes.empty()) {
      const int symbol = iw_waveRead4Bits(reader_);
      codes = {symbol >> 2, symbol & 3};
    }
    const int code = codes.back();
    codes.pop_back();
    int16_t& sample = samples_[index(at)];
    if (code % 2) sample += code == 3 || (inTree && sample < 0) ? -c_.firstStep : c_.firstStep;
    return code;
  }

  void walk(Point corner) {
    // Shared by all levels of this walk, so an unused second code carries over from one level to
    // the next.
    std::vector<int> codes;
    int visited = 1;
    for (int level = c_.levels - 2, side = 2; level >= c_.finestLevel && visited;
         --level, side *= 2) {
      corner = child(corner, level);
      visited = 0;
      for (const Point at : block(corner, side, level)) {
        // A masked coefficient uses up no code. A level on which all are masked ends the walk, as
        // visited stays 0.
        if (masked_[index(at)]) continue;
        ++visited;
        if (refine(at, codes, true) == 2) mask(at, level);
      }
    }
  }

  // Marks the descendants of `corner` but not the coefficient itself, starting one level below the
  // given one.
  void mask(Point corner, int level) {
    for (int side = 2; --level >= c_.finestLevel; side *= 2) {
      corner = child(corner, level);
      for (const Point at : block(corner, side, level)) masked_[index(at)] = true;
    }
  }

  void region(Point from, Size to) {
    // Unlike in run(), the list lasts over the ends of rows, and a leftover code is dropped only
    // when the region ends.
    std::vector<int> codes;
    for (int y = from.y; y < to.height; ++y) {
      for (int x = from.x; x < to.width; ++x) refine({x, y}, codes, false);
    }
  }

  SymbolReader& reader_;
  Component c_;
  Samples& samples_;
  std::vector<bool> masked_;
  int type_ = 0;
};

TEST_F(WaveletRefinement, APassMatchesThePlainWalkAtAwkwardSizes) {
  std::mt19937 random(1);
  const auto upTo = [&](int limit) { return static_cast<int>(random() % limit); };
  for (uint32_t round = 0; round < 300; ++round) {
    const Size size = {1 + upTo(70), 1 + upTo(70)};
    // Braces evaluate from left to right, so each round draws the same numbers everywhere. The
    // finest level may exceed the coarsest, and then no tree is followed.
    const Component component = {size, 1 + upTo(5), round % 4 ? 0 : upTo(6), 0, 4};
    SCOPED_TRACE(round);
    WaveletSource data = {noise(4000, 1, 8, 1, round).samples};
    // Copied before source() is called, since a source holds the address of its own object and
    // position.
    WaveletSource plainData = data;
    SymbolReader reader = {data.source()};
    SymbolReader plainReader = {plainData.source()};
    // Small samples change sign under a step of 4, and the full range makes some sums wrap.
    Samples samples = randomSamples(size, round % 2 ? 3 : 32768, round);
    Samples expected = samples;

    PlainPass(plainReader, component, expected).run();
    // refineComponent reads the symbol that follows the pass, so the plain reader has to skip it
    // before the positions can agree.
    iw_waveRead4Bits(plainReader);
    ASSERT_EQ(refineComponent(*state, reader, component, planeOf(samples, size)), kOk);
    ASSERT_EQ(samples, expected);
    ASSERT_EQ(std::pair(data.position, reader.count),
              std::pair(plainData.position, plainReader.count));
  }
}

template <typename Transform>
Samples transformed(Samples samples, Size size, Transform transform) {
  // The work space starts out filled with a pattern, so a transform that expects zeros there gives
  // itself away.
  Samples work(synthesisWorkSize(size), 0x5555);
  transform(planeOf(samples, size), work);
  return samples;
}

Samples selected(const Samples& samples, Size size, uint8_t flags) {
  return transformed(samples, size, [&](const CoefficientPlane& plane, std::span<int16_t> work) {
    EXPECT_EQ(i_wdSelectSynthesis(plane, work, flags), kOk);
  });
}

// The low half of a line comes first and is the longer one when the length is odd: of five samples
// three are low. So 1000 at index 1 peaks at output 2, and 1000 at index 3, the first high one,
// peaks at output 1.
TEST(WaveletSynthesis, GivesKnownValuesAlsoForShortLines) {
  Samples flatCorner(64);
  for (int y = 0; y < 4; ++y) std::fill_n(&flatCorner[y * 8], 4, 1000);
  const struct {
    Size size;
    Samples in;
    Samples out;
  } cases[] = {
      {{8, 8}, flatCorner, Samples(64, 500)},
      {{1, 1}, {1000}, {500}},
      {{2, 1}, {1000, 0}, {500, 500}},
      {{1, 3}, {1000, 1000, 0}, {500, 500, 500}},
      {{5, 1}, {0, 1000, 0, 0, 0}, {-57, 250, 557, 250, -57}},
      {{5, 1}, {0, 0, 0, 1000, 0}, {-534, 525, -250, -25, 34}},
      {{1, 1}, {20000}, {14551}},  // Not 10000: the pair sums wrap.
      {{0, 3}, {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(transformed(c.in, c.size, ip_wdSynthesisFilter), c.out);
}

TEST(WaveletSynthesis, WholeRowsMatchTheTableFormSampleBySample) {
  FilterTables tables;
  ip_wdMakeFilterTables(tables);
  const auto byTables = [&](const CoefficientPlane& plane, std::span<int16_t> work) {
    ip_wdTableSynthesisFilter(plane, work, tables);
  };
  for (const int width : {1, 2, 3, 4, 5, 8, 17, 34, 71}) {
    for (const int height : {1, 2, 3, 4, 5, 12, 13}) {
      const Size size = {width, height};
      // With the full range, sums that wrap must do so alike in both forms.
      const Samples samples = randomSamples(size, 32768);
      EXPECT_EQ(transformed(samples, size, ip_wdSynthesisFilter),
                transformed(samples, size, byTables))
          << width << " x " << height;
    }
  }
}

TEST(WaveletSynthesis, TheOtherTransformsAreChosenByTheirFlags) {
  const Size size = {13, 10};
  const Samples samples = randomSamples(size, 500);
  const Samples direct = transformed(samples, size, ip_wdSynthesisFilter);
  const Samples lifted = selected(samples, size, 0);
  for (size_t i = 0; i < direct.size(); ++i) EXPECT_NEAR(lifted[i], direct[i], 6) << i;

  // The four sets of flags give four different results for one row, so kD4Synthesis matters even
  // beside k210Synthesis.
  const Samples row = {10, 30, 70, 150, 64, -32, 0, 16};
  EXPECT_EQ(selected(row, {8, 1}, 0xFF), (Samples{-28, 55, 23, 19, 81, 116, 145, 169}));
  EXPECT_EQ(selected(row, {8, 1}, kD4Synthesis | k210Synthesis),
            (Samples{-32, 19, 30, 5, 29, 41, 52, 87}));
  EXPECT_EQ(selected(row, {8, 1}, k210Synthesis), (Samples{42, -22, 7, 53, 53, 87, 145, 155}));
  EXPECT_EQ(selected(row, {8, 1}, 1), (Samples{-32, 43, 7, 0, 43, 59, 72, 90}));
}

class WaveletColor : public ImagelibTest {};

TEST_F(WaveletColor, MatchesTheFormulaForEachPixel) {
  const Size size = {1031, 5};
  const Size chroma = {516, 2};  // Its last row serves three.
  Samples luma = randomSamples(size, 400, 1);
  Samples cb = randomSamples(chroma, 300, 2);
  Samples cr = randomSamples(chroma, 300, 3);
  // These are the raster's first two pixels, as the conversion starts at luma row 1.
  luma[size.width] = INT16_MAX;
  luma[size.width + 1] = INT16_MIN;
  const OwnedPixr raster = rasterOf(Picture(size.width, 4, 8, 3));
  ip_wdYccToRgb(std::array{planeOf(luma, size), planeOf(cb, chroma), planeOf(cr, chroma)}, 1,
                std::array{viewOf(*raster, 0), viewOf(*raster, 1), viewOf(*raster, 2)});

  EXPECT_EQ(pictureOf(*raster), Picture::of(size.width, 4, 8, 3, [&](int x, int y, int c) {
              // Raster row y is luma row y + 1. Luma row 4 would need chroma row 2 and gets row 1.
              const int at = std::min((y + 1) / 2, 1) * chroma.width + x / 2;
              const int blue = std::clamp<int>(cb[at], 0, 255) - 128;
              const int red = std::clamp<int>(cr[at], 0, 255) - 128;
              // Factors in units of 1/32768, rounded by adding one half: red = 100 gives 4594000 +
              // 16384, shifted to 140. Chroma is clamped before 128 is taken off, luma only as
              // part of the sum.
              const int q15[] = {red * 45940, blue * -11276 + red * -23400, blue * 58064};
              return std::clamp(luma[(y + 1) * size.width + x] + ((q15[c] + 16384) >> 15), 0, 255);
            }));
  EXPECT_TRUE(surroundIsClear(*raster));
}

}  // namespace
}  // namespace mrc::test
