// The image object and its operations, against per-pixel statements of their rules.
#include <algorithm>
#include <functional>

#include "tests/Mrc/qd/image_fixture.h"

namespace mrc::test {
namespace {

using enum ChildRole;
using Rgb = std::array<int, 3>;

// Neither side is a multiple of 8, so a bitonal row ends inside a byte: 37 bits are 4 bytes and 5
// bits.
constexpr Size kSize = {37, 11};
constexpr uint32_t kBothLayers = kUseForeground | kUseBackground;

template <typename Function>
Picture mapped(const Picture& picture, Function sample) {
  return Picture::of(picture.width, picture.height, picture.depth, picture.channels, sample);
}

Picture replicated(const Picture& picture, Size size) {
  return Picture::of(
      size.width, size.height, picture.depth, picture.channels, [&](int x, int y, int c) {
        // Rounds down to the source pixel. Going from 16 to 24 pixels, columns 0 to 3 show source
        // columns 0, 0, 1 and 2.
        return picture.at(x * picture.width / size.width, y * picture.height / size.height, c);
      });
}

Rgb entryOf(Bytes palette, int index) {
  return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
}

// Goes by the sum of the squared channel differences. Of equally near entries the lowest index
// wins, because min_element gives the first smallest one.
int nearestIn(Bytes palette, Rgb color) {
  std::vector<int> distances;
  for (size_t i = 0; i < palette.size() / 3; ++i) {
    const Rgb entry = entryOf(palette, static_cast<int>(i));
    distances.push_back(0);
    for (int c = 0; c < 3; ++c) distances.back() += (entry[c] - color[c]) * (entry[c] - color[c]);
  }
  return static_cast<int>(std::min_element(distances.begin(), distances.end()) - distances.begin());
}

// What one pixel becomes. Colour to a palette, which depends on the position, is not covered.
Rgb converted(Rgb pixel, PixelType from, PixelType to, Bytes palette) {
  // Conversions without a direct rule go through an intermediate type by recursion, rounding at
  // each step. The target must not be bitonal unless the source is: gray-4 and gray-8 would hand
  // the value to each other without end.
  const int v = pixel[0];
  const auto onwards = [&](int value, PixelType type) {
    return converted({value, value, value}, type, to, {});
  };
  if (from == to) return pixel;
  // A set bit is black, so it becomes gray 0.
  if (from == kBitonal) return onwards(v ? 0 : 255, kGray8);
  if (from == kRgb) {
    // Each product is rounded down by itself before the sum, so white gives 76 + 149 + 29 = 254
    // and not 255.
    return onwards(v * 299 / 1000 + pixel[1] * 587 / 1000 + pixel[2] * 114 / 1000, kGray8);
  }
  if (isPalette(from)) {
    const Rgb color = entryOf(palette, v);
    if (to == kRgb) return color;
    // Just the first element carries the index, as a palette image has a single channel.
    if (isPalette(to)) return {nearestIn(DefaultPalette(BitsPerPixelOfType(to)), color)};
    // A palette colour becomes gray by way of the nearest entry in the gray ramp of its own depth,
    // and goes on from there as that gray type.
    return onwards(nearestIn(GrayRampPalette(BitsPerPixelOfType(from)), color), grayLike(from));
  }
  if (from == kGray4) {
    // Each quarter of the 16 levels has one palette entry. For the other targets 17 * v stretches
    // 0 to 15 over 0 to 255.
    return to == kPalette4 ? Rgb{std::array{0, 8, 7, 15}[v / 4]} : onwards(17 * v, kGray8);
  }
  // Grays sit behind the 216 colours of the cube in steps of 8, so 100 gives 216 + 12 = 228. From
  // 248 on the cube's own white, index 215, is used.
  if (to == kPalette8) return {v < 248 ? 216 + v / 8 : 215};
  return to == kRgb ? Rgb{v, v, v} : onwards(v / 16, kGray4);
}

Picture converted(const Picture& picture, PixelType from, PixelType to, Bytes palette = {}) {
  // The noise picture lends nothing but the depth and channel count of the target type. Its
  // samples are ignored.
  return mapped(noiseOf(to, {picture.width, picture.height}), [&](int x, int y, int c) {
    const int last = picture.channels - 1;
    // With three channels last / 2 is 1, which gives red, green and blue. With one channel, all
    // three reads are of channel 0.
    const Rgb pixel = {picture.at(x, y), picture.at(x, y, last / 2), picture.at(x, y, last)};
    return converted(pixel, from, to, palette)[c];
  });
}

class ImageOperations : public ImageTest {
 protected:
  // A selector of 300 dpi with a mask, a gray foreground of 150 dpi and a background of 100 dpi.
  OwnedImage page(Size size = {48, 24}) {
    OwnedImage image = noisy(kBitonal, size);
    image->SetMask(noisy(kBitonal, size));
    // The size must be divisible by 2 and by 3, or the layers would not cover exactly the area of
    // the selector.
    image->SetForeground(noisy(kGray8, {size.width / 2, size.height / 2}, 150));
    image->SetBackground(noisy(kRgb, {size.width / 3, size.height / 3}, 100));
    return image;
  }

