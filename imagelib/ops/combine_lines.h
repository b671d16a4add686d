// The line kernels of the combine step. They allocate nothing and need no frame.
//
// Every line starts on a word and is in raster order. A kernel touches only the words that hold
// `width` pixels, ignores what the inputs have beyond the width, and zeroes the rest of the
// output's last word. The output may be one of the image lines.
#pragma once

#include <cstdint>

namespace mrc {

// Chooses among the eight kernels below: for a mask of 1 or 4 bits, and either image null.
void ip_selectLine(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                   int32_t maskDepth, uint8_t* out, int32_t width);

// 8-bit pixels through a 1-bit mask.
void ip_grayBinarySelLine(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                          uint8_t* out, int32_t width);
void ip_grayBinarySelLineNoFG(const uint8_t* background, const uint8_t* mask, uint8_t* out,
                              int32_t width);
void ip_grayBinarySelLineNoBG(const uint8_t* foreground, const uint8_t* mask, uint8_t* out,
                              int32_t width);
void ip_grayBinarySelLineNoFGNoBG(const uint8_t* mask, uint8_t* out, int32_t width);

// 8-bit pixels through a 4-bit mask. Each image's share is rounded down, so white gives 254; only
// a whole mask word of 15s passes the background unchanged. Pixels thus depend on where the line's
// groups of eight begin.
void ip_gray4bppSelLine(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                        uint8_t* out, int32_t width);
void ip_gray4bppSelLineNoFG(const uint8_t* background, const uint8_t* mask, uint8_t* out,
                            int32_t width);
void ip_gray4bppSelLineNoBG(const uint8_t* foreground, const uint8_t* mask, uint8_t* out,
                            int32_t width);
void ip_gray4bppSelLineNoFGNoBG(const uint8_t* mask, uint8_t* out, int32_t width);

// 4-bit pixels through a 1-bit mask.
void ip_selectLine4bpp(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                       uint8_t* out, int32_t width);

// One image and a 1-bit mask.
using MaskLineKernel = void(const uint8_t* image, const uint8_t* mask, uint8_t* out, int32_t width);
MaskLineKernel ip_blackenMaskLine2bpp, ip_blackenMaskLine4bpp, ip_blackenMaskLine8bpp;
MaskLineKernel ip_whitenOutsideMaskLine2bpp, ip_whitenOutsideMaskLine4bpp,
    ip_whitenOutsideMaskLine8bpp;

// There is no second family of kernels for 8-byte words; its entries do nothing.
inline bool ip_grayBinarySelLongAvailable() { return false; }
inline void ip_grayBinarySelLineLong() {}
inline void ip_grayBinarySelLineLongNoFG() {}
inline void ip_grayBinarySelLineLongNoBG() {}
inline void ip_grayBinarySelLineLongNoFGNoBG() {}
inline void ip_gray4bppSelLineLong() {}
inline void ip_gray4bppSelLineLongNoFG() {}
inline void ip_gray4bppSelLineLongNoBG() {}
inline void ip_gray4bppSelLineLongNoFGNoBG() {}

}  // namespace mrc
