// The text of every result code, the JBIG2 library's own and those of the layers around it.
#include <cstring>
#include <span>

#include "jb2/src/liberr/hbx_err_control.h"

namespace mrc {
namespace {

// Also the answer of hbxErrorText for a code that no table covers.
constexpr char kInvalid[] = "Invalid error code";
// Shared by codes 3 to 5 and 4000 to 4004.
constexpr char kInternal[] = "Internal error encountered, bummer";

// Hosts may match on these texts, so their spelling and blanks stay as they are.
constexpr const char* kGeneral[] = {
    "No error",
    "Unable to allocate memory",
    "Invalid parameter",
    kInternal,
    kInternal,
    kInternal,
    "Function is not implemented",
    "Buffer overflow",
    "Operator does not support images with this number of bits/pixel",
    "Angle parameter is larger in absolute value than operator can handle",
    "No on pixels in this source word",
    "Two objects should have been the same length",
    "Internal error",
    "Client's callback routine returned error",
    "Yield procedure signaled abort",
    "Error during decode",
    "Image is too wide",
    "Out of bounds error",
    "Error during read",
    "Error during write",
    "Reading/scanning early end found",
    "No image data found",
    "Illegal type",
    "Error during seek",
    "Illegal version",
    "Error during de/compression",
    "Bad file length",
    "Couldn't open data pipe",
    "Bytes per line not a multiple of 4",
    "Multiple image planes not supported",
    "Type not supported",
    "Desired number of tiles not supported",
    "Desired de/compression type not supported",
    "Desired frame size not supported",
    "Desired number of channels not supported",
    "Dimensions required to be equal",
    "Depths required to be equal",
    "Channels required to be equal",
};

// Codes 100 to 122. A text's place is its code less 100, so code 118 is "Unexpected NULL pointer".
// A text inserted in the middle of this or any other list would shift the codes of all that follow
// it.
constexpr const char* kImages[] = {
    "Out of bounds error",
    "No image data found",
    "Illegal type",
    "Illegal version",
    "Bytes per line not a multiple of 4",
    "Multiple image planes not supported",
    "Type not supported",
    "Error during de/compression",
    "Desired de/compression type not supported",
    "Desired frame size not supported",
    "Desired number of channels not supported",
    "Channels required to be equal",
    "Image Dimensions are incorrect",
    "Dimensions required to be equal",
    "Regression test failed",
    "Illegal reduction factor",
    "Image dimensions not correct ratio",
    "Desired expansion not supported",
    "Unexpected NULL pointer",
    "Fixed-length array is full",
    "Expected NULL pointer",
    "Pointer to pIPWState was NULL",
    "Pointer to pIPState was NULL",
};

// Codes 1000 to 1006, counted along each line and then down: 1001 is the depth text and 1002 the
// one on channels.
constexpr const char* kRasters[] = {
    "PIXR: Incorrect byte order",     "PIXR: Depth not supported",
    "PIXR: Wrong number of channels", "PIXR: NULL PIXR",
    "PIXR: Framed image required",    "PIXR: Resolution not set",
    "PIXR: Invalid colormap",
};

// Codes 2000 to 2008. Several texts also occur in kGeneral, such as "Error during read" for both
// 18 and 2000, so a text does not lead back to a single code.
constexpr const char* kFiles[] = {
    "Error during read",
    "Error during write",
    "Error during seek",
    "Bad file length",
    "Couldn't open data pipe",
    "Reading/scanning early end found",
    "Desired number of tiles not supported",
    "File is not CCITT Group 4",
    "TIFF strip not filled",
};

// Codes 3000 to 3035. The three rotation texts are 3016, 3017 and 3018, in the order 90, 180 and
// 270 degrees.
constexpr const char* kGlyphGrids[] = {
    "Tgrid: Invalid error code",
    "Tgrid: Unable to find center of glyph",
    "Tgrid: Unable to find direction of glyph",
    "Tgrid: Not enough glyphs horizontally",
    "Tgrid: Not enough glyphs vertically",
    "Tgrid: Expected glyph not found",
    "Tgrid: Expected glyph rectangle not found",
    "Tgrid: Unable to read data file",
    "Tgrid: Data file corrupted",
    "Tgrid: Insufficient synchronization bits found",
    "Tgrid: Rotation angle too large",
    "Tgrid: CRC incorrect",
    "Tgrid: Decode failed",
    "Tgrid: Unable to find vertical synch",
    "Tgrid: Containing rectangle too small",
    "Tgrid: Image too small",
    "Tgrid: Image rotated 90 degrees",
    "Tgrid: Image rotated 180 degrees",
    "Tgrid: Image rotated 270 degrees",
    "Tgrid: Rectangle supplied not found",
    "Tgrid: Invalid layout handle",
    "Tgrid: Invalid region handle",
    "Tgrid: invalid ECC level",
    "Tgrid: Occlusion already specified",
    "Tgrid: Occlusion size too small",
    "Tgrid: Occlusion spans rectangle",
    "Tgrid: Required rectangle larger than given dimensions",
    "Tgrid: Desired alignment not supported",
    "Tgrid: Required rectangle too large",
    "Tgrid: Client allocation region handle too small",
    "Tgrid: Invalid byte count",
    "Tgrid: Invalid glyph size",
    "Tgrid: Too many occlusions",
    "Tgrid: Occlusion not found",
    "Tgrid: Multiple non-contiguous regions in glyph",
    "Tgrid: Illegal glyph block dimensions",
};

// Codes 7000 to 7006. The first entry holds the place of 7000, which reads like an unknown code,
// and keeps "Bad reduction factor" at 7001.
constexpr const char* kReductions[] = {
    kInvalid,
    "Bad reduction factor",
    "Bad reduction",
    "Invalid resolution",
    "Reduction not supported",
    "Wrong dimensions specified",
    "Too much data",
};

// Codes 10000 to 10015. The next codes with a text are those of kRanges from 11000 on.
constexpr const char* kLibrary[] = {
    "File not found",
    "Internal buffer overflow",
    "Error within Vardun",
    "Hbx assert failure",
    "Invalid command line",
    "Insufficient Memory",
    "Kelpie! Internal consistency check failure",
    "ADT:  Null stack requested",
    "ADT:  Smaller stack requested",
    "Huebank:  x and y resolutions differ;  can't scale background.",
    "Huebank:  Call outside of initialization stage.",
    "Huebank:  Call outside of find text stage.",
    "Jpeg6b : Corrupt input data. ",
    "Jpeg6b : Out of Memory error. ",
    "Jpeg6b : Not a JPEG file at all.",
    "Jpeg6b : File IO Error. ",
};

// The codes from `first` to `last` have one text.
struct Range {
  // Both ends belong to the range, so a single code is written twice, as in {5000, 5000}.
  int32_t first;
  int32_t last;
  const char* text;
};

// Serves codes too scattered for a list, and blocks that share one text. Codes in the gaps, such
// as 11003 to 11005, match no row and end as "Invalid error code". The only negative code with a
// text of its own is -1.
constexpr Range kRanges[] = {
    {-1, -1, "Undefined error"},
    {4000, 4004, kInternal},
    {5000, 5000, "Nothing found"},
    {5001, 5001, "Not enough points"},
    {6000, 6000, "Invalid rectangle count"},
    {11000, 11000, "Qdc: No error"},
    {11001, 11001, "Qdc: Unable to allocate memory"},
    {11002, 11002, "Qdc: Invalid parameter"},
    {11006, 11006, "Qdc: Unsupported feature"},
    {11007, 11007, "Qdc: Buffer overflow"},
    {11012, 11012, "Qdc: Internal Error"},
    {11014, 11014, "Qdc: Client requested abort"},
    {11018, 11018, "Qdc: 0-page TIFF"},
    {11019, 11019, "Qdc: File does not comform to TIFF"},
    {11020, 11020, "Qdc: File does not comform to QDCF"},
    {11021, 11021, "Qdc: Function called out-of-sequence"},
    {11022, 11022, "Qdc: File not opened in BINARY/READ/WRITE"},
    {11023, 11023, "Qdc: File format/data is corrupted"},
    {13000, 13999, "Win32 error"},
};

// The codes from `first` on have a text each.
struct List {
  // The last code is not stored but follows from the number of texts, so a text added at the end
  // of an array gets the next code with no other change.
  int32_t first;
  std::span<const char* const> texts;
};

// A list must end before the next one begins, because hbxErrorText takes the first match. kGeneral
// ends at 37 and so has room up to 99 before it would hide the texts of kImages.
constexpr List kLists[] = {
    {0, kGeneral},       {100, kImages},      {1000, kRasters},  {2000, kFiles},
    {3000, kGlyphGrids}, {7000, kReductions}, {10000, kLibrary},
};

// These codes carry an error number of the C runtime.
constexpr int32_t kFirstErrno = 12000;
// The last code of the block, itself included. The error number is the code less 12000, so 12002
// asks strerror for error 2.
constexpr int32_t kLastErrno = 12999;

}  // namespace

// Tries the lists, then the ranges, then the C runtime's block, and falls back to kInvalid, so a
// caller gets a text for any code. The table texts are constants that last as long as the program,
// but one from strerror may be overwritten by a later strerror call and should be copied if it is
// kept.
const char* hbxErrorText(int32_t code) {
  for (const auto& [first, texts] : kLists) {
    // The lower bound is tested first so that the subtraction runs only when it cannot overflow,
    // even for the most negative code. The signed std::ssize matches the signed difference. Code
    // 1003 fails the first two lists, then gives index 3 in kRasters, "PIXR: NULL PIXR".
    if (code >= first && code - first < std::ssize(texts)) return texts[code - first];
  }
  for (const auto& [first, last, text] : kRanges) {
    if (code >= first && code <= last) return text;
  }
  return code >= kFirstErrno && code <= kLastErrno ? std::strerror(code - kFirstErrno) : kInvalid;
}

}  // namespace mrc