  const ByteString palette = noise(256, 1, 8, 3, 99).samples;
};

TEST(Palettes, HoldTheCubeTheGraysAndTheSixteenColors) {
  const Bytes cube = DefaultPalette(8);
  // The index is 53: steps of 51 with weights 36, 6 and 1 for red, green and blue.
  EXPECT_EQ(entryOf(cube, 36 * 1 + 6 * 2 + 5), (Rgb{51, 102, 255}));
  EXPECT_EQ(entryOf(cube, 247), (Rgb{248, 248, 248}));
  EXPECT_EQ(entryOf(cube, 248), (Rgb{255, 255, 255}));
  // Bits 0, 1 and 2 of the index stand for red, green and blue, so 5 is (128, 0, 128) and 9 is
  // (255, 0, 0). Indices 0, 7, 8 and 15 do not follow this pattern and are left out.
  for (int i : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}) {
    const int level = i < 8 ? 128 : 255;
    EXPECT_EQ(entryOf(DefaultPalette(4), i),
              (Rgb{i % 2 * level, i / 2 % 2 * level, i / 4 % 2 * level}));
  }
  // The ramp goes up by 16 an entry, but its last one is raised from 240 to 255 to give full
  // white.
  EXPECT_EQ(entryOf(GrayRampPalette(4), 14), (Rgb{224, 224, 224}));
  EXPECT_EQ(entryOf(GrayRampPalette(4), 15), (Rgb{255, 255, 255}));
}

TEST_F(ImageOperations, EveryConversionFollowsItsRuleInPlaceAndAsACopy) {
  for (PixelType from : kPixelTypes) {
    for (PixelType to : kPixelTypes) {
      // Colour to a palette depends on the pixel's position, which the per-pixel rule cannot
      // state. The dither has its own tests.
      if (from == to || (from == kRgb && isPalette(to))) continue;
      SCOPED_TRACE(::testing::Message()
                   << static_cast<int>(from) << " to " << static_cast<int>(to));
      OwnedImage image = noisy(from, kSize);
      ASSERT_EQ(image->SetPalette(palette.data()), kOk);
      const Picture source = pictureOf(*image);
      OwnedImage copy;
      const QK_RESULT expected = to == kBitonal ? kNotImplemented : kOk;
      // The copy comes first, since the conversion in place below destroys the source. In between,
      // the source is checked to be untouched.
      ASSERT_EQ(image->ConvertType(to, 0, {}, nullptr, &copy), expected);
      EXPECT_EQ(pictureOf(*image), source);
      ASSERT_EQ(image->ConvertType(to, 0), expected);
      if (to == kBitonal) continue;
      for (const OwnedImage& result : {std::move(image), std::move(copy)}) {
        EXPECT_EQ(result->pixelType(), to);
        // The expected pixels are worked out from the given palette, while the result must carry
        // the default palette of its new type.
        EXPECT_EQ(pictureOf(*result), converted(source, from, to, palette));
        EXPECT_TRUE(surroundIsClear(*result->raster()));
        EXPECT_TRUE(IsDefaultPalette(to, result->palette().data()));
      }
    }
  }
}

TEST_F(ImageOperations, ConversionHeedsItsOptionsAndAGivenPalette) {
  OwnedImage out;
  OwnedImage color = noisy(kRgb, kSize);
  ASSERT_EQ(color->ConvertType(kGray8, kBinarize, {}, nullptr, &out), kOk);
  // With kBinarize the gray value is the green channel as it stands, not the weighted sum.
  EXPECT_EQ(pictureOf(*out), pictureOf(color->plane(1)));
  EXPECT_EQ(color->ConvertType(kRgb, 0, {}, nullptr, &out), kBadParam);
  EXPECT_EQ(color->ConvertType(kPalette8, kQualityBest), kNotImplemented);
  EXPECT_EQ(color->ConvertType(kPalette8, 0, {}, palette.data()), kNotImplemented);
  EXPECT_EQ(noisy(kGray8, kSize)->ConvertType(kPalette8, 0, {}, palette.data()), kNotImplemented);

  OwnedImage indices = noisy(kPalette8, kSize);
  const Picture before = pictureOf(*indices);
  ASSERT_EQ(indices->ConvertType(kPalette8, 0, {}, palette.data()), kOk);
  // Each index is replaced by the entry of the new palette that comes nearest to its old colour.
  // The image was made without a palette of its own, so the old colours are the default ones.
  EXPECT_EQ(pictureOf(*indices), mapped(before, [&](int x, int y, int) {
              return nearestIn(palette, entryOf(DefaultPalette(8), before.at(x, y)));
            }));
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), indices->palette().begin()));

  // A failed second step leaves the result of the first.
  EXPECT_EQ(indices->ConvertType(kBitonal, 0), kNotImplemented);
  // Bitonal is reached through gray, and the step to gray has already been done in place when the
  // second one fails.
  EXPECT_EQ(indices->pixelType(), kGray8);
}

