// The result codes of the image library and its codecs.
#pragma once

#include <cstdint>

#include "base/result.h"

namespace mrc {

// A yield procedure may end an operation with any other value too.
enum class MRC_MUST_USE IpwResult : int32_t {
  kOk = 0,
  kOutOfMemory = 1,
  kInvalidParameter = 2,
  kNotImplemented = 6,
  kBufferOverflow = 7,  // From a decoder: its input ran out.
  kDepthNotSupported = 8,
  kInternalError = 12,
  kCallbackFailed = 13,
  kAborted = 14,
  kDecodeError = 15,
  kImageTooWide = 16,
  kDataOutOfBounds = 17,
  kReadError = 18,
  kWriteError = 19,
  kEarlyEnd = 20,

  // Arguments and images.
  kOutOfBounds = 100,
  kNoImageData = 101,
  kIllegalType = 102,
  kIllegalVersion = 103,
  kStrideNotWordMultiple = 104,
  kPlanesNotSupported = 105,
  kTypeNotSupported = 106,
  kCompressionError = 107,
  kCompressionNotSupported = 108,
  kFrameNotSupported = 109,
  kChannelsNotSupported = 110,
  kChannelsDiffer = 111,
  kWrongDimensions = 112,
  kDimensionsDiffer = 113,
  kIllegalReduction = 115,
  kWrongRatio = 116,
  kExpansionNotSupported = 117,
  kNullPointer = 118,
  kArrayFull = 119,
  kExpectedNull = 120,
  kNullState = 121,

  // The raster check.
  kPixrByteOrder = 1000,
  kPixrDepth = 1001,
  kPixrChannels = 1002,
  kPixrNull = 1003,
  kPixrFrame = 1004,
  kPixrNoResolution = 1005,
  kPixrColormap = 1006,

  // The structuring-element manager.
  kNoStrelManager = 4001,
  kStrelIdOutOfRange = 4003,
  kStrelNotLoaded = 4004,

  kNothingFound = 5000,  // Informs; not a failure.
};

}  // namespace mrc
