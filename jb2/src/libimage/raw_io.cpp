// The fixed answers of the token and raw-data operations. They are alone here so that a test can
// link its own instead.
#include "jb2/src/libimage/raw_io.h"

namespace mrc {

using enum HbxResult;

// Answers each token and raw-data request with a constant and touches neither the image, the
// stream nor the output arguments. The first group returns an HbxResult, while the raw readers and
// writers return the same code narrowed to a byte. No state is shared, so the order of calls
// doesn't matter.
HbxResult HbxImage_loadRaw(HbxImage&, const char*) { return kNotImplemented; }
HbxResult HbxImage_loadRawF(HbxImage&, std::FILE*) { return kNotImplemented; }
HbxResult HbxImage_saveRaw_(const HbxImage&, const char*) { return kNotImplemented; }
HbxResult HbxImage_saveRawF_(const HbxImage&, std::FILE*) { return kNotImplemented; }
// Leaves `number` and `comment` as the caller set them, so neither says anything about the file;
// only the result does.
HbxResult HbxImage_pbmGetToken(std::FILE*, int32_t&, Vector<char>&) { return kNotImplemented; }
HbxResult HbxImage_pbmGetPBMToken(std::FILE*, int32_t&) { return kNotImplemented; }

// The stream doesn't move, so pixel data behind a header that was already read stays unread.
uint8_t HbxImage_readGrayRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_readFloatRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_readRGBRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_readDoubleRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_readLongRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_readShortRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_readRGBFloatRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_readPackedRaw(HbxImage&, std::FILE*) { return kRawLeftOut; }

uint8_t HbxImage_saveGrayRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_saveFloatRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_saveRGBRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_saveDoubleRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_saveBinaryRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_saveLongRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_saveShortRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_saveRGBFloatRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }
uint8_t HbxImage_savePackedRaw(const HbxImage&, std::FILE*) { return kRawLeftOut; }

// The name is never looked at, so a null pointer does no harm.
void checkFunctionName(const char*) {}

}  // namespace mrc
