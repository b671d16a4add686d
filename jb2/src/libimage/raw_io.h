// The token and raw-data operations under the image files, which this library has in name only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "jb2/src/libimage/image.h"

namespace mrc {

// These answer kNotImplemented.
HbxResult HbxImage_loadRaw(HbxImage& image, const char* fileName);
HbxResult HbxImage_loadRawF(HbxImage& image, std::FILE* stream);
HbxResult HbxImage_saveRaw_(const HbxImage& image, const char* fileName);
HbxResult HbxImage_saveRawF_(const HbxImage& image, std::FILE* stream);
// The next number of a netpbm file; its comment lines would be added to `comment`.
HbxResult HbxImage_pbmGetToken(std::FILE* stream, int32_t& number, Vector<char>& comment);
HbxResult HbxImage_pbmGetPBMToken(std::FILE* stream, int32_t& pixel);

// The answer of a raw reader or writer: 0 would be failure and 1 success, but each gives this.
inline constexpr auto kRawLeftOut = static_cast<uint8_t>(HbxResult::kNotImplemented);

using HbxRawReader = uint8_t(HbxImage& image, std::FILE* stream);
HbxRawReader HbxImage_readGrayRaw, HbxImage_readFloatRaw, HbxImage_readRGBRaw,
    HbxImage_readDoubleRaw, HbxImage_readLongRaw, HbxImage_readShortRaw, HbxImage_readRGBFloatRaw,
    HbxImage_readPackedRaw;

using HbxRawWriter = uint8_t(const HbxImage& image, std::FILE* stream);
HbxRawWriter HbxImage_saveGrayRaw, HbxImage_saveFloatRaw, HbxImage_saveRGBRaw,
    HbxImage_saveDoubleRaw, HbxImage_saveBinaryRaw, HbxImage_saveLongRaw, HbxImage_saveShortRaw,
    HbxImage_saveRGBFloatRaw, HbxImage_savePackedRaw;

// Has no effect.
void checkFunctionName(const char* name);

}  // namespace mrc