TEST_F(ImageOperations, PureColorsDitherToTheirOwnEntries) {
  // Each column has one corner of the colour cube, with a channel for each bit of x: column 5 is
  // (255, 0, 255). These colours are palette entries, so the dither has no error to spread and the
  // way back must restore them exactly.
  const Picture corners =
      Picture::of(8, 16, 8, 3, [](int x, int, int c) { return (x >> c & 1) * 255; });
  OwnedImage image = imageWith(kRgb, corners);
  ASSERT_EQ(image->ConvertType(kPalette4, 0), kOk);
  ASSERT_EQ(image->ConvertType(kRgb, 0), kOk);
  EXPECT_EQ(pictureOf(*image), corners);
}

TEST_F(ImageOperations, LayersSurviveConversionOnlyInASelector) {
  OwnedImage image = page();
  OwnedImage copy;
  ASSERT_EQ(image->ConvertType(kRgb, 0, {}, nullptr, &copy), kOk);
  // Colour and gray-8 keep the mask and drop the layers. Gray-4 can still serve as a selector, so
  // it keeps the layers, and the mask goes.
  EXPECT_TRUE(copy->child(kMask) && !copy->usesLayers(kBothLayers));
  ASSERT_EQ(image->ConvertType(kGray4, 0, {}, nullptr, &copy), kOk);
  EXPECT_TRUE(!copy->child(kMask) && copy->child(kForeground) && copy->child(kBackground));
  ASSERT_EQ(image->ConvertType(kGray8, 0), kOk);
  EXPECT_TRUE(image->child(kMask) && !image->usesLayers(kBothLayers));
}

