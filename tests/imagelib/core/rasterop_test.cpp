// The rasterop engine against a per-pixel statement of its rule.
#include "imagelib/core/rasterop.h"

#include <random>

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// An unframed plane in a block of exactly its size, so that the sanitizers see any stray access.
struct TightPlane {
  // The view points into `words`, so a copy's view would still point into the plane it was copied
  // from. Planes are therefore built in place.
  TightPlane(int width, int height, int depth, std::mt19937& random)
      : words(wordsFor(width, depth) * height),
        view{nullptr, wordsFor(width, depth) * kWordBytes, width, height, depth} {
    for (uint32_t& word : words) word = random();
    view.origin = reinterpret_cast<uint8_t*>(words.data());
  }

  std::vector<uint32_t> words;
  PlaneView view;
};

// Bits 1 to 4 of the code are the table, and each pair of source and destination bits picks one of
// them as 1 + 2 * source + destination. In code 0x18 bits 3 and 4 are set, those where the source
// bit is 1, so the result equals the source.
uint32_t truthTable(RopCode code, uint32_t source, uint32_t destination, int depth) {
  uint32_t result = 0;
  for (int bit = 0; bit < depth; ++bit) {
    result |= (code >> (1 + 2 * (source >> bit & 1) + (destination >> bit & 1)) & 1) << bit;
  }
  return result;
}

// Pixels whose source point lies outside the source keep their value. That point is counted from
// the unclipped corner of the area: with area.x = -3 and from.x = 2, column 0 reads source column
// 5.
void reference(const PlaneView& to, Box area, RopCode code, const PlaneView* source, Point from) {
  for (int y = std::max(area.y, 0); y < std::min<int64_t>(area.bottom(), to.height); ++y) {
    for (int x = std::max(area.x, 0); x < std::min<int64_t>(area.right(), to.width); ++x) {
      const Point at = {from.x + x - area.x, from.y + y - area.y};
      if (source && !boxOf(source->size()).contains(boxAt(at, {1, 1}))) continue;
      const uint32_t value = source ? source->pixel(at.x, at.y) : code & kRopFillOnes ? ~0u : 0;
      to.setPixel(x, y, truthTable(code, value, to.pixel(x, y), to.depth));
    }
  }
}

TEST(Rasterop, EveryFunctionAgreesWithItsTruthTableAtEveryDepthAndOffset) {
  std::mt19937 random(1);
  const auto between = [&](int low, int high) { return low + int(random() % (high - low + 1)); };
  for (const int depth : {1, 2, 4, 8, 16}) {
    for (int round = 0; round < 16 * 250; ++round) {
      const int span = between(8, 400) / depth + 4;
      const TightPlane source(between(1, span), 3, depth, random);
      const int width = between(1, span);
      // The twin repeats the numbers that `random` gives next, so both planes start out equal,
      // padding included. Comparing whole words at the end thus also catches a write past the
      // width.
      std::mt19937 twin = random;
      const TightPlane actual(width, 3, depth, random), expected(width, 3, depth, twin);
      const Box area = {between(-3, span / 2), between(-1, 1), between(3, span), between(1, 3)};
      const Point from = {between(-3, span / 2), between(-1, 1)};
      const RopCode code = round % 16 * 2 | (random() % 2 ? 0x40 : 0x100);
      const bool withSource = random() % 4 != 0;

      ASSERT_EQ(withSource ? i_rasterop(actual.view, area, code, source.view, from)
                           : i_rasterop(actual.view, area, code),
                kOk);
      reference(expected.view, area, code, withSource ? &source.view : nullptr, from);
      ASSERT_EQ(actual.words, expected.words) << "depth " << depth << ", round " << round;
    }
  }
}

using RasteropTest = ImagelibTest;

TEST_F(RasteropTest, RefusesWhatItCannotDoAndNeverWraps) {
  const OwnedPixr pixr = blank({40, 4, 8});
  const PlaneView plane = viewOf(*pixr);
  // An area may end at column 0, as -10 + 10 does, but -12 + 10 = -2 is refused. Ends beyond
  // INT32_MAX are accepted and touch nothing.
  EXPECT_EQ(i_rasterop(plane, {-10, 0, 10, 1}, kRopSet), kOk);
  EXPECT_EQ(i_rasterop(plane, {-12, 0, 10, 1}, kRopSet), kInvalidParameter);
  EXPECT_EQ(i_rasterop(plane, {1 << 29, 0, INT32_MAX, 1}, kRopSet), kOk);
  EXPECT_EQ(i_rasterop(plane, {0, 0, 9, 1}, kRopSet, plane, {INT32_MAX, 0}), kOk);
  EXPECT_EQ(i_rasterop(plane, {0, 0, 1, 1}, kRopSet, viewOf(*blank({9, 9, 1})), {}),
            kDepthNotSupported);
  EXPECT_EQ(i_rasterop(viewOf(*blank({9, 9, 32})), {0, 0, 1, 1}, kRopDest), kDepthNotSupported);
  EXPECT_EQ(pictureOf(*pixr), Picture(40, 4, 8));
}

TEST_F(RasteropTest, OnlyAnUnclippedOperationReachesTheFrame) {
  const OwnedPixr pixr = blank({40, 4, 1});
  const PlaneView plane = viewOf(*pixr);
  ASSERT_EQ(i_rasterop(plane, {-5, -5, 60, 60}, kRopSet), kOk);
  EXPECT_TRUE(surroundIsClear(*pixr));

  // Without clipping, the frame is still the limit: of columns -40 to -31 and rows -40 to -32 only
  // columns -32 and -31 of row -32 exist, the two highest bits of that word. The copy then reads
  // columns -31 to -28, bits 1000, into the first four pixels, which gives 0x8FFFFFFF.
  ASSERT_EQ(i_rasterop(plane, {-40, -40, 10, 9}, kRopSet | kRopNoClip), kOk);
  EXPECT_EQ(plane.words(-32)[-1], 0xC0000000u);
  ASSERT_EQ(i_rasterop(plane, {0, 0, 4, 1}, kRopCopy | kRopNoClip, plane, {-31, -32}), kOk);
  EXPECT_EQ(plane.words(0)[0], 0x8FFFFFFFu);
}

TEST_F(RasteropTest, CopyingOneRowDownRepeatsTheFirstRow) {
  const Picture before = noise(70, 5, 4);
  const OwnedPixr pixr = rasterOf(before);
  // Rows are copied from the top down, so each one reads the row written just before it. From the
  // bottom up, the picture would move down a row instead.
  ASSERT_EQ(i_rasterop(viewOf(*pixr), {0, 1, 70, 4}, kRopCopy, viewOf(*pixr), {}), kOk);
  EXPECT_EQ(pictureOf(*pixr),
            Picture::of(70, 5, 4, 1, [&](int x, int, int) { return before.at(x, 0); }));
}

}  // namespace
}  // namespace mrc::test
