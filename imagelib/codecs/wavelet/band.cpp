// Reading and checking a band's header.
#include "imagelib/codecs/wavelet/band.h"

namespace mrc::wavelet {
namespace {

using enum IpwResult;
using Header = std::span<const uint8_t, kBandHeaderBytes>;

// A run of 16-bit numbers is stored as all its low bytes and then all its high bytes.
struct SplitRun {
  int16_t at(Header header, size_t index) const {
    // With kWidths, entry 0 has its low byte at 8 and its high byte at 8 + 15 = 23, so 0x40 and
    // 0x01 there make 320. The cast gives the number its sign: two bytes of 0xFF are -1.
    return static_cast<int16_t>(header[start + index] | header[start + count + index] << 8);
  }

  size_t start;
  size_t count;
};

constexpr size_t kLevelCounts = 2;
constexpr size_t kFinestLevels = 5;
// Each run takes two bytes per entry and ends where the next begins: 8 + 30 = 38, 38 + 30 = 68, 68
// + 6 = 74, and 74 + 6 = 80 is the header's end.
constexpr SplitRun kWidths = {8, (kMaxComponents * kMaxLevels)};
constexpr SplitRun kHeights = {38, (kMaxComponents * kMaxLevels)};
constexpr SplitRun kDcOffsets = {68, kMaxComponents};
constexpr SplitRun kFirstSteps = {74, kMaxComponents};

IpwResult parseComponent(Header header, int32_t index, Component& component) {
  const auto statedSize = [&](int32_t level) -> Size {
    const size_t entry = index * kMaxLevels + level;
    return {kWidths.at(header, entry), kHeights.at(header, entry)};
  };
  component = {statedSize(0), static_cast<int8_t>(header[kLevelCounts + index]),
               static_cast<int8_t>(header[kFinestLevels + index]), kDcOffsets.at(header, index),
               kFirstSteps.at(header, index)};
  if (component.levels < 1 || component.levels > kMaxLevels || component.finestLevel < 0 ||
      boxOf(component.size).empty()) {
    return kDecodeError;
  }
  for (int32_t level = 1; level < component.levels; ++level) {
    // The stated sizes must equal the computed ones: 100 x 75 has to be followed by 50 x 38 and 25
    // x 19. Entries from `levels` on are not looked at.
    if (statedSize(level) != component.sizeAt(level)) return kDecodeError;
  }
  return kOk;
}

bool isChromaOf(Size luma, Size chroma) {
  // For luma of 101 x 51, chroma must be 51 wide and 25 to 51 high.
  return chroma.width == lowHalf(luma.width) && chroma.height >= luma.height / 2 &&
         chroma.height <= luma.height;
}

}  // namespace

IpwResult parseBandHeader(Header header, Band* band) {
  band->componentCount = header[0];
  if (band->componentCount != 1 && band->componentCount != kMaxComponents) return kDecodeError;
  for (int32_t index = 0; index < band->componentCount; ++index) {
    Component& component = band->components[index];
    MRC_TRY(parseComponent(header, index, component));
    // band->size() is the size of component 0, which the first round has filled in.
    if (index > 0 && !isChromaOf(band->size(), component.size)) return kDecodeError;
  }
  return kOk;
}

}  // namespace mrc::wavelet