TEST_F(ImageOperations, LookupTablesMapValuesAndTreatBitonalAsBlackThenWhite) {
  const Picture bits = noiseOf(kBitonal, kSize);
  // The first entry of a table is the new value for black, the second for white. A table of two
  // zeros thus turns the image black, which is all ones, and an entry of 9 counts as white.
  const std::pair<std::array<uint8_t, 2>, Picture> cases[] = {
      {{0, 255}, bits},
      {{255, 0}, bits.inverted()},
      {{0, 0}, Picture(kSize.width, kSize.height, 1, 1, 1)},
      {{9, 9}, Picture(kSize.width, kSize.height, 1)}};
  for (const auto& [table, expected] : cases) {
    OwnedImage image = imageWith(kBitonal, bits);
    ASSERT_EQ(image->ApplyLookupTable(table.data()), kOk);
    EXPECT_EQ(pictureOf(*image), expected);
  }

  OwnedImage gray = noisy(kGray4, kSize);
  const Picture levels = pictureOf(*gray);
  // Equal limits leave no range to stretch.
  EXPECT_EQ(gray->StretchLevels(5, 5), kInternalError);
  ASSERT_EQ(gray->StretchLevels(5, 10), kOk);
  EXPECT_EQ(pictureOf(*gray), mapped(levels, [&](int x, int y, int) {
              // The 5 levels between the limits spread over 15, a factor of 3: level 7 becomes 6,
              // and what lies outside is clamped.
              return std::clamp(3 * (levels.at(x, y) - 5), 0, 15);
            }));
}

TEST_F(ImageOperations, CroppingAndResizingTakeTheChildrenAlongAtTheirOwnScale) {
  OwnedImage image = page();
  const Picture background = pictureOf(*image->child(kBackground));
  OwnedImage part;
  ASSERT_EQ(image->Crop({7, 6, 100, 9}, &part), kOk);
  // The box asks for 100 columns from 7, but the page ends at 48, which leaves 41.
  EXPECT_EQ(pictureOf(*part), pictureOf(*image).cropped(7, 6, 41, 9));
  EXPECT_EQ(pictureOf(*part->child(kMask)), pictureOf(*image->child(kMask)).cropped(7, 6, 41, 9));
  // The background has a third of the page's resolution. Columns 7 to 47 touch its columns 2 to
  // 15, and rows 6 to 14 its rows 2 to 4.
  EXPECT_EQ(pictureOf(*part->child(kBackground)), background.cropped(2, 2, 14, 3));
  EXPECT_EQ(image->Crop({0, 0, 4, 4}, nullptr), kNotImplemented);
  EXPECT_EQ(image->CopyMaskTo(*part), kInternalError);

  ASSERT_EQ(image->Resize({72, 36}, 0), kOk);
  EXPECT_EQ(image->child(kMask)->size(), (Size{72, 36}));
  // The page grows by half, so the background goes from 16 by 8 to 24 by 12, keeping its own ratio
  // to the page.
  EXPECT_EQ(pictureOf(*image->child(kBackground)), replicated(background, {24, 12}));
  EXPECT_EQ(image->resolution(), k300Dpi);

  ASSERT_EQ(image->SetResolution(Resolution::fromDpi(600, 150)), kOk);
  EXPECT_EQ(image->child(kMask)->resolution(), image->resolution());
  // Each axis scales by itself: across, 300 to 600 doubles the 100 dpi, and down, 300 to 150
  // halves it.
  EXPECT_EQ(image->child(kBackground)->resolution(), Resolution::fromDpi(200, 50));
}

TEST_F(ImageOperations, ResizingReplicatesAndRefusesWhatTheLibraryLacks) {
  for (PixelType type : kPixelTypes) {
    OwnedImage image = noisy(type, {32, 16});
    for (Size size : {Size{64, 32}, {96, 48}, {16, 8}, {4, 2}, {16, 16}, {21, 35}}) {
      OwnedImage out;
      // Halving both sides of a bitonal image is the one size here that is refused. Halving the
      // width alone, 16 by 16, works.
      const bool halvedBits = type == kBitonal && size == Size{16, 8};
      ASSERT_EQ(image->ResizeSmooth(size, 0, &out), halvedBits ? kNotImplemented : kOk);
      if (halvedBits) continue;
      const Picture expected = replicated(pictureOf(*image), size);
      EXPECT_EQ(pictureOf(*out), expected);
      ASSERT_EQ(image->RescaleRegion(size, {1, 1, 3, 1}, &out), kOk);
      // A region of the rescaled image must equal the same part cut out of the whole result.
      EXPECT_EQ(pictureOf(*out), expected.cropped(1, 1, 3, 1));
      EXPECT_EQ(image->ResizeSmooth(size, kQualitySmooth, &out),
                isContinuous(type) ? kNotImplemented : kOk);
    }
    ASSERT_EQ(image->ResizeToResolution(Resolution::fromDpi(200, 400), 0), kOk);
    // Across, 32 * 200 / 300 is 21.3, and down, 16 * 400 / 300 is 21.3 too. Both round down to 21.
    EXPECT_EQ(image->size(), (Size{21, 21}));
  }
}

