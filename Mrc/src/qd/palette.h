// The fixed palettes, and finding a palette's nearest colour. A palette is a run of R, G, B bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Mrc/src/qd/pixel_type.h"
#include "base/bytes.h"
#include "imagelib/core/plane.h"
#include "imagelib/ops/dither.h"

namespace mrc {

inline constexpr size_t kPaletteEntryBytes = 3;
inline constexpr size_t kMaxPaletteEntries = 256;

using PaletteBytes = std::array<uint8_t, kMaxPaletteEntries * kPaletteEntryBytes>;
// The new value of each pixel value.
using LookupTable = std::array<uint8_t, kMaxPaletteEntries>;

inline constexpr LookupTable kIdentityTable = [] {
  LookupTable table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  return table;
}();

// The default palette of 8 bits: a cube of this many levels in each channel, whose last entry is
// white, and then grays that are this many values apart.
inline constexpr int32_t kCubeLevels = 6;
inline constexpr int32_t kGrayEntryStep = 8;
inline constexpr uint8_t kFirstGrayEntry = kCubeLevels * kCubeLevels * kCubeLevels;
inline constexpr uint8_t kCubeWhite = kFirstGrayEntry - 1;

inline CmapEntry paletteEntry(Bytes palette, size_t index) {
  const Bytes entry = palette.subspan(index * kPaletteEntryBytes, kPaletteEntryBytes);
  return {entry[0], entry[1], entry[2], 0};
}

// For 4 bits, 16 primary colours. Otherwise 256: a cube of six levels with blue varying fastest,
// 32 grays, and white.
Bytes DefaultPalette(int32_t bits);
// Evenly spaced from black, with white last. For 4 bits or 8.
Bytes GrayRampPalette(int32_t bits);
// Null stands for the default.
bool IsDefaultPalette(PixelType type, const uint8_t* palette);
// A caller's palette for a palette type, or else the default.
Bytes paletteOrDefault(PixelType type, const uint8_t* palette);

// For each entry of `source`, the first entry of `target` at the least squared distance.
LookupTable NearestPaletteEntries(Bytes source, Bytes target);

// Turns colour pixels into the indices of their nearest entries. It remembers recent answers, so it
// is quick on pictures of few colours.
class PaletteMatcher {
 public:
  // The palette must outlive the matcher.
  explicit PaletteMatcher(Bytes palette);

  // All planes have one size; `indices` is 4 or 8 bits deep.
  void match(const ColorPlanes& colors, const PlaneView& indices);

 private:
  static constexpr int kCacheBits = 12;

  uint8_t indexOf(uint8_t red, uint8_t green, uint8_t blue);

  Bytes palette_;
  std::array<uint32_t, size_t{1} << kCacheBits> cache_;  // A colour, above the byte of its index.
};

}  // namespace mrc
