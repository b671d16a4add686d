// Depth conversion, look-up mapping, expansion tables and the thresholding drivers.
#include "imagelib/ops/depth.h"

#include <climits>

#include "imagelib/ops/expansion_table.h"
#include "imagelib/ops/thresholding.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using enum Polarity;

class DepthTest : public ImagelibTest {
 protected:
  // Checks convert(source, slot) against `rule`, into a new raster and into a smaller one.
  template <typename Convert, typename Rule>
  void expectConversion(int from, int to, int channels, Convert convert, Rule rule) {
    for (const int width : {1, 2, 5, 8, 11, 32, 37, 70, 259}) {
      const Picture picture = noise(width, 3, from, channels);
      // The smaller shape comes from a raster of the source picture, so that everything but size
      // and depth matches. It has two lines and is 32 pixels narrower, but at least one wide: 259
      // becomes 227, and 5 becomes 1.
      PixrShape smaller = shapeOf(*rasterOf(picture.cropped(0, 0, std::max(width - 32, 1), 2)));
      smaller.depth = to;
      OwnedPixr outs[] = {OwnedPixr(state), blank(smaller)};
      for (OwnedPixr& out : outs) {
        SCOPED_TRACE(testing::Message() << from << " to " << to << " bits, width " << width);
        // Has to be settled before the conversion, which fills an empty slot and would make both
        // cases look alike.
        const Size size = out ? smaller.size() : Size{width, 3};
        ASSERT_EQ(convert(rasterOf(picture).get(), out.slot()), kOk);
        ASSERT_EQ(shapeOf(*out).depth, to);
        ASSERT_EQ(shapeOf(*out).size(), size);
        for (int i = 0; i < size.width * size.height * channels; ++i) {
          // The channel runs fastest, then x, then y: with three channels and width 5, i = 17 is
          // channel 2 of pixel (0, 1).
          const int c = i % channels, x = i / channels % size.width, y = i / channels / size.width;
          // Read through the view, because picture samples are bytes and could not hold the 16-bit
          // results.
          ASSERT_EQ(viewOf(*out, c).pixel(x, y), static_cast<uint32_t>(rule(picture.at(x, y, c))));
        }
        ASSERT_TRUE(surroundIsClear(*out));
      }
    }
  }
};

TEST_F(DepthTest, GrayKeepsOrRepeatsItsHighNibble) {
  // Dropping the low nibble turns 0xAB into 0xA. The way back below repeats the nibble, so 0xA
  // becomes 0xAA, which is 17 times the value.
  expectConversion(
      8, 4, 3, [&](PIXR* in, PIXR** out) { return w_convert8To4(state, in, out); },
      [](int value) { return value / 16; });
  expectConversion(
      4, 8, 1, [&](PIXR* in, PIXR** out) { return w_convert4To8(state, in, out); },
      [](int value) { return value * 17; });
}

TEST_F(DepthTest, WideningKeepsWhatAWiderDestinationHasBeyondTheResult) {
  for (const int width : {1, 2, 3, 5, 6}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    const Picture picture = noise(width, 3, 4);
    // Nine extra columns of 9 are enough to show a kernel that writes or clears whole words past
    // the converted pixels.
    const Picture before(width + 9, 3, 8, 1, 9);
    OwnedPixr out = rasterOf(before);
    ASSERT_EQ(w_convert4To8(state, rasterOf(picture).get(), out.slot()), kOk);
    EXPECT_EQ(pictureOf(*out), Picture::of(before.width, 3, 8, 1, [&](int x, int y, int) {
                return x < width ? 17 * picture.at(x, y) : 9;
              }));
  }
}

TEST_F(DepthTest, BitsBecomeTheEndsOfTheRangeOrTwoGivenValues) {
  for (const auto& entry :
       {std::pair{4, &w_convert1To4}, {8, w_convert1To8}, {16, w_convert1To16}}) {
    // Any polarity but 0 inverts at 4 bits; at 8 and 16 only 1 does.
    for (const Polarity polarity : {kNormal, kInverted, Polarity{2}}) {
      const bool inverts = polarity == kInverted || (entry.first == 4 && polarity != kNormal);
      expectConversion(
          1, entry.first, 1,
          [&](PIXR* in, PIXR** out) { return entry.second(state, in, polarity, out); },
          [&](int bit) { return bit == !inverts ? lowBits(entry.first) : 0; });
    }
  }
  expectConversion(
      1, 8, 1,
      [&](PIXR* in, PIXR** out) { return w_convert1To8WithValues(state, in, 30, 200, out); },
      [](int bit) { return bit ? 200 : 30; });
}