TEST_F(ImageOperations, MergeModesActOnValuesAndOnTheWhitenessOfBits) {
  const auto function = [](int mode, int d, int s) {
    // Listed in the order of the mode numbers, which start at 1. An added or moved mode must
    // change this list as well.
    const std::array results = {d & s,    ~(d & s), d | s,     ~(d | s), d ^ s,
                                ~(d ^ s), d & ~s,   ~(d & ~s), s & ~d,   ~(s & ~d),
                                s,        ~s,       ~d,        0,        ~0};
    return results[mode - 1];
  };
  constexpr Box kArea = {3, 2, 30, 7};
  // One type each for single bits, samples smaller than a byte and several channels.
  for (PixelType type : {kBitonal, kGray4, kRgb}) {
    for (int mode = 1; mode <= 15; ++mode) {
      OwnedImage target = noisy(type, kSize);
      OwnedImage source = noisy(type, kSize);
      const Picture d = pictureOf(*target);
      const Picture s = pictureOf(*source);
      // The modes treat white as 1, but a set bit is black. Bits are therefore flipped before the
      // operation and back after it: black and white under the first mode give 0, which flips back
      // to black.
      const int flip = type == kBitonal;
      ASSERT_EQ(target->Merge(kArea, source.get(), {5, 1}, static_cast<MergeMode>(mode)), kOk);
      EXPECT_EQ(pictureOf(*target), mapped(d,
                                           [&](int x, int y, int c) -> int {
                                             // The source is read from (5, 1) on, and the area
                                             // starts at (3, 2), hence the shift by 2 and -1.
                                             // Pixels outside the area must stay as they were.
                                             if (!kArea.contains({x, y, 1, 1}))
                                               return d.at(x, y, c);
                                             const int result =
                                                 function(mode, d.at(x, y, c) ^ flip,
                                                          s.at(x + 2, y - 1, c) ^ flip);
                                             // The complements set bits above the sample, which
                                             // the mask cuts off again: in gray-4, ~0 becomes 15.
                                             return (result ^ flip) & d.maxValue();
                                           }))
          << mode;
    }
  }
}

TEST_F(ImageOperations, MergeRefusesWhatItCannotCombine) {
  OwnedImage gray = noisy(kGray8, kSize);
  OwnedImage bits = noisy(kBitonal, kSize);
  const Picture before = pictureOf(*gray);
  EXPECT_EQ(gray->Merge({}, nullptr, {}, MergeMode::kCopy), kInternalError);
  EXPECT_EQ(gray->Merge({}, gray.get(), {}, MergeMode{16}), kInternalError);
  EXPECT_EQ(gray->Merge({}, bits.get(), {}, MergeMode::kCopy), kInternalError);
  EXPECT_EQ(bits->Merge({}, gray.get(), {}, MergeMode::kOr), kInternalError);
  EXPECT_EQ(gray->Fill({}, std::array<uint8_t, 3>{255, 0, 0}.data()), kNotImplemented);
  // Each refusal must come before the first pixel is written.
  EXPECT_EQ(pictureOf(*gray), before);
}

TEST_F(ImageOperations, ABitonalSourceIsAStencilOnADeeperImage) {
  OwnedImage stencil = noisy(kBitonal, kSize);
  const Picture bits = pictureOf(*stencil);
  for (MergeMode mode : {MergeMode::kThroughMask, MergeMode::kOr}) {
    OwnedImage color = noisy(kRgb, kSize);
    const Picture before = pictureOf(*color);
    ASSERT_EQ(color->Merge({}, stencil.get(), {}, mode), kOk);
    EXPECT_EQ(pictureOf(*color), mapped(before, [&](int x, int y, int c) {
                // With kOr the white of the stencil whitens the image and its black leaves it
                // alone. Through the mask, the black of the stencil paints black and its white
                // leaves the image alone.
                if (mode == MergeMode::kOr) return bits.at(x, y) ? before.at(x, y, c) : 255;
                return bits.at(x, y) ? 0 : before.at(x, y, c);
              }));
  }
}

