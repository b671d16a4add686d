// Joining images with masks: selecting, blending, painting and pasting.
#include "imagelib/ops/combine.h"

#include <climits>

#include "imagelib/ops/combine_lines.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// Noise with stretches of pure background, which the kernels pass over.
Picture patchyMask(int width, int height, int depth) {
  const Picture random = noise(width, height, depth, 1, 7);
  return Picture::of(width, height, depth, 1, [&](int x, int y, int) {
    // Background and noise alternate in runs of 40 pixels, and each row shifts the pattern by 9,
    // so the borders fall at changing positions within a word.
    const bool background = (x + 9 * y) / 40 % 2 == 0;
    // Background is 15 in a 4-bit mask but 0 in a 1-bit mask, since a high gray level favours the
    // background while a set bit picks the foreground.
    return !background ? random.at(x, y) : depth == 4 ? 15 : 0;
  });
}

// The expected result of selecting, worked out pixel by pixel. A missing background counts as
// white and a missing foreground as black.
Picture selected(const Picture* background, const Picture* foreground, const Picture& mask,
                 int channels) {
  return Picture::of(mask.width, mask.height, 8, channels, [&](int x, int y, int c) {
    const int behind = background ? background->at(x, y, c) : 255;
    const int ahead = foreground ? foreground->at(x, y, c) : 0;
    if (mask.depth == 1) return mask.at(x, y) ? ahead : behind;
    // In 4-bit masks, a full group of eight pixels that are all 15 copies the background exactly.
    // A group cut off by the right edge does not qualify, so even its pixels at 15 are blended.
    bool untouched = true;
    for (int i = x / 8 * 8; i < x / 8 * 8 + 8; ++i)
      untouched &= i < mask.width && mask.at(i, y) == 15;
    // Stretches 0..15 to 0..255. Blending divides by 256, so full weight still loses a little: 255
    // * 255 / 256 gives 254.
    const int weight = 17 * mask.at(x, y);
    // Both shares are truncated separately. With mask value 8 the weight is 136, and background
    // 200 over foreground 100 gives 106 + 46 = 152. Without a background the weight itself is the
    // first share, here 136 + 46 = 182.
    const int blend = (background ? weight * behind / 256 : weight) + (255 - weight) * ahead / 256;
    return untouched ? behind : blend;
  });
}

using CombineTest = ImagelibTest;

TEST_F(CombineTest, SelectingAndBlendingFollowThePixelRule) {
  // Both images may be larger than the mask, which sets the size of the result; the widest mask
  // just fits the foreground.
  const Picture behind = noise(140, 9, 8, 3, 2);
  const Picture ahead = noise(133, 8, 8, 3, 3);
  const OwnedPixr background = rasterOf(behind);
  const OwnedPixr foreground = rasterOf(ahead);
  for (const int width : {0, 1, 4, 5, 8, 12, 31, 32, 33, 64, 103, 133}) {
    // Bit 0 of the variant supplies a background, bit 1 a foreground, and bit 2 chooses a 4-bit
    // mask over a 1-bit one.
    for (int variant = 0; variant < 8; ++variant) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", variant " << variant);
      const bool hasBackground = variant & 1;
      const bool hasForeground = variant & 2;
      const PIXR* b = hasBackground ? background.get() : nullptr;
      const PIXR* f = hasForeground ? foreground.get() : nullptr;
      const Picture weights = patchyMask(width, 8, variant & 4 ? 4 : 1);
      const OwnedPixr mask = rasterOf(weights);
      // With neither image given the result has a single channel, otherwise three like the inputs.
      const Picture expected =
          selected(b ? &behind : nullptr, f ? &ahead : nullptr, weights, b || f ? 3 : 1);

      OwnedPixr whole(state);
      OwnedPixr band(state);
      ASSERT_EQ(w_grayBinarySelect(state, b, f, mask.get(), whole.slot()), kOk);
      ASSERT_EQ(w_grayBinarySelectBand(state, b, f, mask.get(), 3, 5, band.slot()), kOk);
      ASSERT_EQ(pictureOf(*whole), expected);
      ASSERT_EQ(pictureOf(*band), expected.cropped(0, 3, width, 5));
      ASSERT_TRUE(surroundIsClear(*whole));
    }
  }
}

