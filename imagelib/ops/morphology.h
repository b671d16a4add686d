// Binary morphology on framed 1-bit rasters. Every pixel outside the image counts as clear.
#pragma once

#include <cstdint>

#include "imagelib/core/pixr.h"
#include "imagelib/ops/strel.h"

namespace mrc {

// A slot may hold the source. With misses in the element, erosion is the hit-or-miss transform.
IpwResult w_dilate(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot);
IpwResult w_erode(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot);
IpwResult w_open(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot);
IpwResult w_close(IPWState* state, const PIXR* source, STREL* strel, PIXR** slot);
// Closes inside a margin, so that the edges lose nothing. The form that takes a brick's size in
// place of an element answers kNotImplemented.
IpwResult w_closeSafe(IPWState* state, const PIXR* source, STREL* strel, Size brick, PIXR** slot);

// One run between two distinct rasters, over the area that they have in common. A 1 x 1 element
// that has no say in the operation leaves the destination as it is.
IpwResult wp_dilate(IPWState* state, const PIXR& source, const STREL& strel, PIXR& destination);
IpwResult wp_erode(IPWState* state, const PIXR& source, const STREL& strel, PIXR& destination);
IpwResult ip_dilate(const PlaneView& source, const STREL& strel, const PlaneView& destination);
IpwResult ip_erode(const PlaneView& source, const STREL& strel, const PlaneView& destination);

// These succeed without making any code, as there is no generator.
IpwResult wp_compileDilateCode(IPWState* state, const STREL* strel);
IpwResult wp_compileLongDilateCode(IPWState* state, const STREL* strel);
IpwResult wp_compileErodeCode(IPWState* state, const STREL* strel);
IpwResult wp_compileLongErodeCode(IPWState* state, const STREL* strel);

// All of these answer kNotImplemented. The erosion entries also zero their outputs.
IpwResult i_getDilateAsmSize(const STREL& strel, uint32_t* size);
IpwResult i_getLongDilateAsmSize(const STREL& strel, uint32_t* size);
IpwResult i_getErodeAsmSize(const STREL& strel, uint32_t* size);
IpwResult i_getLongErodeAsmSize(const STREL& strel, uint32_t* size);
IpwResult i_genDilateAsm();
IpwResult i_genLongDilateAsm();
IpwResult i_genErodeAsm(uint32_t* size, uint32_t* parameter);
IpwResult i_genLongErodeAsm(uint32_t* size, uint32_t* parameter);
IpwResult ip_getLongDilateSEParms();
IpwResult ip_getLongErodeSEParms();
IpwResult w_rectDilate(IPWState* state, const PIXR* source, Size brick, PIXR** slot);
IpwResult w_makeBrickStrel(IPWState* state, Size size, Point origin, STREL** emptySlot);
IpwResult i_countBits(const PlaneView& plane, Box area, uint32_t* count);

}  // namespace mrc
