// The codes and records in which the container readers answer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "base/bytes.h"
#include "base/geometry.h"
#include "base/result.h"

namespace mrc {

// A codec's failure may come through with its own number.
enum class MRC_MUST_USE IoResult : int32_t {
  kOk = 0,
  kOutOfMemory = 1,
  kInvalidParameter = 2,
  kUnsupported = 6,
  kBufferOverflow = 7,
  kInternalError = 12,
  kAborted = 14,
  kNoPages = 18,
  kNotTiff = 19,
  kNotQdcf = 20,
  kOutOfSequence = 21,  // Also: memory is still held when an instance ends.
  kNotBinary = 22,
  kCorrupt = 23,
  kReadError = 2000,
  kWriteError = 2001,
  kSeekError = 2002,
  kSeekToEndError = 2003,

  // Warnings.
  kWarning = 10000,  // Also the answer to a handle of another component.
  kOutsideProfile = 10001,
};

constexpr bool isStreamError(IoResult result) {
  return result >= IoResult::kReadError && result <= IoResult::kSeekToEndError;
}
constexpr bool isWarning(IoResult result) { return result >= IoResult::kWarning; }
constexpr IoResult withoutWarning(IoResult result) {
  return isWarning(result) ? IoResult::kOk : result;
}

// Detection gives kNone, kQdcf2, kQdcf3 or kTiffFx.
enum class IoDocType : uint32_t {
  kNone = 0,
  kQdcf2 = 1,
  kQdcf3 = 2,
  kNativeMrc1 = 3,
  kNativeMrc3 = 4,
  kNativeMrc4 = 5,

  // The classes of a TIFF-FX page, after the profiles of RFC 2301.
  kProfileS = 6,
  kProfileF = 7,
  kProfileJ = 8,
  kProfileC = 9,
  kProfileL = 10,
  kTiffFx = 11,  // Profile M, which admits all the others.
  kSharedBilevel = 12,
  kSharedLayered = 13,
  kProfileFAnyDpi = 15,
  kProfileCAnyDpi = 16,
  kProfileMAnyDpi = 17,
  kSharedAnyDpi = 18,
};

// One bit each, so that a layer can report those of all its images.
enum class IoCompressionClass : uint32_t {
  kUnknown = 0,  // QDCF only.
  kRaw = 1,
  kModifiedHuffman = 2,
  kT4OneDimensional = 4,
  kT4TwoDimensional = 8,
  kT6 = 16,
  kJpeg = 32,
  kWavelet = 64,
  kToken = 128,
  kTokenVariant = 256,
  kLd = 512,
  kReserved = 1024,
  kJbig2 = 2048,
  kJbig2Variant = 4096,
  kForeign = 32768,  // Left to the host's codec.
};

constexpr IoCompressionClass operator|(IoCompressionClass a, IoCompressionClass b) {
  return IoCompressionClass{static_cast<uint32_t>(a) | static_cast<uint32_t>(b)};
}

constexpr bool isToken(IoCompressionClass compression) {
  return compression == IoCompressionClass::kToken ||
         compression == IoCompressionClass::kTokenVariant;
}

// The numbers are bits per sample.
enum class IoImageType : uint32_t {
  kNone = 0,
  kBitonal = 1,
  kGray4 = 2,
  kGray8 = 3,
  kPalette4 = 4,
  kPalette8 = 5,
  kColor4 = 6,
  kColor8 = 7,
  kFourSamples1 = 8,
  kFourSamples4 = 9,
  kFourSamples8 = 10,
};

constexpr bool hasPalette(IoImageType type) {
  return type == IoImageType::kPalette4 || type == IoImageType::kPalette8;
}

// 256 times R, G, B. Entries that an image does not have are zero.
using IoPalette = std::array<uint8_t, 768>;

// Each answers what it achieved: the bytes delivered, or the position reached.
using IoReadProc = uint32_t (*)(void* client, void* buffer, uint32_t count);
using IoSeekProc = uint32_t (*)(void* client, uint32_t position);

struct IoStream {
  void* client = nullptr;
  IoReadProc read = nullptr;
  IoSeekProc seek = nullptr;