TEST_F(ImageOperations, ApplyingAMaskWhitensTheOutsideInEveryType) {
  ByteString dim(768, 10);
  // Raises the green of entry 6, which makes it the brightest of an otherwise uniform palette. It
  // is the entry that has to serve as white.
  dim[3 * 6 + 1] = 200;
  for (PixelType type : kPixelTypes) {
    OwnedImage image = noisy(type, kSize);
    ASSERT_EQ(image->SetPalette(dim.data()), kOk);
    // The mask has the right size in pixels but half the resolution, and that is enough to refuse
    // it.
    image->SetMask(noisy(kBitonal, kSize, 150));
    EXPECT_EQ(image->ApplyMask(), kInternalError);

    image->SetMask(noisy(kBitonal, kSize));
    const Picture mask = pictureOf(*image->child(kMask));
    const Picture before = pictureOf(*image);
    ASSERT_EQ(image->ApplyMask(), kOk);
    EXPECT_EQ(pictureOf(*image), mapped(before, [&](int x, int y, int c) {
                const int white = type == kBitonal ? 0 : before.maxValue();
                const int value = mask.at(x, y) ? before.at(x, y, c) : white;
                // In a palette image the highest index ends up as 6. This holds inside the mask as
                // well, where a pixel that had that index before changes too.
                return isPalette(type) && value == white ? 6 : value;
              }));
  }
}

TEST_F(ImageOperations, FlatteningSelectsBetweenLayersOfAnyOneKind) {
  for (auto [front, back] : {std::pair{kGray8, kRgb}, {kRgb, kGray8}, {kBitonal, kBitonal}}) {
    OwnedImage selector = noisy(kBitonal, kSize);
    selector->SetForeground(noisy(front, kSize));
    selector->SetBackground(noisy(back, kSize));
    // Has the deeper of the two types, so that it can take pixels of either layer. It starts as
    // noise, so a pixel that was not written shows up.
    OwnedImage flat = noisy(std::max(front, back), kSize);
    ASSERT_EQ(selector->FlattenLayers(*flat), kOk);
    EXPECT_EQ(pictureOf(*flat), mapped(pictureOf(*flat), [&](int x, int y, int c) {
                const Image* layer =
                    selector->child(selector->plane().pixel(x, y) ? kForeground : kBackground);
                // A gray layer has one channel, which the modulo repeats for red, green and blue.
                return layer->plane(c % layer->channels()).pixel(x, y);
              }));
  }

  OwnedImage selector = noisy(kBitonal, kSize);
  OwnedImage band = blank(kGray8, kSize);
  EXPECT_EQ(selector->FlattenLayersBand(0, 1, *band), kInternalError);
  for (auto [type, code] :
       {std::pair{kBitonal, kNotImplemented}, {kGray4, kBadParam}, {kRgb, kNotImplemented}}) {
    selector->SetBackground(noisy(type, kSize));
    EXPECT_EQ(selector->FlattenLayersBand(0, kSize.height, *band), code);
  }
}

TEST_F(ImageOperations, ConvertingAPageForOutputShowsTheLayersThatTheFlagsName) {
  OwnedImage image = page();
  OwnedImage flat;
  ASSERT_EQ(image->ConvertForOutput(image->size(), kGray8, kUseForeground, nullptr, &flat), kOk);
  const Picture ink = pictureOf(*image->child(kForeground));
  const Picture bits = pictureOf(*image);
  // The selector passes through gray-4, whose blend may darken by one.
  EXPECT_LE(maxDifference(pictureOf(*flat), Picture::of(48, 24, 8, 1,
                                                        [&](int x, int y, int) {
                                                          return bits.at(x, y)
                                                                     ? ink.at(x / 2, y / 2)
                                                                     : 255;
                                                        })),
            1);

  // In place the result is the same, and the layers are used up by it.
  ASSERT_EQ(image->ConvertForOutput(image->size(), kGray8, kUseForeground, nullptr), kOk);
  EXPECT_EQ(pictureOf(*image), pictureOf(*flat));
  EXPECT_FALSE(image->usesLayers(kBothLayers));
}

