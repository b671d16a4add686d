// The result codes of the JBIG2 library.
#pragma once

#include <cstdint>

#include "base/result.h"

namespace mrc {

// Codes below 10000 share their numbers and texts with the image library's.
enum class MRC_MUST_USE HbxResult : int32_t {
  kOk = 0,
  kOutOfMemory = 1,
  kInvalidParameter = 2,
  kNotImplemented = 6,
  kBadData = 107,
  kUnsupportedCoding = 108,
  kNullPointer = 118,  // Also the end of the data, where there is no refill procedure to call.
  kWriteError = 2001,
  kBadLength = 2003,
  kFileError = 10000,
  kImageLibraryReport = 10002,
  kBadImageType = 10004,
  kNoPixelMemory = 10005,
  kInconsistent = 10006,
};

}  // namespace mrc
