// The fixed palettes, and finding a palette's nearest colour.
#include "Mrc/src/qd/palette.h"

#include <algorithm>
#include <limits>

namespace mrc {
namespace {

constexpr std::array<uint8_t, 16 * kPaletteEntryBytes> kSixteenColors = {
    0,   0,   0,   128, 0, 0,   0, 128, 0,   128, 128, 0,    // Black, dark red, green, yellow.
    0,   0,   128, 128, 0, 128, 0, 128, 128, 192, 192, 192,  // Dark blue, magenta, cyan; silver.
    128, 128, 128, 255, 0, 0,   0, 255, 0,   255, 255, 0,    // Gray, red, green, yellow.
    0,   0,   255, 255, 0, 255, 0, 255, 255, 255, 255, 255,  // Blue, magenta, cyan, white.
};

// Entries 0 to 215 are the cube and 216 to 247 the grays 0, 8, up to 248. The last eight keep the
// white of the initial fill.
constexpr PaletteBytes kCubeAndGrays = [] {
  constexpr int kLevelStep = 255 / (kCubeLevels - 1);
  PaletteBytes palette{};
  palette.fill(255);
  uint8_t* next = palette.data();
  for (int entry = 0; entry < kFirstGrayEntry; ++entry) {
    // The entry number is read as three digits in base 6. Entry 37 has the levels 1, 0, 1 and so
    // the colour 51, 0, 51.
    const int levels[] = {entry / (kCubeLevels * kCubeLevels), entry / kCubeLevels % kCubeLevels,
                          entry % kCubeLevels};
    for (int level : levels) *next++ = level * kLevelStep;
  }
  for (int gray = 0; gray < 256; gray += kGrayEntryStep) {
    next = std::fill_n(next, kPaletteEntryBytes, gray);
  }
  return palette;
}();

template <size_t kEntries>
constexpr auto kGrayRamp = [] {
  std::array<uint8_t, kEntries * kPaletteEntryBytes> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    const size_t entry = i / kPaletteEntryBytes;
    // With 16 entries the steps are 16 apart and would end at 240, so the last is set to 255. With
    // 256 entries each value equals its index.
    palette[i] = entry == kEntries - 1 ? 255 : entry * 256 / kEntries;
  }
  return palette;
}();

uint8_t nearestEntry(Bytes palette, int red, int green, int blue) {
  const auto square = [](int value) { return value * value; };
  size_t nearest = 0;
  int least = std::numeric_limits<int>::max();
  // An exact match ends the search. The strict comparison below keeps the first of equal entries,
  // so white in the default 8-bit palette is 215, not 248.
  for (size_t at = 0; at < palette.size() && least > 0; at += kPaletteEntryBytes) {
    const int distance = square(palette[at] - red) + square(palette[at + 1] - green) +
                         square(palette[at + 2] - blue);
    if (distance < least) {
      least = distance;
      nearest = at;
    }
  }
  return static_cast<uint8_t>(nearest / kPaletteEntryBytes);
}

}  // namespace

Bytes DefaultPalette(int32_t bits) {
  return bits == 4 ? Bytes(kSixteenColors) : Bytes(kCubeAndGrays);
}

Bytes GrayRampPalette(int32_t bits) {
  return bits == 4 ? Bytes(kGrayRamp<16>) : Bytes(kGrayRamp<kMaxPaletteEntries>);
}

// The type decides how much is compared, so `palette` must hold 48 bytes for a 4-bit type and 768
// otherwise.
bool IsDefaultPalette(PixelType type, const uint8_t* palette) {
  const Bytes standard = DefaultPalette(BitsPerPixelOfType(type));
  return !palette || std::equal(standard.begin(), standard.end(), palette);
}

Bytes paletteOrDefault(PixelType type, const uint8_t* palette) {
  const Bytes standard = DefaultPalette(BitsPerPixelOfType(type));
  return palette ? Bytes(palette, standard.size()) : standard;
}

LookupTable NearestPaletteEntries(Bytes source, Bytes target) {
  LookupTable nearest{};
  // Table entries past the end of `source` stay 0.
  for (size_t at = 0; at < source.size(); at += kPaletteEntryBytes) {
    nearest[at / kPaletteEntryBytes] =
        nearestEntry(target, source[at], source[at + 1], source[at + 2]);
  }
  return nearest;
}

PaletteMatcher::PaletteMatcher(Bytes palette) : palette_(palette) {
  // A zeroed slot would claim that black is entry 0, which need not hold for this palette.
  cache_.fill(nearestEntry(palette, 0, 0, 0));  // Every slot starts with the answer for black.
}

uint8_t PaletteMatcher::indexOf(uint8_t red, uint8_t green, uint8_t blue) {
  constexpr uint32_t kGoldenRatio = 0x9E3779B1;
  const uint32_t color = uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
  // The product wraps at 32 bits, and its top 12 bits pick one of 4096 slots. Colours that share a
  // slot evict each other, which costs time but not correctness.
  uint32_t& slot = cache_[color * kGoldenRatio >> (32 - kCacheBits)];
  if (slot >> 8 != color) [[unlikely]] {
    // The colour's 24 bits and the index fill the slot exactly: 0x102030 with index 7 is stored as
    // 0x10203007.
    slot = color << 8 | nearestEntry(palette_, red, green, blue);
  }
  return static_cast<uint8_t>(slot);
}

void PaletteMatcher::match(const ColorPlanes& colors, const PlaneView& indices) {
  const int32_t perWord = kWordBits / indices.depth;
  for (int32_t y = 0; y < indices.height; ++y) {
    const std::array rows = {colors[0].row(y), colors[1].row(y), colors[2].row(y)};
    uint32_t* out = indices.words(y);
    for (int32_t first = 0; first < indices.width; first += perWord) {
      // A short last word is shifted up so that its pixels start at the highest bits. At 8 bits
      // and a width of 10, it holds 2 pixels and moves by 16.
      const int32_t count = std::min(perWord, indices.width - first);
      uint32_t word = 0;
      for (int32_t x = first; x < first + count; ++x) {
        const ptrdiff_t at = rasterByte(x);
        // The index is not masked, so at a depth of 4 the palette must have no more than 16
        // entries, or an index would spill into the pixel before it.
        word = word << indices.depth | indexOf(rows[0][at], rows[1][at], rows[2][at]);
      }
      *out++ = word << (perWord - count) * indices.depth;
    }
  }
}

}  // namespace mrc