TEST_F(ImageOperations, EveryWayToBitonalFailsAndChangesNothing) {
  OwnedImage gray = noisy(kGray8, kSize, 100);
  OwnedImage target = blank(kBitonal, kSize);
  EXPECT_EQ(gray->Binarize(0, 1), kNotImplemented);
  EXPECT_EQ(gray->Binarize(0, 3), kInternalError);
  EXPECT_EQ(gray->MakeBitonalRendition(), kNotImplemented);
  EXPECT_EQ(gray->RenderRegion({boxOf(kSize), {}, kSize, kDitherToBitonal}, *target),
            kInternalError);
  EXPECT_EQ(gray->RenderRegion({boxOf(kSize), {}, kSize, 0}, *target), kNotImplemented);
  EXPECT_EQ(gray->ditherState().Finish(), kInternalError);
  EXPECT_TRUE(FinishContext(*instance).TakeDitherState(gray->ditherState()));
  EXPECT_EQ(gray->pixelType(), kGray8);
}

TEST_F(ImageOperations, ALayerIsBorrowedOnlyIfItCoversTheSameArea) {
  OwnedImage base = blank(kBitonal, {1000, 30});
  // At half the resolution, 500 pixels cover the 1000 of the base. Widths 498 to 500 are near
  // enough for the layer itself to become the child, while 497 and 501 already get a canvas of
  // their own.
  for (int width = 496; width <= 502; ++width) {
    OwnedImage layer = blank(kGray8, {width, 15}, 150);
    ASSERT_EQ(base->placeLayer(kBackground, *layer, {}), kOk);
    ASSERT_EQ(base->drawCanvases(), kOk);
    EXPECT_EQ(base->child(kBackground) == layer.get(), width >= 498 && width <= 500) << width;
    // The layer dies at the end of the round and the base does not, so the base must let go of it
    // first.
    base->detachChild(kBackground);
  }
}

TEST_F(ImageOperations, PastingPlacesScalesAndMasksEachImageAndCanConsumeThem) {
  OwnedImage base = noisy(kGray8, {30, 20}, 100);
  OwnedImage stamp = noisy(kGray8, {8, 6}, 200);
  stamp->SetMask(noisy(kBitonal, {8, 6}, 200));
  const Picture ground = replicated(pictureOf(*base), {60, 40});
  const Picture ink = pictureOf(*stamp);
  const Picture mask = pictureOf(*stamp->child(kMask));
  Box rect;
  // At twice the base's resolution the 8 by 6 stamp takes 4 by 3 base pixels. From 26 it ends
  // exactly at the edge, 30, and from 27 it would pass it.
  EXPECT_TRUE(Image::FitsAt({26, 5}, *base, *stamp, &rect));
  EXPECT_EQ(rect, (Box{26, 5, 4, 3}));
  EXPECT_FALSE(Image::FitsAt({27, 5}, *base, *stamp, &rect));

  // Released from their owners, because the paste below is told to consume the images. Owners that
  // kept them would destroy them a second time.
  LayerEntry entries[] = {{{}, base.release()->handle()}, {{10, 5}, stamp.release()->handle()}};
  OwnedImage target = blank(kGray8, {60, 40}, 200);
  ASSERT_EQ(target->PasteLayers({entries}, true, 0), kOk);
  EXPECT_EQ(pictureOf(*target), mapped(ground, [&](int x, int y, int) {
              // Positions are in pixels of the base, so (10, 5) becomes (20, 10) in the target.
              // The bounds are tested first, since the mask covers just the stamp.
              const bool inked = mask.contains(x - 20, y - 10) && mask.at(x - 20, y - 10);
              return inked ? ink.at(x - 20, y - 10) : ground.at(x, y);
            }));
  // A consumed entry loses its handle, so the caller cannot reach the destroyed image through it.
  EXPECT_EQ(entries[1].image, kNoHandle);
}