// The lines are exactly as long as promised, so that the sanitizers see any overrun.
TEST_F(CombineTest, ALineKernelStaysInItsWordsAndWorksInPlace) {
  for (const int depth : {1, 4}) {
    for (int width = 1; width <= 41; ++width) {
      const size_t bytes = roundUp(width, 4);
      const ByteString white(bytes, 255);
      // All bits set means foreground throughout at depth 1 and background throughout at depth 4.
      // Both are white, so a deviation from 255 comes from blending or padding.
      const ByteString mask(wordsFor(width, depth) * 4, 0xFF);
      ByteString line = white;
      // The line is both an input and the output, so the kernel must read each part before it
      // overwrites it.
      ip_selectLine(line.data(), white.data(), mask.data(), depth, line.data(), width);
      for (int x = 0; x < static_cast<int>(bytes); ++x) {
        // Bytes past the width are cleared up to the word's end, and the incomplete last group of
        // eight is blended to 254 at depth 4. For width 13 that gives eight times 255, five times
        // 254 and three zeros.
        const int expected = x >= width ? 0 : depth == 4 && x >= width / 8 * 8 ? 254 : 255;
        ASSERT_EQ(line[rasterByte(x)], expected) << width << ' ' << x;
      }
    }
  }
}

TEST_F(CombineTest, AChannelOfAColorImageCanReceiveAGrayForeground) {
  const Picture behind = noise(21, 5, 8, 3);
  const Picture ahead = noise(21, 5, 8, 1, 2);
  const Picture ink = noise(21, 5, 1);
  const OwnedPixr background = rasterOf(behind);
  const OwnedPixr out = rasterOf(Picture(18, 3, 8, 3));  // The rest overflows into its frame.
  for (int c = 0; c < 3; ++c) {
    // The call wants the address of a pointer, hence the local variable. The channel it points to
    // still belongs to out.
    PIXR* channel = &channelOf(*out, c);
    ASSERT_EQ(w_grayBinarySelect(state, &channelOf(*background, c), rasterOf(ahead).get(),
                                 rasterOf(ink).get(), &channel),
              kOk);
  }
  EXPECT_EQ(pictureOf(*out), Picture::of(18, 3, 8, 3, [&](int x, int y, int c) {
              return ink.at(x, y) ? ahead.at(x, y) : behind.at(x, y, c);
            }));
  // Writing gray results into the channels one after the other must not turn the whole raster into
  // a gray one.
  EXPECT_EQ(shapeOf(*out).colorModel, ColorModel::kRgb);
  EXPECT_TRUE(surroundIsClear(*out));
}

TEST_F(CombineTest, SelectingRefusesInputsThatDoNotFit) {
  const OwnedPixr mask = rasterOf(noise(10, 6, 1));
  const OwnedPixr gray = rasterOf(noise(10, 6, 8));
  OwnedPixr out(state);
  // The background and mask fit each other, so each refusal below comes from the one property in
  // which the foreground differs.
  const auto over = [&](const Picture& foreground) {
    return w_grayBinarySelect(state, gray.get(), rasterOf(foreground).get(), mask.get(),
                              out.slot());
  };
  EXPECT_EQ(over(noise(9, 6, 8)), kDimensionsDiffer);
  EXPECT_EQ(over(noise(10, 5, 8)), kDimensionsDiffer);
  EXPECT_EQ(over(noise(10, 6, 8, 3)), kChannelsDiffer);
  EXPECT_EQ(over(noise(10, 6, 4)), kPixrDepth);
  EXPECT_EQ(w_grayBinarySelect(state, gray.get(), nullptr, nullptr, out.slot()), kNullPointer);
  for (const auto& [first, count] : {std::pair{2, 5}, {-1, 2}, {3, -1}, {INT_MAX, INT_MAX}}) {
    EXPECT_EQ(
        w_grayBinarySelectBand(state, gray.get(), nullptr, mask.get(), first, count, out.slot()),
        kDimensionsDiffer);
  }
  EXPECT_FALSE(out);
  EXPECT_NE(reports.back().find("grbinop"), std::string::npos);
  expectCleanOutOfMemory([&] {
    return w_grayBinarySelect(state, gray.get(), nullptr, mask.get(), OwnedPixr(state).slot());
  });
}

Picture painted(const Picture& image, const Picture& mask, MaskOp op) {
  // In 1-bit images a set bit is black; at the greater depths black is 0. White is therefore 0 at
  // depth 1 and the maximum elsewhere.
  const int black = image.depth == 1 ? 1 : 0;
  return Picture::of(image.width, image.height, image.depth, image.channels,
                     [&](int x, int y, int c) -> int {
                       // Pixels beyond the mask count as not set: blackening leaves them alone,
                       // while whitening turns them white.
                       const bool set = mask.contains(x, y) && mask.at(x, y);
                       if (op == MaskOp::kBlacken) return set ? black : image.at(x, y, c);
                       return set ? image.at(x, y, c) : image.maxValue() - black;
                     });
}