TEST_F(DepthTest, MappingAppliesOneTableToEveryChannelAlsoInPlace) {
  for (const int depth : {4, 8}) {
    // The table has one entry per possible value, 16 or 256, and the noise is drawn at the same
    // depth so that the entries fit the result.
    ByteString table = noise(1 << depth, 1, depth).samples;
    table[0] = 9;  // So that padding would show.
    expectConversion(
        depth, depth, 3,
        [&](PIXR* in, PIXR** out) { return w_mapPixelsThroughLut(state, in, table.data(), out); },
        [&](int value) { return table[value]; });

    Picture picture = noise(13, 2, depth);
    OwnedPixr raster = rasterOf(picture);
    // The slot already holds the source, so the mapping overwrites its own input.
    ASSERT_EQ(w_mapPixelsThroughLut(state, raster.get(), table.data(), raster.slot()), kOk);
    for (uint8_t& sample : picture.samples) sample = table[sample];
    EXPECT_EQ(pictureOf(*raster), picture);
  }
}

TEST_F(DepthTest, MappingYieldsEvery1024LinesFromTheBottom) {
  OwnedPixr raster = blank({1, 1026, 8, k300Dpi});
  ASSERT_EQ(w_setIPWStateYield(state, {INT_MAX, [](void*) { return 99; }}), kOk);
  const ByteString table(256, 7);
  // The callback's 99 comes back unchanged as the result, where the fast gray conversion turns it
  // into kAborted.
  EXPECT_EQ(w_mapPixelsThroughLut(state, raster.get(), table.data(), raster.slot()), IpwResult{99});
  // Rows 0 to 2 are mapped and row 3 is not, so the work stopped long before 1024 lines were done.
  // That fits a count running down from 1026 that asks the callback at 1024.
  EXPECT_EQ(pictureOf(*raster).cropped(0, 0, 1, 4).samples, (ByteString{7, 7, 7, 0}));
}

TEST_F(DepthTest, BadArgumentsAnswerTheirCodesAndHistogramsAreLeftOut) {
  const OwnedPixr gray = blank({50, 5, 8, k300Dpi});
  const OwnedPixr mask = blank({18, 5, 1, k300Dpi});
  const uint8_t table[256] = {};
  OwnedPixr out(state);
  EXPECT_EQ(w_mapPixelsThroughLut(state, gray.get(), nullptr, out.slot()), kNullPointer);
  EXPECT_EQ(w_mapPixelsThroughLut(state, mask.get(), table, out.slot()), kPixrDepth);
  EXPECT_EQ(w_convert4To8(state, rasterOf(noise(2, 2, 4, 3)).get(), out.slot()), kPixrChannels);

  // The pointer starts out set, which the first histogram call refuses. Nothing in the test resets
  // it, so the final check also requires the calls to clear it.
  uint32_t taken = 0;
  uint32_t* histogram = &taken;
  // Each rectangle is one column too wide, the first for the 50-pixel image and the second for the
  // 18-pixel mask. Both are refused for their bounds, although the histogram itself answers
  // kNotImplemented.
  const RectRec wide{{0, 0, 51, 5}}, beyondMask{{0, 0, 19, 5}};
  EXPECT_EQ(w_histoSubSampled(state, gray.get(), nullptr, &histogram), kExpectedNull);
  EXPECT_EQ(w_histoRect(state, gray.get(), &wide, &histogram), kOutOfBounds);
  EXPECT_EQ(w_histoRect(state, gray.get(), nullptr, &histogram), kNotImplemented);
  EXPECT_EQ(w_histoSubSampled(state, gray.get(), nullptr, &histogram), kNotImplemented);
  EXPECT_EQ(w_histoMaskRect(state, gray.get(), mask.get(), nullptr, &histogram), kNotImplemented);
  EXPECT_EQ(w_histoMaskRect(state, gray.get(), mask.get(), &beyondMask, &histogram), kOutOfBounds);
  // At 17 pixels the mask is 33 narrower than the image and is refused, while the 18-pixel mask
  // passes this check.
  EXPECT_EQ(
      w_histoMaskRect(state, gray.get(), blank({17, 5, 1, k300Dpi}).get(), nullptr, &histogram),
      kInvalidParameter);
  EXPECT_FALSE(histogram || out);
}

