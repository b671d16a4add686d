// Describing an image.
#include "iolayer/src/tiff/description.h"

#include <algorithm>
#include <utility>

namespace mrc::tiff {
namespace {

using enum IoResult;
using enum IoImageType;

// Derives an image's type, geometry, strips and palette from its tags. One table ties types to
// sample counts and depths and is searched in both directions. The steps of describe() build on
// each other: ranges are checked before values are narrowed to 32 bits, the resolution is set
// before the position, and the type before the ColorMap. The palette is later read from the
// ColorMap as that last step left it.
struct TypeLayout {
  IoImageType type;
  int32_t samples;
  int32_t depth;
};

constexpr TypeLayout kTypeLayouts[] = {
    {kBitonal, 1, 1},      {kGray4, 1, 4},        {kGray8, 1, 8},  {kPalette4, 1, 4},
    {kPalette8, 1, 8},     {kColor4, 3, 4},       {kColor8, 3, 8}, {kFourSamples1, 4, 1},
    {kFourSamples4, 4, 4}, {kFourSamples8, 4, 8},
};

IoImageType typeOf(const TagSet& tags) {
  const int32_t samples = tags.samplesPerPixel.value_or(1);
  const int32_t depth = tags.bitsPerSample.empty() ? 1 : tags.bitsPerSample[0];
  // One 8-bit sample is kPalette8 with a ColorMap and kGray8 without. A 1-bit image stays kBitonal
  // even if it has a ColorMap.
  const bool mapped = samples == 1 && depth > 1 && !tags.colorMap.empty();
  for (const TypeLayout& layout : kTypeLayouts) {
    if (layout.samples == samples && layout.depth == depth && hasPalette(layout.type) == mapped) {
      return layout.type;
    }
  }
  return kNone;
}

size_t paletteSizeOf(IoImageType type) { return hasPalette(type) ? size_t{1} << depthOf(type) : 0; }

// Leaves the palette's 8-bit values in the ColorMap: all red, then all green, then all blue.
IoResult narrowColorMap(Image& image, ColorMapRange range) {
  // 768 values for kPalette8, 48 for kPalette4, and 0 for types without a palette, which therefore
  // pass unchanged.
  const size_t count = kColorChannels * paletteSizeOf(image.desc.type);
  if (image.tags.colorMap.size() < count) return kCorrupt;
  const std::span<uint16_t> values = image.tags.colorMap.span().first(count);
  // Narrows in place, 0xFF00 to 0xFF. It must run once per image: with k16Bits a second run would
  // shift the narrowed values to 0.
  if (!holdsBytes(values, range)) std::ranges::for_each(values, [](uint16_t& v) { v >>= 8; });
  return kOk;
}

// Positions are taken as inches whatever the ResolutionUnit, and kept in the primary's pixels.
IoResult describePosition(Image& image) {
  // For the primary image itself this is the resolution that describe() has just set.
  const IoDpi pageDpi = image.page.primary.desc.resolution;
  const double x = pageDpi.x * realValue(image.tags.xPosition) + 0.5;
  const double y = pageDpi.y * realValue(image.tags.yPosition) + 0.5;
  // Tested before the casts, because converting a double that is out of range to int32_t is
  // undefined.
  if (std::max(x, y) > INT32_MAX) return kCorrupt;
  image.desc.position = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return kOk;
}

uint32_t rowsPerBlock(const TagSet& tags, TileRows tileRows) {
  const uint32_t rows = tags.rowsPerStrip.value_or(0);
  if (tileRows == TileRows::kTileLength) return tags.isTiled() ? tags.tileLength : rows;
  return rows == 0 && tags.tiles.count != 0 ? tags.tileLength : rows;
}

// A tile is taken as a strip.
IoResult describeStrips(Image& image, TileRows tileRows) {
  const TagSet& tags = image.tags;
  const std::span<const uint32_t> rowCounts = tags.stripRowCounts.span();
  uint32_t rows = rowsPerBlock(tags, tileRows);
  // Without a row count the image is one strip, unless the strips' own row counts say otherwise.
  if (rows == 0 && (rowCounts.empty() || rowCounts[0] == tags.length)) rows = tags.length;
  // A RowsPerStrip beyond the image is cut to its length. A 0 left here for an image that has rows
  // means that the strips differ in height, and stripStarts tells where each begins.
  image.desc.rowsPerStrip = static_cast<int32_t>(std::min(rows, tags.length));
  if (rows != 0) return kOk;

  MRC_TRY(allocated(image.stripStarts.allocate(image.file.allocator(), rowCounts.size())));
  uint64_t start = 0;
  for (size_t i = 0; i < rowCounts.size(); start += rowCounts[i++]) {
    // Row counts of 10, 20 and 5 give starts of 0, 10 and 30. The sum has 64 bits and is
    // saturated, so large counts cannot wrap round to a small start.
    image.stripStarts[i] = saturate<int32_t>(start);
  }
  return kOk;
}

}  // namespace

int32_t depthOf(IoImageType type) {
  const auto* layout = std::ranges::find(kTypeLayouts, type, &TypeLayout::type);
  return layout == std::end(kTypeLayouts) ? 0 : layout->depth;
}

int32_t channelsOf(IoImageType type) {
  // The four-sample types answer 1 as well, so this is no substitute for the number of samples.
  return type == kColor4 || type == kColor8 ? kColorChannels : 1;
}

uint64_t roundedValue(Rational rational) {
  const auto [numerator, denominator] = rational;
  // 7/2 gives (7 + 1) / 2 = 4. The sum is made in 64 bits, as it can exceed 32.
  return denominator == 0 ? 0 : (uint64_t{numerator} + denominator / 2) / denominator;
}

double realValue(Rational rational) {
  const auto [numerator, denominator] = rational;
  return denominator == 0 ? 0 : static_cast<double>(numerator) / denominator;
}

bool holdsBytes(std::span<const uint16_t> values, ColorMapRange range) {
  return range == ColorMapRange::k8Or16Bits &&
         std::ranges::all_of(values, [](uint16_t v) { return v <= UINT8_MAX; });
}

IoResult describe(Image& image, uint64_t xDpi, uint64_t yDpi, ColorMapRange range,
                  TileRows tileRows) {
  const TagSet& tags = image.tags;
  if (std::max<uint64_t>({xDpi, yDpi, tags.width, tags.length}) > INT32_MAX) return kCorrupt;

  ImageDesc& desc = image.desc;
  desc.resolution = {static_cast<uint32_t>(xDpi), static_cast<uint32_t>(yDpi)};
  desc.size = {static_cast<int32_t>(tags.width), static_cast<int32_t>(tags.length)};
  desc.storedWidth = desc.size.width;
  desc.type = typeOf(tags);
  MRC_TRY(describePosition(image));
  MRC_TRY(describeStrips(image, tileRows));
  return narrowColorMap(image, range);
}

void defaultResolution(ImageDesc& desc, IoDpi fallback) {
  if (desc.resolution.x == 0) desc.resolution.x = fallback.x;
  if (desc.resolution.y == 0) desc.resolution.y = fallback.y;
}

IoPalette paletteOf(const Image& image) {
  IoPalette palette = {};
  const size_t entries = paletteSizeOf(image.desc.type);
  for (size_t i = 0; i < entries * kColorChannels; ++i) {
    // Turns the separate colour runs into R, G, B for each entry: with 256 entries, i = 5 takes
    // value 2 * 256 + 1 = 513, the blue of entry 1.
    palette[i] = image.tags.colorMap[i % kColorChannels * entries + i / kColorChannels];
  }
  return palette;
}

IoImageInfo infoOf(Image& image) {
  const ImageDesc& desc = image.desc;
  // The last field points to the image itself, so it is valid only as long as the image is.
  return {desc.position,    desc.resolution, desc.size,        desc.storedWidth, desc.rowsPerStrip,
          desc.compression, desc.type,       paletteOf(image), desc.maskCount,   &image};
}

}  // namespace mrc::tiff
