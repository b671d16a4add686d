// Image records, blits, conversions, and image files as far as this library takes them.
#include <cstring>

#include "jb2/src/libadt/blit.h"
#include "jb2/src/libimage/image_convert.h"
#include "jb2/src/libimage/image_file.h"
#include "tests/jb2/fixture.h"

namespace mrc::test {
namespace {

using enum HbxResult;
using enum HbxImageType;

class Jb2Image : public Jb2Test {
 protected:
  // One row of samples, at an origin that conversions must keep.
  template <typename Sample>
  OwnedImage rowOf(HbxImageType type, const std::vector<Sample>& samples) {
    // The width comes from bytes, not samples: nine uint8_t values of kRgb take three bytes a
    // pixel and make a row of 3 pixels.
    const size_t bytes = samples.size() * sizeof(Sample);
    OwnedImage image;
    EXPECT_EQ(
        imCreateAt(*state, type, {5, 7, static_cast<int>(bytes / imElementSize(type)), 1}, image),
        kOk);
    // Rows are indexed by absolute y, so the single row of an image with origin y = 7 is rows[7].
    // The x origin of 5 is not added, because the pointer is already at the first stored pixel.
    std::memcpy(image->rows[7], samples.data(), bytes);
    return image;
  }

  template <typename Sample>
  void expectConversion(const OwnedImage& image, HbxImageType type,
                        const std::vector<Sample>& expected) {
    OwnedImage out;
    ASSERT_EQ(imConvert(*image, type, out), kOk);
    ASSERT_EQ(out->geometry, image->geometry);
    // As many samples are compared as the caller lists, so a list may cover just the start of the
    // row, as the kRgbFloat case does with one pixel of three.
    const auto* samples = reinterpret_cast<const Sample*>(out->rows[7]);
    EXPECT_EQ(std::vector(samples, samples + expected.size()), expected);
  }