TEST_F(ImageOperations, PastingIntoBitonalCanKeepTheLayersOfTheBase) {
  OwnedImage base = page();
  base->ReleaseMask();
  LayerEntry entry = {{}, base->handle()};
  for (uint32_t mode : {0u, kPasteKeepsLayers}) {
    OwnedImage target = blank(kBitonal, base->size());
    ASSERT_EQ(target->PasteLayers({{&entry, 1}}, false, mode), kOk);
    EXPECT_EQ(pictureOf(*target), pictureOf(*base));
    for (ChildRole role : kLayerRoles) EXPECT_EQ(target->child(role) != nullptr, mode != 0);
  }
}

TEST_F(ImageOperations, APaletteIsGrayOnlyIfAllItsEntriesAre) {
  OwnedImage image = blank(kPalette4, kSize);
  ByteString entries(16 * 3, 90);
  // One entry of gray 10 and fifteen of gray 90 make two distinct grays. The answer starts out as
  // true, so the call must really write it.
  std::fill_n(entries.begin(), 3, 10);
  bool colored = true;
  uint32_t grays = 0;
  ASSERT_EQ(image->SetPalette(entries.data()), kOk);
  ASSERT_EQ(image->HasColorPalette(&colored), kOk);
  ASSERT_EQ(image->CountPaletteGrays(&grays), kOk);
  EXPECT_FALSE(colored);
  EXPECT_EQ(grays, 2u);

  // The last entry becomes (90, 90, 91), and a single unequal channel makes the whole palette
  // coloured.
  ++entries.back();
  ASSERT_EQ(image->SetPalette(entries.data()), kOk);
  ASSERT_EQ(image->HasColorPalette(&colored), kOk);
  EXPECT_TRUE(colored);
  EXPECT_EQ(image->CountPaletteGrays(&grays), kBadImageType);
  EXPECT_EQ(blank(kGray4, kSize)->HasColorPalette(&colored), kBadImageType);
}

TEST_F(ImageOperations, ARasterListOutlivesItsImages) {
  OwnedImage image = noisy(kRgb, kSize);
  const Picture picture = pictureOf(*image);
  RasterList list(instance->allocator());
  EXPECT_EQ(image->MakeRasterList(std::array{LayerEntry{}}, &list), kBadParam);
  ASSERT_EQ(image->MakeRasterList(std::array{LayerEntry{{}, image->handle()}}, &list), kOk);
  // The list must have its own hold on the raster, or the next line would read freed memory.
  image.reset();
  EXPECT_EQ(pictureOf(*list[0].raster), picture);
}

TEST_F(ImageOperations, RunningOutOfMemoryLeavesNothingBehind) {
  OwnedImage image = page();
  OwnedImage indices = noisy(kPalette8, {9, 9}, 100);
  ASSERT_EQ(indices->SetPalette(palette.data()), kOk);
  const std::function<QK_RESULT(OwnedImage*)> operations[] = {
      [&](OwnedImage* out) { return image->Clone(out); },
      [&](OwnedImage* out) {
        return image->ScaleToGray4({20, 9}, out);
      },
      [&](OwnedImage* out) { return indices->ConvertType(kPalette4, 0, {}, palette.data(), out); },
      [&](OwnedImage* out) {
        return image->ConvertForOutput({30, 15}, kPalette8, kBothLayers, nullptr, out);
      },
      [&](OwnedImage*) {
        MRC_TRY(image->placeLayer(kForeground, *indices, {3, 3}));
        return image->drawCanvases();
      }};
  for (const auto& operation : operations) {
    expectCleanOutOfMemory([&] {
      // Declared inside the operation, so that the result is released before the next run and
      // keeps no memory, as expectCleanOutOfMemory requires.
      OwnedImage out;
      return operation(&out);
    });
  }
}

}  // namespace
}  // namespace mrc::test
