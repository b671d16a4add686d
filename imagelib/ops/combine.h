// The combine step of T.44, and the other operations that join an image with a mask.
//
// A set pixel of a 1-bit mask selects the foreground and a clear one the background. A pixel of a
// 4-bit mask is the background's weight, from 0 to 15. An absent background is white and an absent
// foreground black. Rasters are framed; combine_lines.h has the kernels for single lines.
#pragma once

#include <cstdint>
#include <span>

#include "imagelib/core/pixr.h"

namespace mrc {

// The images are 8-bit, optional, and at least as large as the mask. The result has the mask's size
// and resolution. A one-channel raster in the slot may have any colour model, so that it can be one
// channel of a colour image.
IpwResult w_grayBinarySelect(IPWState* state, const PIXR* background, const PIXR* foreground,
                             const PIXR* mask, PIXR** slot);
// The result holds just the given rows of the inputs.
IpwResult w_grayBinarySelectBand(IPWState* state, const PIXR* background, const PIXR* foreground,
                                 const PIXR* mask, int32_t firstRow, int32_t rowCount, PIXR** slot);
// One channel, of the mask's size. The output may be either image.
IpwResult ip_grayBinarySelect(const PlaneView* background, const PlaneView* foreground,
                              const PlaneView& mask, const PlaneView& out);

enum class MaskOp : uint32_t {
  kWhitenOutside = 16,  // White where the mask is clear.
  kBlacken = 28,        // Black where the mask is set.
};

// One channel of up to 8 bits, and a 1-bit mask whose size and resolution would do for a
// destination of that image. The slot may hold the image.
IpwResult w_combineGrayBinary(IPWState* state, const PIXR* image, const PIXR* mask, MaskOp op,
                              PIXR** slot);
IpwResult w_combineGrayBinaryChannels(IPWState* state, const PIXR* image, const PIXR* mask,
                                      MaskOp op, PIXR* destination);
IpwResult ip_combineGrayBinary(const PlaneView& image, const PlaneView& mask, MaskOp op,
                               const PlaneView& out);
IpwResult ip_combineGrayBinaryInPlace(const PlaneView& image, const PlaneView& mask, MaskOp op);

// Copies the source into `area` of the destination wherever the 1-bit mask is set. The area starts
// at `from` in the source and at `maskFrom` in the mask, and is clipped to all three rasters.
// Depths are 4 or 8; two different ones answer kNotImplemented.
IpwResult w_pasteThroughMask(IPWState* state, const PIXR* source, Point from, const PIXR* mask,
                             Point maskFrom, Box area, PIXR* destination);

// Blackens an 8-bit image in place, with the mask's top row lying on `firstRow`.
IpwResult w_blackenMaskedRows(IPWState* state, PIXR* image, int32_t firstRow, const PIXR* mask);
IpwResult w_blackenMaskedRowsChannels(IPWState* state, PIXR* image, int32_t firstRow,
                                      const PIXR* mask);
IpwResult ip_blackenMaskedRows(const PlaneView& image, int32_t firstRow, const PlaneView& mask);

// Paints each mask in its level, in order. As 0 and 255 serve as markers on the way, a level of 0
// becomes the next mask's level, and a level of 255 the background.
IpwResult w_masksToGrayLevels(IPWState* state, std::span<const PIXR* const> masks,
                              const uint8_t* levels, uint8_t background, PIXR** slot);
// Needs thresholding, so it answers kNotImplemented unless there are no levels.
IpwResult w_grayLevelsToMasks(IPWState* state, const PIXR* image, Bytes levels, PIXR** slots);

}  // namespace mrc
