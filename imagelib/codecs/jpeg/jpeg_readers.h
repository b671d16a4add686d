// Reading a whole JPEG image in one call, and single jdx_ operations as reporting wrappers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "imagelib/codecs/jpeg/iw_djpeg.h"

namespace mrc {

// The handle is a FILE*. A read error counts as the end of the input.
IpwResult iw_jpegFileReadProc(IPWState* state, void* file, MutableBytes buffer, size_t* delivered);

// A raster in the slot must be framed and have the result's depth and channels, and receives what
// fits it. An empty slot gets a new raster, which stays there even if decoding then fails. The gray
// readers take any image, the colour readers one of three components.
IpwResult iw_jpegDecodeGray8(IPWState* state, JpegSource source, PIXR** slot);
IpwResult iw_jpegReadGray8(IPWState* state, JpegSource source, PIXR** slot);
IpwResult iw_jpegReadGray4(IPWState* state, JpegSource source, PIXR** slot);
IpwResult iw_jpegReadColor(IPWState* state, JpegSource source, PIXR** slot);
// A new raster takes its resolution from the JFIF densities.
IpwResult iw_jpegDecodeColor(IPWState* state, JpegSource source, bool rawComponents, PIXR** slot);
// Gives a gray raster for an image of one component.
IpwResult iw_jpegReadColorBuffered(IPWState* state, JpegSource source, PIXR** slot);
IpwResult iw_jpegReadGray8Smoothed(IPWState* state, JpegSource source, bool smooth, PIXR** slot);
IpwResult iw_jpegReadColorSmoothed(IPWState* state, JpegSource source, bool smooth, PIXR** slot);
IpwResult iw_jpegReadFileGray8(IPWState* state, std::FILE* file, PIXR** slot);
IpwResult iw_jpegReadFileGray4(IPWState* state, std::FILE* file, PIXR** slot);
IpwResult iw_jpegReadFileColor(IPWState* state, std::FILE* file, PIXR** slot);

// Takes rows from the top, each padded to whole words: gray bytes, or blue, green and red.
struct JpegRowSink {
  IpwResult (*take)(void* user, Bytes row) = nullptr;
  void* user = nullptr;
};

// Known before the first row.
struct JpegRowFormat {
  Size size;
  int32_t depth = 0;  // Of a sample.
  JpegDensity density;
};

// The image must have one component, or three.
IpwResult iw_jpegReadGrayRows(IPWState* state, JpegSource source, JpegRowSink sink,
                              JpegRowFormat* format);
IpwResult iw_jpegReadColorRows(IPWState* state, JpegSource source, JpegRowSink sink,
                               JpegRowFormat* format);

IpwResult iw_jpegOpen(IPWState* state, JdxDecompressor& jdx, JpegSource source);
IpwResult iw_jpegOpenFile(IPWState* state, JdxDecompressor& jdx, std::FILE* file);
IpwResult iw_jpegGetWidth(IPWState* state, JdxDecompressor& jdx, int32_t* width);
IpwResult iw_jpegGetHeight(IPWState* state, JdxDecompressor& jdx, int32_t* height);
IpwResult iw_jpegGetComponents(IPWState* state, JdxDecompressor& jdx, int32_t* components);
IpwResult iw_jpegGetDensity(IPWState* state, JdxDecompressor& jdx, JpegDensity* density);
IpwResult iw_jpegStartOutput(IPWState* state, JdxDecompressor& jdx, int32_t scan);
IpwResult iw_jpegFinishOutput(IPWState* state, JdxDecompressor& jdx);
IpwResult iw_jpegInputComplete(IPWState* state, JdxDecompressor& jdx, bool* complete);
IpwResult iw_jpegSetDeblocking(IPWState* state, JdxDecompressor& jdx, bool smooth);
const char* iw_jpegGetMessageBuffer(const JdxDecompressor& jdx);

}  // namespace mrc