TEST_F(CombineTest, BlackeningAndWhiteningWorkAtEveryDepth) {
  for (const int depth : {1, 2, 4, 8}) {
    for (const MaskOp op : {MaskOp::kBlacken, MaskOp::kWhitenOutside}) {
      for (const int width : {33, 49, 64, 107}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", width " << width);
        const Picture picture = noise(width, 40, depth);
        // Widths 33, 49, 64 and 107 get masks of 1, 49, 64 and 139 pixels, so the mask is 32
        // narrower, equal or 32 wider. It also ends two lines above the image's last one.
        const Picture ink = patchyMask(width + (width % 3 - 1) * 32, 38, 1);
        const Picture expected = painted(picture, ink, op);
        const OwnedPixr mask = rasterOf(ink);
        OwnedPixr image = rasterOf(picture);
        OwnedPixr small = rasterOf(noise(width - 32, 8, depth, 1, 5));
        // The small destination comes first, because the second round writes into the image that
        // serves as source in both.
        for (OwnedPixr* out : {&small, &image}) {
          ASSERT_EQ(w_combineGrayBinary(state, image.get(), mask.get(), op, out->slot()), kOk);
          ASSERT_EQ(pictureOf(**out), expected.cropped(0, 0, (**out).width, (**out).height));
          ASSERT_TRUE(surroundIsClear(**out));
        }
      }
    }
  }
}

TEST_F(CombineTest, PaintingRefusesMasksThatDoNotFit) {
  OwnedPixr image = rasterOf(noise(40, 6, 8));
  const auto paint = [&](const OwnedPixr& mask, MaskOp op = MaskOp::kBlacken) {
    return w_combineGrayBinary(state, image.get(), mask.get(), op, image.slot());
  };
  EXPECT_EQ(paint(rasterOf(noise(40, 6, 1)), MaskOp{12}), kInvalidParameter);
  // A mask 33 pixels narrower is refused, where the test above has 32 accepted.
  EXPECT_EQ(paint(rasterOf(noise(7, 6, 1))), kDimensionsDiffer);
  // The size is right here; the differing resolution alone leads to the same code as a wrong size.
  EXPECT_EQ(paint(rasterOf(noise(40, 6, 1), Resolution::fromDpi(200, 200))), kDimensionsDiffer);
  EXPECT_EQ(paint(rasterOf(noise(40, 6, 4))), kPixrDepth);
  // Rows 3 to 6 pass the last row, 5, the second case starts above the image, and the third mask
  // is one column too narrow, which this form does not accept.
  for (const Box rows : {Box{0, 3, 40, 4}, {0, -1, 40, 4}, {0, 0, 39, 4}}) {
    const OwnedPixr mask = rasterOf(noise(rows.width, rows.height, 1));
    EXPECT_EQ(w_blackenMaskedRows(state, image.get(), rows.y, mask.get()), kDimensionsDiffer);
  }
  EXPECT_EQ(pictureOf(*image), noise(40, 6, 8));
}

TEST_F(CombineTest, TheChannelFormsPaintEveryChannel) {
  const Picture picture = noise(37, 6, 8, 3);
  const Picture ink = noise(37, 6, 1);
  const OwnedPixr image = rasterOf(picture);
  const OwnedPixr out = rasterOf(Picture(37, 6, 8, 3));
  ASSERT_EQ(w_combineGrayBinaryChannels(state, image.get(), rasterOf(ink).get(),
                                        MaskOp::kWhitenOutside, out.get()),
            kOk);
  EXPECT_EQ(pictureOf(*out), painted(picture, ink, MaskOp::kWhitenOutside));

  // The cropped mask starts at ink row 2 and is laid on image row 2, which equals the full ink
  // with its first two rows emptied.
  const Picture lower =
      Picture::of(37, 6, 1, 1, [&](int x, int y, int) { return y >= 2 && ink.at(x, y); });
  ASSERT_EQ(
      w_blackenMaskedRowsChannels(state, image.get(), 2, rasterOf(ink.cropped(0, 2, 37, 4)).get()),
      kOk);
  EXPECT_EQ(pictureOf(*image), painted(picture, lower, MaskOp::kBlacken));
}

TEST_F(CombineTest, MasksBecomeGrayLevelsButNotTheOtherWayRound) {
  const OwnedPixr first = rasterOf(Picture::of(4, 1, 1, 1, [](int x, int, int) { return x & 1; }));
  const OwnedPixr second = rasterOf(Picture::of(4, 1, 1, 1, [](int x, int, int) { return x / 2; }));
  const PIXR* const masks[] = {first.get(), second.get()};
  const uint8_t levels[] = {40, 90};
  OwnedPixr out(state);
  // Pixels in no mask take 200. Pixel 3 is set in both masks and takes 90, so the later mask wins.
  ASSERT_EQ(w_masksToGrayLevels(state, masks, levels, 200, out.slot()), kOk);
  EXPECT_EQ(pictureOf(*out).samples, (ByteString{200, 40, 90, 90}));

  PIXR* slots[2] = {};
  EXPECT_EQ(w_grayLevelsToMasks(state, out.get(), levels, slots), kNotImplemented);
  // With no levels there is nothing to separate, and the call succeeds instead of answering
  // kNotImplemented.
  EXPECT_EQ(w_grayLevelsToMasks(state, out.get(), {}, slots), kOk);
}

