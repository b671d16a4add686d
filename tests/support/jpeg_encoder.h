// Codes 8-bit pictures as JPEG, and decodes them for comparison, with libjpeg alone.
#pragma once

#include "tests/support/picture.h"

namespace mrc::test {

enum class JpegCoding { kBaseline, kScanPerComponent, kProgressive, kArithmetic };

struct JpegOptions {
  int quality = 90;
  bool subsample = true;          // Chroma at half the resolution each way.
  bool rawComponents = false;     // Store the samples as they are instead of as YCbCr.
  bool numberedFromZero = false;  // Components 0, 1, 2 and no JFIF marker, as some writers do.
  JpegCoding coding = JpegCoding::kBaseline;
  int dpi = 0;  // For the JFIF marker, unless 0.
};

ByteString encodeJpeg(const Picture& picture, const JpegOptions& options = {});

// As TIFF keeps them with JPEGTables. The tables depend on the options alone.
struct AbbreviatedJpeg {
  ByteString tables;
  ByteString image;
};

AbbreviatedJpeg encodeAbbreviatedJpeg(const Picture& picture, const JpegOptions& options = {});

// The stream must be complete and valid.
Picture decodeJpeg(const ByteString& stream, bool rawComponents = false);

}  // namespace mrc::test
