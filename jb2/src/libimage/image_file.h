// Reads and writes images as netpbm files (P1 to P6) and in five raw formats (Q1 to Q5).
//
// Numbers and pixel data pass through raw_io.h, so reading gets no further than the magic text and
// writing no further than the header: both then answer kNotImplemented.
#pragma once

#include <cstdio>

#include "jb2/src/libimage/image.h"

namespace mrc {

// An image of another type than the wanted one is promoted, or else refused.
HbxResult imLoadFile(const HbxState& state, HbxImageType wanted, const char* fileName,
                     OwnedImage& out);
HbxResult imReadStream(const HbxState& state, HbxImageType wanted, std::FILE* stream,
                       OwnedImage& out);

HbxResult imSaveHeader(const HbxImage& image, std::FILE* stream);
HbxResult imSaveStream(const HbxImage& image, std::FILE* stream);

// A null text clears the comment.
HbxResult imSetComment(HbxImage& image, const char* text);

}  // namespace mrc
