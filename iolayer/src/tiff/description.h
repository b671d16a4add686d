// From an image's tags to its description, as far as both containers go the same way.
#pragma once

#include <cstdint>
#include <span>

#include "iolayer/src/tiff/model.h"

namespace mrc::tiff {

// Bits per sample; 0 for kNone.
int32_t depthOf(IoImageType type);
int32_t channelsOf(IoImageType type);

// Rounded half up; 0 when the denominator is.
uint64_t roundedValue(Rational rational);
double realValue(Rational rational);

// Some writers put 8-bit values into the 16 bits of a ColorMap.
enum class ColorMapRange { k16Bits, k8Or16Bits };

// Whether a ColorMap's values are 8-bit ones: with k8Or16Bits, when all of them fit in a byte.
bool holdsBytes(std::span<const uint16_t> values, ColorMapRange range);

// How many rows a tiled image has in each of the tiles that it is read in as strips. In TIFF they
// are TileLength, whatever a stray RowsPerStrip says (TIFF 6.0, section 15); QDCF takes TileLength
// only where RowsPerStrip is 0.
enum class TileRows { kTileLength, kUnlessRowsPerStrip };

// Fills in resolution, position, size, strips and type. Whatever cannot be represented, and a
// short ColorMap, answers kCorrupt.
IoResult describe(Image& image, uint64_t xDpi, uint64_t yDpi, ColorMapRange range,
                  TileRows tileRows);

inline constexpr IoDpi kDefaultResolution = {kDefaultDpi, kDefaultDpi};

// Replaces a resolution of 0.
void defaultResolution(ImageDesc& desc, IoDpi fallback = kDefaultResolution);

IoPalette paletteOf(const Image& image);
IoImageInfo infoOf(Image& image);

}  // namespace mrc::tiff