  std::pair<HbxResult, std::string> save(const HbxImage& image) {
    char text[400] = {};
    std::FILE* stream = fmemopen(text, sizeof text, "w");
    const HbxResult result = imSaveStream(image, stream);
    // The stream must be closed before text is read, since what was written may still sit in its
    // buffer. The array starts zeroed, so the string ends where the output does.
    std::fclose(stream);
    return {result, text};
  }
};

// A width or height of 0 is valid and still yields an image, while a negative one is bad data. The
// packed case of INT32_MAX x 64 needs 2^28 bytes a row and 2^34 in all, more than 32 bits can
// count.
TEST_F(Jb2Image, SizesAndTypesAreCheckedBeforeAnythingIsAllocated) {
  const std::tuple<HbxImageType, Size, HbxResult> cases[] = {
      {uninitialised(kPacked), {33, 2}, kOk},
      {kPacked, {33, 0}, kOk},
      {kRgb, {0, 5}, kOk},
      {HbxImageType{10}, {1, 1}, kBadImageType},
      {kPacked, {-1, 1}, kBadData},
      {kPacked, {INT32_MAX, 64}, kNoPixelMemory},
      {kRgbFloat, {INT32_MAX, INT32_MAX}, kNoPixelMemory},
  };
  for (const auto& [type, size, result] : cases) {
    OwnedImage image;
    EXPECT_EQ(imCreate(*state, type, size, image), result) << size.width << " x " << size.height;
    EXPECT_EQ(image != nullptr, result == kOk);
  }
}

// The target is 64 x 9 and the source 45 x 5. At (19, 4) the source ends exactly at the right and
// bottom edges, at (-3, -4) just its last row is left, and at (40, 7) it is cut to 24 x 2. At
// (-45, 0), (64, 2) and (3, 9) it touches no pixel, so the target must stay as it was.
TEST_F(Jb2Image, BlitsMatchThePlainRuleAtEveryEdge) {
  const Picture source = noise(45, 5, 1, 1, 2);
  const OwnedImage sourceImage = imageOf(source);
  for (int op = 0; op < 5; ++op) {
    for (const Point at : {Point{0, 0}, {19, 4}, {-3, -4}, {40, 7}, {-45, 0}, {64, 2}, {3, 9}}) {
      Picture expected = noise(64, 9, 1);
      const OwnedImage image = imageOf(expected);
      imBlit(*image, *sourceImage, at, kCombinationOperators[op]);
      combine(expected, source, at, op);
      EXPECT_EQ(pictureOf(image->packedView()), expected) << op << " at " << at.x << ", " << at.y;
    }
  }
}

// The origins differ by (1, 1) and the offset adds (1, 0), so the dot lands at column 2 of row 1.
// The second blit must leave that result alone and show up as a report.
TEST_F(Jb2Image, OrHeedsBothOriginsAndAnUnknownOperatorDrawsNothing) {
  const OwnedImage dot = imageOf(drawing({"#"}));
  const OwnedImage image = imageOf(drawing({"...", "..."}));
  ASSERT_EQ(imSetOrigin(*dot, {11, 20}), kOk);
  ASSERT_EQ(imSetOrigin(*image, {10, 19}), kOk);
  imBlit(*image, *dot, {1, 0}, BlitOp::kOr);
  imBlit(*image, *dot, {}, BlitOp{7});
  EXPECT_EQ(pictureOf(image->packedView()), drawing({"...", "..#"}));
  EXPECT_EQ(reports, std::vector<std::string>{"10006 bad blitop"});
}

TEST_F(Jb2Image, ConversionsScaleTruncateAndWeighColours) {
  const OwnedImage binary = rowOf<uint8_t>(kBinary, {1, 0});
  expectConversion<uint8_t>(binary, kRgb, {0, 0, 0, 255, 255, 255});
  expectConversion<double>(binary, kDouble, {1, 0});
  const OwnedImage color = rowOf<uint8_t>(kRgb, {100, 200, 52, 0, 0, 0, 0, 0, 1});
  // The first pixel is weighed at about 0.30, 0.59 and 0.11: 30 + 118 + 5.7 truncates to 153,
  // where a plain mean would give 117.
  expectConversion<int16_t>(color, kInt16, {153, 0, 0});
  expectConversion<float>(color, kRgbFloat, {100, 200, 52});
  // A binary 1 means pure black. The pixel (0, 0, 1) truncates to 0 as kInt16 but must still
  // become 0 here, so this conversion can't go by the truncated integer.
  expectConversion<uint8_t>(color, kBinary, {0, 1, 0});
  const OwnedImage real = rowOf<float>(kFloat, {-2.9f, 0, 7.9f});
  // Truncation is towards zero, so -2.9 becomes -2, not -3.
  expectConversion<int32_t>(real, kInt32, {-2, 0, 7});
  expectConversion<float>(real, kFloat, {-2.9f, 0, 7.9f});
  // A nonzero value of either sign sets its bit: 1, 0, 1 from the top of the word is 0xA0000000.
  expectConversion<uint32_t>(real, kPacked, {0xA0000000});

  OwnedImage out;
  ASSERT_EQ(imConvert(*real, kPacked, out), kOk);
  expectConversion<uint8_t>(out, kGray, {0, 255, 0});
  // Promotion refuses to go from float down to gray, which imConvert may be asked to do.
  EXPECT_EQ(imPromote(*real, kGray, out), kInconsistent);
  EXPECT_EQ(imConvert(*real, kWord32, out), kBadImageType);
}

TEST_F(Jb2Image, SavingWritesTheHeaderAndAdmitsThatNoPixelsFollow) {
  const OwnedImage gray = rowOf<uint8_t>(kGray, {1, 2});
  const std::string word(60, 'w');
  // Comment lines hold at most 70 characters with their '#'. The 60 letters and the next word
  // don't fit together, so the break replaces the space. The 100 letters have no space to break at
  // and are split into 69 and 31.
  ASSERT_EQ(imSetComment(*gray, ("a\n" + word + " " + std::string(100, 'x')).c_str()), kOk);
  EXPECT_EQ(save(*gray),
            std::pair(kNotImplemented, "P5\n#a\n#" + word + "\n#" + std::string(69, 'x') + "\n#" +
                                           std::string(31, 'x') + "\n2 1 255\n"));
  EXPECT_EQ(save(*imageOf(blots(9, 4))), std::pair(kNotImplemented, std::string("P4\n9 4\n")));
  // The type is rejected before the header, so the output stays empty.
  EXPECT_EQ(save(*rowOf<int32_t>(kWord32, {1})), std::pair(kBadImageType, std::string()));
}

// A gray file wanted as packed fails with kFileError, not kNotImplemented: that would be no
// promotion, and it is refused without reaching the pixel reader.
TEST_F(Jb2Image, NoFileReadsAsAnImage) {
  const std::tuple<std::string, HbxImageType, HbxResult> cases[] = {
      {"P5 1 1 255 x", kGray, kNotImplemented},
      {"P4 1 1 x", kPacked, kNotImplemented},
      {"P5 1 1 255 x", kPacked, kFileError},
      {"P9 1 1", kGray, kFileError},
      {"P5", kGray, kFileError},
      {std::string(5000, 'P'), kGray, kFileError},
  };
  // One image serves all the calls, so the null check at the end covers each of them.
  OwnedImage image;
  // The text is copied out of the const table because fmemopen takes a writable buffer.
  for (auto [text, wanted, result] : cases) {
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    EXPECT_EQ(imReadStream(*state, wanted, stream, image), result) << text;
    std::fclose(stream);
  }
  EXPECT_EQ(imLoadFile(*state, kGray, "", image), kNullPointer);
  EXPECT_EQ(imLoadFile(*state, kGray, "/dev/null", image), kFileError);
  EXPECT_EQ(image, nullptr);
}

}  // namespace
}  // namespace mrc::test
