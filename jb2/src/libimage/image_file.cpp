// The table of file formats, and their headers and bodies.
#include "jb2/src/libimage/image_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "jb2/src/libimage/image_convert.h"
#include "jb2/src/libimage/raw_io.h"

namespace mrc {
namespace {

using enum HbxResult;
using enum HbxImageType;

// Reads and writes images as a magic text, a header and a body, guided by the format table. On
// loading, the magic selects an entry, the header gives the size of the image to create, and the
// entry's own procedure reads the body; a conversion follows if another type was wanted. Saving
// looks up the entry by type, writes the header and then the raw pixels. The steps share nothing
// but the stream's position, so their order is fixed.
constexpr size_t kLongestCommentLine = 69;

HbxResult rawResult(const HbxState& state, uint8_t answer) {
  // This answer is singled out first. Of the others, zero is a failure and anything else a
  // success.
  if (answer == kRawLeftOut) return kNotImplemented;
  return answer ? kOk : hbxReport(state, kFileError);
}

template <HbxRawReader* read>
HbxResult readRaw(HbxImage& image, std::FILE* stream) {
  return rawResult(*image.state, read(image, stream));
}

HbxResult readSampleTokens(HbxImage& image, std::FILE* stream) {
  Vector<char> comment(image.state->memory);
  // The rows of these types have no padding, so the block is exactly the samples in file order,
  // three for each pixel of kRgb.
  for (uint8_t& sample : image.block) {
    int32_t number = 0;
    MRC_TRY(HbxImage_pbmGetToken(stream, number, comment));
    sample = number;
  }
  return kOk;
}

HbxResult imReadPackedP1(HbxImage& image, std::FILE* stream) {
  const PlaneView plane = image.packedView();
  for (int32_t y = 0; y < plane.height; ++y) {
    for (int32_t x = 0; x < plane.width; ++x) {
      int32_t pixel = 0;
      MRC_TRY(HbxImage_pbmGetPBMToken(stream, pixel));
      plane.setPixel(x, y, pixel != 0);
    }
  }
  return kOk;
}

HbxResult imReadPackedP4(HbxImage& image, std::FILE* stream) {
  return readRaw<HbxImage_readPackedRaw>(image, stream);
}

struct Format {
  const char* magic;
  HbxImageType type;
  HbxResult (*readBody)(HbxImage& image, std::FILE* stream);

