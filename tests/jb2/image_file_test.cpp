// The image file readers, over token and raw-data operations that work.
#include "jb2/src/libimage/image_file.h"

#include "jb2/src/libimage/raw_io.h"
#include "tests/jb2/fixture.h"

namespace mrc {
namespace {

// Gives fread's count of whole blocks, so the result is 1 when the stream holds at least
// block.size() more bytes and 0 when it runs short. Bytes go in as they stand, in the machine's
// own order.
uint8_t readBlock(HbxImage& image, std::FILE* stream) {
  return std::fread(image.block.data(), image.block.size(), 1, stream);
}

}  // namespace

// The space after %d also swallows the whitespace behind a number, so raw data starts right after
// it: in "P5 2 1 255 AB" the next byte read is 'A'. Raw data in these cases must therefore not
// begin with a whitespace byte.
HbxResult HbxImage_pbmGetToken(std::FILE* stream, int32_t& number, Vector<char>&) {
  return std::fscanf(stream, "%d ", &number) == 1 ? HbxResult::kOk : HbxResult::kFileError;
}
// One digit is one pixel, so "101" gives 1, 0, 1 without separators.
HbxResult HbxImage_pbmGetPBMToken(std::FILE* stream, int32_t& pixel) {
  return std::fscanf(stream, "%1d", &pixel) == 1 ? HbxResult::kOk : HbxResult::kFileError;
}
HbxResult HbxImage_saveRawF_(const HbxImage&, std::FILE*) { return HbxResult::kFileError; }
uint8_t HbxImage_savePackedRaw(const HbxImage&, std::FILE*) { return 0; }

#define READS_ITS_BLOCK(name) \
  uint8_t name(HbxImage& image, std::FILE* stream) { return readBlock(image, stream); }
READS_ITS_BLOCK(HbxImage_readGrayRaw)
READS_ITS_BLOCK(HbxImage_readFloatRaw)
READS_ITS_BLOCK(HbxImage_readRGBRaw)
READS_ITS_BLOCK(HbxImage_readDoubleRaw)
READS_ITS_BLOCK(HbxImage_readLongRaw)
READS_ITS_BLOCK(HbxImage_readShortRaw)
READS_ITS_BLOCK(HbxImage_readRGBFloatRaw)
READS_ITS_BLOCK(HbxImage_readPackedRaw)

namespace test {
namespace {

using enum HbxResult;
using enum HbxImageType;
using Jb2ImageFile = Jb2Test;

// The three bits 101 fill a packed word from the top, giving 0xA0000000, whose little-endian bytes
// are 0, 0, 0, 0xA0. As gray, a set bit is black, hence 0, 255, 0.
TEST_F(Jb2ImageFile, AFileIsReadAsItsOwnTypeOrAPromotionOfIt) {
  struct Case {
    std::string text;
    HbxImageType wanted;
    ByteString block;
    HbxResult result = kOk;
  };
  Case cases[] = {
      {"P1 3 1 101", kPacked, {0, 0, 0, 0xA0}}, {"P1 3 1 101", kGray, {0, 255, 0}},
      {"P3 1 1 255 7 8 9", kRgb, {7, 8, 9}},    {"P5 2 1 255 AB", kInt16, {'A', 0, 'B', 0}},
      {"Q4 1 1 AB", kInt16, {'A', 'B'}},        {"Q1 1 1 ABCD", kGray, {}, kBadImageType},
      {"P6 1 1 255 AB", kRgb, {}, kFileError},
  };
  for (auto& [text, wanted, block, result] : cases) {
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    OwnedImage image;
    EXPECT_EQ(imReadStream(*state, wanted, stream, image), result) << text;
    std::fclose(stream);
    // A null image counts as an empty block, so failing cases can share this comparison.
    EXPECT_EQ(image ? ByteString(image->block.begin(), image->block.end()) : ByteString{}, block)
        << text;
  }
}

}  // namespace
}  // namespace test
}  // namespace mrc
