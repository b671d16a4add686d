// The wavelet code: gray or YCbCr pictures in overlapping bands, each a CDF 9/7 transform.
#pragma once

#include <cstdint>
#include <cstdio>

#include "imagelib/codecs/wavelet/wave_source.h"
#include "imagelib/core/pixr.h"

namespace mrc {

// Decodes one stream to 8-bit gray or RGB. An empty slot receives a new raster, which stays there
// after a failure too. A raster in the slot must be framed and have the stream's channels: a
// picture that passes it by up to a frame's width is clipped, and a smaller one leaves the rest.
// The bands may pass the picture that the stream's header declares by as much.
//
// Bands that pass either by more, or an inconsistent header, answer kDecodeError, another version
// of the code kIllegalVersion.
IpwResult iw_waveReadToPixr(IPWState* state, IwWaveReadProc read, void* source, PIXR** slot);
IpwResult iw_waveReadFileToPixr(IPWState* state, std::FILE* file, PIXR** slot);

// Whether a stream held whole is far too short for the picture that its header declares. Past its
// end a stream reads as zeros, which are valid codes for a picture of any size.
bool iw_waveIsFarTooShort(Bytes stream);

}  // namespace mrc