// One paste and its expected outcome. The area lies in the destination; its upper left corner
// corresponds to the point from in the source and to maskFrom in the mask.
struct Paste {
  Point from;
  Point maskFrom;
  Box area;

  Picture expected(const Picture& source, const Picture& mask, const Picture& under) const {
    return Picture::of(under.width, under.height, under.depth, 3, [&](int x, int y, int c) {
      if (!area.contains({x, y, 1, 1})) return under.at(x, y, c);
      // Maps a destination pixel to the source or the mask. The sum is formed in 64 bits and then
      // clamped, since corners such as INT_MAX would overflow int; a clamped point still lies
      // outside the picture.
      const auto in = [&](Point corner) {
        return Point{saturate<int>(int64_t{x} - area.x + corner.x),
                     saturate<int>(int64_t{y} - area.y + corner.y)};
      };
      const Point s = in(from);
      const Point m = in(maskFrom);
      // A pixel changes only where source and mask both reach and the mask bit is set.
      const bool pasted = source.contains(s.x, s.y) && mask.contains(m.x, m.y) && mask.at(m.x, m.y);
      return pasted ? source.at(s.x, s.y, c) : under.at(x, y, c);
    });
  }
};

TEST_F(CombineTest, PastingIsClippedAndChangesOnlyTheDestination) {
  // The cases go from the full area to clipping on each side. In the fourth, destination columns 2
  // to 5 would read source columns -4 to -1, so they keep their content. The last ones have
  // extents or corners at the limits of int.
  const Paste pastes[] = {
      {{0, 0}, {0, 0}, {0, 0, 75, 9}},
      {{3, 1}, {5, 2}, {34, 3, 27, 5}},
      {{7, 4}, {33, 0}, {1, 1, 30, 4}},
      {{-4, 2}, {9, -1}, {2, 0, 200, 200}},
      {{1, 1}, {2, 2}, {-9, -2, 90, 10}},
      {{0, 0}, {0, 0}, {70, 7, INT_MAX, INT_MAX}},
      {{INT_MIN, 0}, {INT_MAX, 0}, {0, 0, 75, 9}},
  };
  const Picture ink = noise(70, 8, 1);
  const OwnedPixr mask = rasterOf(ink);
  for (const int depth : {4, 8}) {
    const Picture over = noise(75, 9, depth, 3, 2);
    const Picture under = noise(75, 9, depth, 3, 3);
    const OwnedPixr source = rasterOf(over);
    for (const Paste& paste : pastes) {
      for (const bool ontoItself : {false, true}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", paste " << &paste - pastes);
        const OwnedPixr out = rasterOf(under);
        ASSERT_EQ(w_pasteThroughMask(state, ontoItself ? out.get() : source.get(), paste.from,
                                     mask.get(), paste.maskFrom, paste.area, out.get()),
                  kOk);
        // When an image is pasted onto itself, the expected picture reads from its state before
        // the call, so overlapping areas must not pick up pixels already pasted.
        ASSERT_EQ(pictureOf(*out), paste.expected(ontoItself ? under : over, ink, under));
        ASSERT_TRUE(surroundIsClear(*out));
      }
    }
    EXPECT_EQ(pictureOf(*source), over);
  }
  EXPECT_EQ(pictureOf(*mask), ink);
}

TEST_F(CombineTest, AFailedPasteLeavesTheDestination) {
  const OwnedPixr mask = rasterOf(noise(9, 4, 1));
  const OwnedPixr out = rasterOf(noise(9, 4, 8));
  const auto paste = [&](const OwnedPixr& source) {
    return w_pasteThroughMask(state, source.get(), {}, mask.get(), {}, {0, 0, 9, 4}, out.get());
  };
  EXPECT_EQ(paste(rasterOf(noise(9, 4, 4))), kNotImplemented);
  EXPECT_EQ(paste(rasterOf(noise(9, 4, 8, 3))), kChannelsDiffer);
  // Compared before the memory check below, which really pastes the raster onto itself and may
  // change it.
  EXPECT_EQ(pictureOf(*out), noise(9, 4, 8));
  expectCleanOutOfMemory([&] { return paste(out); });
}

}  // namespace
}  // namespace mrc::test
