// The translation tables of the reader core.
#include "Mrc/src/reader/formats.h"

#include <utility>

#include "Mrc/include/mrc/reader.h"

namespace mrc {
namespace {

// Detection gives only the first three.
constexpr std::pair<IoDocType, uint32_t> kDocumentTypes[] = {
    {IoDocType::kQdcf2, kDocumentQdcf2},
    {IoDocType::kQdcf3, kDocumentQdcf3},
    {IoDocType::kTiffFx, kDocumentTiffFx},
    {IoDocType::kNativeMrc3, 67},
    {IoDocType::kNativeMrc4, 68},
    {IoDocType::kProfileS, 56},
    {IoDocType::kProfileF, 51},
    {IoDocType::kProfileJ, 57},
    {IoDocType::kProfileC, 58},
    {IoDocType::kProfileL, 59},
    {IoDocType::kSharedBilevel, 61},
    {IoDocType::kSharedLayered, 62},
    {IoDocType::kProfileFAnyDpi, 63},
    {IoDocType::kProfileCAnyDpi, 64},
    {IoDocType::kProfileMAnyDpi, 65},
    {IoDocType::kSharedAnyDpi, 66},
};

}  // namespace

OutputFormat MapOutputFormat(uint32_t format) {
  const bool oneChannel = format >= kFormatBitonal && format <= kFormatPalette8;
  return OutputFormat{oneChannel ? format : kFormatBgr24};
}

PixelType PixelTypeOfFormat(IoImageType type) {
  switch (type) {
    case IoImageType::kBitonal: return PixelType::kBitonal;
    case IoImageType::kGray4: return PixelType::kGray4;
    case IoImageType::kGray8: return PixelType::kGray8;
    case IoImageType::kPalette4: return PixelType::kPalette4;
    case IoImageType::kPalette8: return PixelType::kPalette8;
    default: return PixelType::kRgb;
  }
}

uint32_t MapDocumentType(IoDocType type) {
  for (const auto& [detected, reported] : kDocumentTypes) {
    if (detected == type) return reported;
  }
  return kDocumentUnknown;
}

bool IsNativeCompression(IoCompressionClass compression) {
  using enum IoCompressionClass;
  // A layer's class is the union of its images' classes.
  const bool hasForeign = (compression | kForeign) == compression;
  return compression != kUnknown && compression != kReserved && !hasForeign;
}

int64_t rowBytesOf(IoImageType type, int32_t width) {
  return PaddedRowBytes(width, BitsPerPixelOfType(PixelTypeOfFormat(type)), sizeof(uint32_t));
}

}  // namespace mrc