  // The rest of the client's stream interface, which reading never calls.
  IoReadProc write = nullptr;
  uint32_t (*fourth)(void* client) = nullptr;
  uint32_t (*fifth)(void* client) = nullptr;
};

// The options of a TIFF-FX image read.
using IoReadOptions = uint32_t;
inline constexpr IoReadOptions kReadZeroIsBlack = 4;    // Otherwise sample 0 is delivered as white.
inline constexpr IoReadOptions kReadColorAsStored = 8;  // Raw colour is not split into channels.

// For either container: the rows to be written hold zeros. They are not cleared again, so fresh
// memory stays untouched until the strip's data reaches it.
inline constexpr IoReadOptions kReadIntoZeros = 0x10000;

// Decoded bytes per coded byte, beyond which a strip is more likely a false claim than a page, and
// so not worth touching the memory of its rows for before they are decoded.
inline constexpr uint64_t kDoubtfulExpansion = 1024;

// Handles. Those of pages and images stay the same, and valid, until their document is closed.
struct IoInstance;
struct IoDocument;
struct IoPage;
struct IoImage;

struct IoVersion {
  uint8_t version = 0;
  uint8_t subVersion = 0;
};

struct IoFormat {
  IoDocType type = IoDocType::kNone;
  IoVersion version;
};

struct IoDocInfo {
  IoVersion version;
  uint16_t pageCount = 0;
};

// An image that a page names and leaves out of its layers, and why.
struct IoLeftOut {
  uint32_t ifd = 0;  // Where its directory lies; 0 when there is none.
  IoResult cause = IoResult::kOk;
};

struct IoPageInfo {
  std::span<const uint32_t> layerCounts;  // Images per layer, from layer 1 on. The page's own.
  uint16_t property = 0;                  // The number of annotations.
  IoPage* page = nullptr;
  IoLeftOut leftOut;                      // The first image left out, when there is one.
  std::span<const IoLeftOut> allLeftOut;  // Each of them, in the file's order. The page's own.
};

struct IoDpi {
  uint32_t x = 0;
  uint32_t y = 0;

  friend constexpr bool operator==(IoDpi, IoDpi) = default;
};

// An image, a mask or a whole layer.
struct IoImageInfo {
  Point position;  // In pixels of the page's primary image.
  IoDpi resolution;
  Size size;
  int32_t storedWidth = 0;   // Of the coded rows: more than size.width where they are cropped.
  int32_t rowsPerStrip = 0;  // At most the height; 0 when each strip has a height of its own.
  IoCompressionClass compression = IoCompressionClass::kUnknown;
  IoImageType type = IoImageType::kNone;
  IoPalette palette = {};
  uint32_t maskCount = 0;  // IO_GetImageInfo reports masks in QDCF only.
  IoImage* image = nullptr;
};

// A run of an image's rows.
struct IoRows {
  int32_t first = 0;
  int32_t count = 0;

  friend constexpr bool operator==(IoRows, IoRows) = default;
};

struct IoStrip {
  uint32_t index = 0;
  IoRows rows;
};

// Memory of the instance, which it must not outlive.
using IoBuffer = Buffer<uint8_t>;

// What the prefix of a JBIG2 or token strip says.
struct IoStripRefs {
  Buffer<uint32_t> numbers;  // The shared data that the strip needs, in order.
  Bytes payload;             // Within the strip.
};

struct IoSharedData {
  IoBuffer block;  // All that follows the block's header.
  uint32_t length = 0;
  uint16_t valueA = 0;
  uint32_t valueB = 0;

  Bytes data() const { return block.span().first(length); }
};

// The arrays are the image's own, and last until it is asked again.
struct IoImageStats {
  uint64_t storedBytes = 0;
  std::span<const uint32_t> sharedNumbers;  // Those of the first strip.
  std::span<const uint32_t> sharedSizes;
};

struct IoAnnotation {
  uint16_t kind = 0;
  std::array<uint32_t, 5> values = {};
  uint32_t dataSize = 0;
};

// A strip that the caller holds in memory, and how to decode it.
struct IoCodedStrip {
  IoCompressionClass compression = IoCompressionClass::kUnknown;
  IoImageType type = IoImageType::kNone;
  IoReadOptions options = 0;
  Bytes data;
};

}  // namespace mrc