TEST_F(DepthTest, ExpansionTablesHoldTheRightmostWordsFirst) {
  Buffer<uint16_t> halves;
  ASSERT_EQ(i_makeExpansionTable2x(*state, 4, &halves), kOk);
  EXPECT_EQ(halves[0xA1], 0xAA11);
  Buffer<uint32_t> words;
  ASSERT_EQ(i_makeExpansionTable4x(*state, 2, &words), kOk);
  // The four 2-bit pixels 01, 00, 11 and 10 widen to the bytes 0x55, 0x00, 0xFF and 0xAA.
  EXPECT_EQ(words[0b01'00'11'10], 0x5500'FFAAU);
  ASSERT_EQ(i_makeExpansionTable8x(*state, 1, &words), kOk);
  // Each byte yields two words, stored 256 entries apart. For 0x82 the left four pixels, 1000, are
  // in the second block, and the right four, 0010, in the first.
  EXPECT_EQ(std::pair(words[256 + 0x82], words[0x82]), std::pair(0xFF00'0000U, 0x0000'FF00U));
  ASSERT_EQ(i_makeExpansionTable16x(*state, 4, &words), kOk);
  // Four words per byte here: the first two blocks repeat the right nibble, 2, and the last two
  // the left nibble, 1.
  EXPECT_EQ(std::pair(words[512 + 0x12], words[256 + 0x12]), std::pair(0x1111'1111U, 0x2222'2222U));
  EXPECT_EQ(i_makeExpansionTable8x(*state, 3, &words), kDepthNotSupported);
  // The failed call also drops the table that the buffer held from the calls before.
  EXPECT_TRUE(words.empty());
}

// The tables that put gathered bits back in pixel order, for a source of one depth.
class Placement {
 public:
  Placement(int sourceDepth, int bits) {
    for (int bit = 0; bit < 32; ++bit) {  // Counted from the left.
      // A gathered word interleaves the results of several source words, and this finds the output
      // pixel of each bit. For 8-bit sources and 1-bit results, bit 9 belongs to the second source
      // word, which starts at pixel 4, and to its second pixel: 1 * 4 + 1 = 5.
      const int pixel = bit % sourceDepth / bits * (32 / sourceDepth) + bit / sourceDepth;
      for (int byte = 0; byte < 256; ++byte) {
        // Tests the bit at that position, counted from the left of the byte. Each table serves one
        // byte of the gathered word.
        if (byte << bit % 8 & 0x80)
          words_[bit / 8][byte] |= 0x8000'0000U >> (pixel * bits + bit % bits);
      }
    }
  }

  BinarizationTables tables() const { return {words_[0], words_[1], words_[2], words_[3]}; }

 private:
  // Must start at zero, since the constructor merely adds bits.
  uint32_t words_[4][256] = {};
};

TEST_F(DepthTest, ThresholdingNeedsTheCallersTables) {
  const OwnedPixr source = rasterOf(noise(9, 2, 8));
  const OwnedPixr out = blank({9, 2, 1, k300Dpi});
  ThresholdJob job = {viewOf(*source), viewOf(*out)};
  EXPECT_EQ(i_toBinaryThresh(job, 100), kNotImplemented);
  EXPECT_EQ(i_toBinaryByThresholdImage(*state, job, job.source, false), kNotImplemented);
  // An empty threshold image is reported ahead of the absent tables.
  EXPECT_EQ(i_toBinaryByThresholdImage(*state, job, {}, false), kInvalidParameter);
  // With no pixels to convert, even a job without tables succeeds.
  job.source.width = 0;
  EXPECT_EQ(i_toBinaryThresh(job, 100), kOk);
}

TEST_F(DepthTest, DriversWithoutAKernelAtMostClearTheLinesEnd) {
  using Driver = IpwResult (*)(const ThresholdJob&);
  // Nine pixels take the top nine bits of the word, so clearing the line's end leaves 0xFF800000.
  constexpr uint32_t kKept = 0xFFFF'FFFF, kCleared = 0xFF80'0000;
  // The inverting forms clear the 23 bits after the last pixel, and the others leave the whole
  // word as it was. No form changes the pixels themselves.
  const std::pair<Driver, uint32_t> cases[] = {
      {i_toBinary128, kKept},
      {i_toBinaryInv128, kCleared},
      {i_toBinaryBandPass, kKept},
      {i_toBinaryInvBandPass, kCleared},
      {i_toBinaryFrom2bpp, kKept},
      {i_toBinaryInvFrom2bpp, kCleared},
      {i_toBinaryFrom4bpp, kKept},
      {i_toBinaryInvFrom4bpp, kCleared},
      {i_toBinaryFrom4bppThresh, kKept},
      {i_toBinaryInvFrom4bppThresh, kCleared},
      {i_toTwoBitsPerPixel, kKept},
      {[](const ThresholdJob& job) { return i_toBinaryThresh(job, 128); }, kKept},
      {[](const ThresholdJob& job) { return i_toBinaryInvThresh(job, 100); }, kCleared},
  };
  const OwnedPixr source = blank({9, 1, 8});
  const Placement placement(8, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    uint32_t line = kKept;
    const PlaneView out = {reinterpret_cast<uint8_t*>(&line), kWordBytes, 9, 1, 1};
    EXPECT_EQ(c.first({viewOf(*source), out}), kNotImplemented);
    EXPECT_EQ(c.first({viewOf(*source), out, placement.tables()}), kOk);
    // Checked after both calls, so the refused one must not have written beyond this either.
    EXPECT_EQ(line, c.second);
  }
}

TEST_F(DepthTest, TheWorkingThresholdKernelsFollowTheirRules) {
  // Runs one driver with tables built for the depths of its source and result, then compares every
  // pixel with the rule and checks the surround.
  const auto expectRule = [&](const Picture& picture, int bits, auto drive, auto rule) {
    const OwnedPixr source = rasterOf(picture);
    const OwnedPixr out = blank({picture.width, picture.height, bits, k300Dpi});
    const Placement placement(picture.depth, bits);
    ASSERT_EQ(drive(ThresholdJob{viewOf(*source), viewOf(*out), placement.tables()}), kOk);
    EXPECT_EQ(pictureOf(*out), Picture::of(picture.width, picture.height, bits, 1, rule));
    EXPECT_TRUE(surroundIsClear(*out));
  };
  const Picture nibbles = noise(71, 4, 4);
  expectRule(nibbles, 2, i_4bppToTwoBitsPerPixel,
             [&](int x, int y, int) { return nibbles.at(x, y) / 4; });
  expectRule(
      nibbles, 1,
      [](const ThresholdJob& job) {
        // Both ends of the band count: the values 0 to 6 give set bits.
        return i_toBinaryFrom4bppBandPass(job, {0, 6});
      },
      [&](int x, int y, int) { return nibbles.at(x, y) <= 6; });

  const Picture bytes = noise(210, 8, 8);
  // A third of the width and half the height of the source, so one threshold serves a block of 3 x
  // 2 pixels. Both values lose their lowest bit before comparing: 100 against a threshold of 101
  // is 50 >= 50 and sets the bit.
  const Picture levels = noise(70, 4, 8, 1, 2);
  expectRule(
      bytes, 1,
      [&](const ThresholdJob& job) {
        // The raster of the levels is a temporary that lasts until the call returns, which is as
        // long as its view is needed.
        return i_toBinaryByThresholdImage(*state, job, viewOf(*rasterOf(levels)), false);
      },
      [&](int x, int y, int) { return bytes.at(x, y) / 2 >= levels.at(x / 3, y / 2) / 2; });
}

}  // namespace
}  // namespace mrc::test
