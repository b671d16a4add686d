// The wavelet code: gray or YCbCr pictures in overlapping bands, each a CDF 9/7 transform.
#pragma once

#include <cstdint>
#include <cstdio>

#include "imagelib/codecs/wavelet/wave_source.h"
#include "imagelib/core/pixr.h"

namespace mrc {

// Under five levels 32 x 32 pixels have one lowest frequency, which takes at least four bits.
inline constexpr int64_t kMostWaveletPixelsPerByte = 2048;

// Decodes one stream to 8-bit gray or RGB. An empty slot receives a new raster, which stays there
// after a failure too. A raster in the slot must be framed and have the stream's channels: a
// picture that passes it by up to a frame's width is clipped, and a smaller one leaves the rest.
//
// A larger picture or an inconsistent header answers kDecodeError, another version of the code
// kIllegalVersion.
IpwResult iw_waveReadToPixr(IPWState* state, IwWaveReadProc read, void* source, PIXR** slot);
IpwResult iw_waveReadFileToPixr(IPWState* state, std::FILE* file, PIXR** slot);

}  // namespace mrc
