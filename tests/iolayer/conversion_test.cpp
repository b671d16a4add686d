// L*a*b* colour, and the other steps between decoded rows and delivered ones.
#include "iolayer/src/tfx/conversion.h"

#include <cmath>

#include "iolayer/src/tfx/decoding.h"
#include "tests/iolayer/fixture.h"
#include "tests/support/jpeg_encoder.h"

namespace mrc::test {
namespace {

using Conversion = IoTest;

// Checks the conversion between L*a*b* and RGB, then the smaller steps that reorder, invert or
// rescale decoded rows. Reference colours are computed in double precision and packed into bytes
// by an encoding, which pairs a photometric value with its channel ranges and optional decode
// values. The tests run these through whole files, through rows of a raster and through single
// colours, and expect close agreement. These constants are values of tag 262, and their distance
// from the first one also serves as an index.
constexpr uint32_t kCie = 8;
constexpr uint32_t kIcc = 9;
constexpr uint32_t kItu = 10;

// The CIE's formulae in double precision, for the sRGB primaries and white.
std::array<double, 3> labOf(const Picture& rgb, int x, int y) {
  const auto linear = [&](int c) {
    const double v = rgb.at(x, y, c) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const auto f = [&](double r, double g, double b) {
    // Dividing by the sum of the weights makes white exactly 1 on each axis, so white has a
    // lightness of 116 - 16 = 100 and no colour.
    const double t = (r * linear(0) + g * linear(1) + b * linear(2)) / (r + g + b);
    return t > 216.0 / 24389 ? std::cbrt(t) : t * 841 / 108 + 4.0 / 29;
  };
  const double fy = f(0.2126, 0.7152, 0.0722);
  return {116 * fy - 16, 500 * (f(0.4124, 0.3576, 0.1805) - fy),
          200 * (fy - f(0.0193, 0.1192, 0.9505))};
}

// The ranges hold a minimum and a maximum for each channel. The decode values are numerator and
// denominator pairs for tag 433, and are empty when the file is to rely on the defaults.
struct Encoding {
  uint32_t photometric;
  std::array<double, 6> ranges;
  std::vector<int32_t> decode;

  Picture encode(const Picture& rgb) const {
    return Picture::of(rgb.width, rgb.height, 8, 3, [&](int x, int y, int c) {
      const double share =
          (labOf(rgb, x, y)[c] - ranges[2 * c]) / (ranges[2 * c + 1] - ranges[2 * c]);
      // The first encoding stores a and b as signed bytes. An a of 0 is 128 / 255 of its range,
      // which gives 128 and, less 128, a code of 0; negative codes wrap into the upper half of the
      // byte.
      return std::lround(255 * share) - (photometric == kCie && c > 0 ? 128 : 0);
    });
  }

  Image tagged(Image image) const {
    if (!decode.empty())
      image.tags.push_back({433, Tag::kSignedRational, {decode.begin(), decode.end()}});
    return image.withTag(shortTag(262, {photometric}));
  }
};

// The fourth entry gives a range for lightness only, 10 to 190 / 2 = 95, and the other channels
// keep their defaults. The fifth gives all three.
const Encoding kEncodings[] = {
    {kCie, {0, 100, -128, 127, -128, 127}},
    {kIcc, {0, 100, -128, 127, -128, 127}},
    {kItu, {0, 100, -85.333, 84.667, -75.294, 124.706}},
    {kItu, {10, 95, -85.333, 84.667, -75.294, 124.706}, {10, 1, 190, 2}},
    {kItu, {0, 100, -90, 90, -80, 100}, {0, 1, 100, 1, -90, 1, 90, 1, -80, 1, 100, 1}},
};

// Colours that every encoding can hold, and that rounding its codes moves only a little.
Picture mildColors() {
  const Picture random = noise(37, 9, 8, 3);
  // Samples lie between 100 and 227.
  return Picture::of(37, 9, 8, 3,
                     [&](int x, int y, int c) { return 100 + random.at(x, y, c) / 2; });
}

TEST_F(Conversion, LabImagesComeOutAsRgb) {
  const Picture rgb = mildColors();
  for (const Encoding& encoding : kEncodings) {
    const Picture lab = encoding.encode(rgb);
    ASSERT_EQ(read(fileOf({encoding.tagged(imageOf(lab, Coding::kRaw, 4))})), kOk);
    EXPECT_LE(maxDifference(pixels, rgb), 5) << &encoding - kEncodings;

    const ByteString jpeg = encodeJpeg(lab, {.rawComponents = true});
    // JPEG is lossy, so the yardstick is the same stream decoded beforehand and stored as raw
    // L*a*b* rows. Both files must then give identical pixels.
    ASSERT_EQ(read(fileOf({encoding.tagged(imageOf(decodeJpeg(jpeg, true)))})), kOk);
    // The next read overwrites the fixture's pixels, hence the copy.
    const Picture expected = pixels;
    ASSERT_EQ(read(fileOf({encoding.tagged(codedImage(lab, Coding::kJpeg, {{jpeg}}))})), kOk);
    EXPECT_EQ(pixels, expected);
  }
}

TEST_F(Conversion, RowsAndSingleColorsAgreeWithTheCieInBothDirections) {
  const Picture rgb = mildColors();
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(&encoding - kEncodings);
    const uint32_t kind = encoding.photometric - kCie;
    const Picture lab = encoding.encode(rgb);
    const OwnedPixr raster = rasterOf(rgb);
    // The raster is converted in place and holds codes instead of RGB from here on.
    ASSERT_EQ(tfxRgbToLabPixr({*raster, {0, rgb.height}}, LabVariant(kind + 1), encoding.decode),
              kOk);

    for (int x = 0; x < rgb.width; ++x) {
      const Rgb color = {rgb.at(x, 0, 0), rgb.at(x, 0, 1), rgb.at(x, 0, 2)};
      const LabCodes codes = std::array{labRgbToCieLab(color), labRgbToIccLab(color),
                                        labRgbToItuLab(color, encoding.decode)}[kind];
      const Rgb back = std::array{labCieLabToRgb(codes), labIccLabToRgb(codes),
                                  labItuLabToRgb(codes, encoding.decode)}[kind];
      for (int c = 0; c < 3; ++c) {
        // The difference is taken as a signed byte, so codes 255 and 0, which stand for -1 and 0
        // in a signed channel, count as one apart.
        EXPECT_NEAR(int8_t(viewOf(*raster, c).pixel(x, 0) - lab.at(x, 0, c)), 0, 1);
        EXPECT_NEAR(int8_t(codes[c] - lab.at(x, 0, c)), 0, 1);
        EXPECT_NEAR(back[c], color[c], 5);
      }
    }
  }
}

TEST_F(Conversion, BlackAndWhiteAreExact) {
  Picture lab(2, 1, 8, 3);
  // With signed a and b, all zeros is black, and full lightness alone is white.
  lab.at(1, 0) = 255;
  ASSERT_EQ(read(fileOf({kEncodings[0].tagged(imageOf(lab))})), kOk);
  EXPECT_EQ(pixels.samples, (ByteString{0, 0, 0, 255, 255, 255}));
  EXPECT_EQ(labRgbToCieLab({255, 255, 255}), (LabCodes{255, 0, 0}));
  EXPECT_EQ(labIccLabToLinearRgb(labLinearRgbToIccLab({0, 0, 0})), (Rgb{0, 0, 0}));
  EXPECT_EQ(tfxGetLabCompandTable()[0], 2259);
  EXPECT_LT(tfxGetLabInverseTables().inverse[0], 0);
  // The root must also work for negative arguments.
  EXPECT_NEAR(labCubeRoot(-8, 0.00001F), -2, 0.00001);
}

TEST_F(Conversion, DecodeRangesAreTakenOnlyWhenTheyMakeSense) {
  const Picture gray = Picture::of(3, 1, 8, 1, [](int x, int, int) { return x * 100; });
  const auto readWith = [&](const Picture& picture, std::vector<int32_t> decode) {
    return read(fileOf({Encoding{kItu, {}, decode}.tagged(imageOf(picture))}));
  };
  ASSERT_EQ(readWith(gray, {20, 1, 70, 1}), kOk);
  // The range 20 to 70 percent maps code 0 to 51 and halves the distances: 100 becomes 51 + 50 and
  // 200 becomes 51 + 100.
  EXPECT_EQ(pixels.samples, (ByteString{51, 101, 151}));
  // A zero denominator or a range of no width is ignored and the samples pass unchanged, whereas a
  // reversed range is an error.
  for (const std::vector<int32_t>& ignored : {std::vector{20, 0, 70, 1}, {20, 1, 20, 1}}) {
    ASSERT_EQ(readWith(gray, ignored), kOk);
    EXPECT_EQ(pixels, gray);
  }
  EXPECT_EQ(readWith(gray, {50, 1, 40, 1}), kInvalidParameter);
  // Only the last channel's range is reversed, 1 down to 0, and that is enough for a refusal.
  EXPECT_EQ(readWith(mildColors(), {0, 1, 100, 1, 0, 1, 1, 1, 1, 1, 0, 1}), kInvalidParameter);
  // These ends are further apart than an int32_t can hold, yet the range is accepted.
  EXPECT_EQ(readWith(mildColors(), {INT32_MIN, 1, INT32_MAX, 1}), kOk);
}

TEST_F(Conversion, StepsTouchOnlyTheirRows) {
  ASSERT_EQ(openImage(fileOf({imageOf(mildColors())})), kOk);
  // Row 0 is all zeros and row 1 holds 10, 30, 50 and 20, 40, 60. Only row 1 is passed to the
  // steps, so an inversion that strayed would turn zeros in row 0 into 255.
  const Picture before =
      Picture::of(2, 2, 8, 3, [](int x, int y, int c) { return y * (10 + 10 * x + 20 * c); });
  const auto after = [&](PostProcessing steps) {
    const OwnedPixr raster = rasterOf(before);
    EXPECT_EQ(tfxPostProcessPixr(static_cast<TfxImage&>(*image.image), {*raster, {1, 1}}, steps),
              kOk);
    EXPECT_EQ(pictureOf(*raster).cropped(0, 0, 2, 1), Picture(2, 1, 8, 3));
    return pictureOf(*raster).cropped(0, 1, 2, 1).samples;
  };
  EXPECT_EQ(after(kInvert), (ByteString{245, 225, 205, 235, 215, 195}));
  // The samples of each channel now stand together: 10 and 20, then 30 and 40, then 50 and 60.
  EXPECT_EQ(after(kDeinterleave), (ByteString{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(after(kDeinterleave | kInterleave), after(0));
  EXPECT_EQ(after(kDeinterleave | kStreamOrder | kSwapWords), after(kDeinterleave));
  EXPECT_EQ(after(kStreamOrder), ByteString(6, 0));
}

TEST_F(Conversion, BytesAreReorderedByWordOrByUnit) {
  const ByteString bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  const OwnedPixr raster = blank({8, 1, 8});
  // Five bytes are asked for but all eight arrive, because the copy goes by whole words.
  tfxPackRowBytes(bytes.data(), 5, viewOf(*raster));
  EXPECT_EQ(pictureOf(*raster).samples, bytes);

  ByteString swapped(8);
  // A rational is two 32-bit numbers, so each half is reversed by itself and the halves keep their
  // order.
  tfxCopySwapped(bytes, swapped.data(), tiff::FieldType::kRational, true);
  EXPECT_EQ(swapped, (ByteString{4, 3, 2, 1, 8, 7, 6, 5}));
  // Five bytes reach into the second word, so both words are swapped back.
  tfxSwapWords32(swapped.data(), 5);
  EXPECT_EQ(swapped, bytes);
}

TEST_F(Conversion, AJpegStripTellsItsSize) {
  EXPECT_EQ(tfxJpegProbe(state, encodeJpeg(shading(21, 9))), (Size{21, 9}));
  // Data that is not a JPEG stream gives an empty size.
  EXPECT_EQ(tfxJpegProbe(state, ByteString(20)), Size());
}

}  // namespace
}  // namespace mrc::test
