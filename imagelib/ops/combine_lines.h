// The line kernels of the combine step. They allocate nothing and need no frame.
//
// Every line starts on a word and is in raster order. A kernel touches only the words that hold
// `width` pixels, ignores what the inputs have beyond the width, and zeroes the rest of the
// output's last word. The output may be one of the image lines.
#pragma once

#include <cstdint>

namespace mrc {

// Both images and a mask; one image and a mask; a mask alone.
using SelectLineKernel = void(const uint8_t* background, const uint8_t* foreground,
                              const uint8_t* mask, uint8_t* out, int32_t width);
using MaskLineKernel = void(const uint8_t* image, const uint8_t* mask, uint8_t* out, int32_t width);
using MaskOnlyLineKernel = void(const uint8_t* mask, uint8_t* out, int32_t width);

// Chooses among the eight kernels below: for a mask of 1 or 4 bits, and either image null.
void ip_selectLine(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                   int32_t maskDepth, uint8_t* out, int32_t width);

// 8-bit pixels through a 1-bit mask. The image of a NoFG kernel is the background, and that of a
// NoBG kernel the foreground.
SelectLineKernel ip_grayBinarySelLine;
MaskLineKernel ip_grayBinarySelLineNoFG, ip_grayBinarySelLineNoBG;
MaskOnlyLineKernel ip_grayBinarySelLineNoFGNoBG;

// 8-bit pixels through a 4-bit mask. Each image's share is rounded down, so white gives 254; only
// a whole mask word of 15s passes the background unchanged. Pixels thus depend on where the line's
// groups of eight begin.
SelectLineKernel ip_gray4bppSelLine;
MaskLineKernel ip_gray4bppSelLineNoFG, ip_gray4bppSelLineNoBG;
MaskOnlyLineKernel ip_gray4bppSelLineNoFGNoBG;

// 4-bit pixels through a 1-bit mask.
SelectLineKernel ip_selectLine4bpp;

// One image and a 1-bit mask.
MaskLineKernel ip_blackenMaskLine2bpp, ip_blackenMaskLine4bpp, ip_blackenMaskLine8bpp;
MaskLineKernel ip_whitenOutsideMaskLine2bpp, ip_whitenOutsideMaskLine4bpp,
    ip_whitenOutsideMaskLine8bpp;

}  // namespace mrc