  bool statesMaximum() const { return type == kGray || type == kRgb; }
};

// Bitmaps are read packed, and unpacked if need be. A type is written in the first of its formats.
constexpr Format kFormats[] = {
    {"P4", kPacked, imReadPackedP4},
    {"P5", kGray, readRaw<HbxImage_readGrayRaw>},
    {"P6", kRgb, readRaw<HbxImage_readRGBRaw>},
    {"Q1", kFloat, readRaw<HbxImage_readFloatRaw>},
    {"Q2", kDouble, readRaw<HbxImage_readDoubleRaw>},
    {"Q3", kInt32, readRaw<HbxImage_readLongRaw>},
    {"Q4", kInt16, readRaw<HbxImage_readShortRaw>},
    {"Q5", kRgbFloat, readRaw<HbxImage_readRGBFloatRaw>},
    {"P1", kPacked, imReadPackedP1},
    {"P2", kGray, readSampleTokens},
    {"P3", kRgb, readSampleTokens},
};

// The first match wins, so looking up kGray by type finds P5 and never P2. The result points into
// the constant table and is not to be freed.
const Format* findFormat(auto matches) {
  const Format* found = std::find_if(std::begin(kFormats), std::end(kFormats), matches);
  return found == std::end(kFormats) ? nullptr : found;
}

// Null unless the stream begins with a known magic text and white space.
const Format* readMagic(std::FILE* stream) {
  // Two characters are read; the third stays zero and ends the text for strcmp.
  char magic[3] = {};
  if (std::fread(magic, sizeof magic - 1, 1, stream) != 1) return nullptr;
  // Uses up the one white-space character after the magic. At the end of the file fgetc gives EOF,
  // which is not white space, so the stream is refused.
  if (!std::isspace(std::fgetc(stream))) return nullptr;
  return findFormat([&](const Format& format) { return std::strcmp(format.magic, magic) == 0; });
}

HbxResult readImage(const HbxState& state, const Format& format, std::FILE* stream,
                    OwnedImage& out) {
  Vector<char> comment(state.memory);
  Size size;
  int32_t maximum = 0;
  MRC_TRY(HbxImage_pbmGetToken(stream, size.width, comment));
  MRC_TRY(HbxImage_pbmGetToken(stream, size.height, comment));
  // Only gray and colour headers have this number. Asking for it in another format would eat into
  // the body.
  if (format.statesMaximum()) MRC_TRY(HbxImage_pbmGetToken(stream, maximum, comment));
  // Also turns down a negative size or one too large, before any of the body is read.
  MRC_TRY(imCreate(state, format.type, size, out));
  if (!comment.empty()) {
    // The collected characters have no terminating zero, and imSetComment measures its text with
    // strlen.
    HBX_REQUIRE(state, comment.push('\0'), kNoPixelMemory);
    MRC_TRY(imSetComment(*out, comment.data()));
  }
  return format.readBody(*out, stream);
}

// Takes the next line off a comment. One that is too long breaks at its last white space, if any.
std::string_view takeCommentLine(std::string_view& text) {
  // One character more than a line may hold, so that a break right after 69 characters is still
  // seen.
  const std::string_view window(text.data(), std::min(text.size(), kLongestCommentLine + 1));
  size_t end = window.find('\n');
  if (end == window.npos && window.size() > kLongestCommentLine) {
    end = window.find_last_of(" \t\v\f\r");
  }
  // With a space at index 60 and no line end in the window, a long text gives 60 characters and
  // loses the space. An unbroken run of 100 letters gives 69 and loses nothing.
  const std::string_view line(text.data(), std::min({end, window.size(), kLongestCommentLine}));
  // At least one character goes each time, even for an empty line, so the loop in writeComment
  // comes to an end.
  text.remove_prefix(end == window.npos ? line.size() : end + 1);
  return line;
}

bool writeComment(const HbxImage& image, std::FILE* stream) {
  // An empty buffer has no terminating zero, so it must be caught before its data is taken as a
  // string.
  if (image.comment.empty() || image.type == kPacked) return true;
  for (std::string_view text = image.comment.data(); !text.empty();) {
    const std::string_view line = takeCommentLine(text);
    // The line is a view into the comment with no zero at its end, hence the explicit length.
    if (std::fprintf(stream, "#%.*s\n", static_cast<int>(line.size()), line.data()) < 0)
      return false;
  }
  return true;
}

}  // namespace

HbxResult imLoadFile(const HbxState& state, HbxImageType wanted, const char* fileName,
                     OwnedImage& out) {
  std::FILE* stream = std::fopen(fileName, "rb");
  HBX_REQUIRE(state, stream, kNullPointer);
  OwnedImage image;
  const HbxResult result = imReadStream(state, wanted, stream, image);
  // The file is closed before either result is looked at, so a failed read does not leave it open.
  // The read error takes precedence.
  const bool closed = std::fclose(stream) == 0;
  MRC_TRY(result);
  HBX_REQUIRE(state, closed, kFileError);
  out = std::move(image);
  return kOk;
}

HbxResult imReadStream(const HbxState& state, HbxImageType wanted, std::FILE* stream,
                       OwnedImage& out) {
  const Format* format = readMagic(stream);
  // A packed image is read only from a bitmap format; a gray file is not reduced to one.
  HBX_REQUIRE(state, format && (wanted != kPacked || format->type == kPacked), kFileError);
  OwnedImage image;
  MRC_TRY(readImage(state, *format, stream, image));
  if (image->type == wanted) {
    out = std::move(image);
    return kOk;
  }
  // Other files may only be promoted: a colour file is refused when gray is wanted. Packed images
  // are let through separately, because imConversion knows no rule for them.
  HBX_REQUIRE(state, image->type == kPacked || imConversion(image->type, wanted).promotion,
              kBadImageType);
  MRC_TRY(imConvert(*image, wanted, out));
  // The converted image is a new one without a comment, so the comment is moved across.
  out->comment = std::move(image->comment);
  return kOk;
}

HbxResult imSaveHeader(const HbxImage& image, std::FILE* stream) {
  // Binary images have no format of their own and get the header of a bitmap.
  const HbxImageType type = image.type == kBinary ? kPacked : image.type;
  const Format* format = findFormat([&](const Format& entry) { return entry.type == type; });
  HBX_REQUIRE(*image.state, format, kBadImageType);
  // The comment belongs between the magic and the size. Without one, a gray image of 640 by 480
  // gives "P5", a new line, and "640 480 255". The first failed write stops the rest.
  const bool written =
      std::fprintf(stream, "%s\n", format->magic) >= 0 && writeComment(image, stream) &&
      std::fprintf(stream, "%d %d%s\n", image.geometry.width, image.geometry.height,
                   format->statesMaximum() ? " 255" : "") >= 0;
  HBX_REQUIRE(*image.state, written, kFileError);
  return kOk;
}

HbxResult imSaveStream(const HbxImage& image, std::FILE* stream) {
  MRC_TRY(imSaveHeader(image, stream));
  if (image.type != kPacked) return HbxImage_saveRawF_(image, stream);
  return rawResult(*image.state, HbxImage_savePackedRaw(image, stream));
}

HbxResult imSetComment(HbxImage& image, const char* text) {
  // The copy is complete before the old comment is replaced, so running out of memory keeps the
  // old one, and `text` may even point into it. A null text removes the comment.
  Buffer<char> copy;
  if (text) {
    HBX_REQUIRE(*image.state, copy.allocate(image.state->memory, std::strlen(text) + 1),
                kNoPixelMemory);
    std::copy_n(text, copy.size(), copy.data());
  }
  image.comment = std::move(copy);
  return kOk;
}

}  // namespace mrc
