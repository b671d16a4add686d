// The tags that the readers keep, and the rules by which an entry's values get there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "iolayer/src/tiff/ifd.h"

namespace mrc::tiff {

using Rational = std::array<uint32_t, 2>;  // Numerator, denominator.

inline constexpr uint32_t kDefaultDpi = 300;

enum class Photometric : uint16_t {
  kWhiteIsZero = 0,
  kBlackIsZero = 1,
  kRgb = 2,
  kPalette = 3,
  kTransparencyMask = 4,
  kSeparated = 5,
  kYCbCr = 6,
  kCieLab = 8,
  kIccLab = 9,
  kItuLab = 10,
};

// Where the strips, or the tiles, of an image lie.
struct PieceTable {
  bool isComplete() const { return !offsets.empty() && !byteCounts.empty(); }

  Buffer<uint32_t> offsets;
  Buffer<uint32_t> byteCounts;
  uint32_t count = 0;  // Which the arrays' own lengths need not match.
};

// An absent array is empty. QDCF reads only some of these.
struct TagSet {
  Photometric interpretation() const { return Photometric{photometric.value_or(0)}; }
  // Strips win where both are given.
  bool isTiled() const { return tiles.isComplete() && !strips.isComplete(); }

  uint32_t subfileType = 0;
  uint32_t width = 0;
  uint32_t length = 0;
  Buffer<uint16_t> bitsPerSample;
  std::optional<uint16_t> samplesPerPixel;
  std::optional<uint16_t> planarConfiguration;
  std::optional<uint16_t> photometric;
  Buffer<uint16_t> colorMap;
  Buffer<int32_t> decode;  // Signed rationals.
  Buffer<uint16_t> defaultImageColor;
  Buffer<uint32_t> fillColor;

  Rational xResolution = {kDefaultDpi, 1};
  Rational yResolution = {kDefaultDpi, 1};
  Rational xPosition = {};
  Rational yPosition = {};
  std::optional<uint16_t> resolutionUnit;

  std::optional<uint16_t> compression;
  std::optional<uint16_t> fillOrder;
  std::optional<uint32_t> t4Options;
  std::optional<uint32_t> t6Options;
  std::optional<uint32_t> jbig2Options;
  IoBuffer jpegTables;  // Between their SOI and EOI markers.

  std::optional<uint32_t> rowsPerStrip;
  Buffer<uint32_t> stripRowCounts;
  PieceTable strips;
  PieceTable tiles;
  uint32_t tileWidth = 0;
  uint32_t tileLength = 0;

  Buffer<uint32_t> subIfds;
  std::array<uint32_t, 2> imageLayer = {};  // The layer, and the place in it; both from 1.
  Buffer<uint32_t> layerCounts;
  uint32_t maskIfd = 0;
  Buffer<uint32_t> annotations;
  std::optional<uint32_t> sharedDirectory;
  std::optional<uint32_t> documentProperty;
  std::optional<uint32_t> faxProfile;
  std::optional<uint16_t> orientation;
  std::optional<std::array<uint16_t, 2>> yCbCrSubSampling;
  Buffer<uint32_t> yCbCrCoefficients;    // Rationals.
  Buffer<uint32_t> referenceBlackWhite;  // Rationals.

  // Only ever reported.
  std::optional<uint16_t> threshholding;
  std::optional<uint16_t> predictor;
  std::optional<uint16_t> yCbCrPositioning;
  Buffer<char> description;
  Buffer<char> software;
  Buffer<char> artist;
  Buffer<char> privateText;
};

// A later entry of a tag replaces an earlier one. An entry without values changes nothing.
template <std::integral T>
IoResult readInto(const TagValue& value, T& field) {
  return value.read(std::span<T>(&field, 1));
}
template <typename T, size_t N>
IoResult readInto(const TagValue& value, std::array<T, N>& field) {
  return value.read(std::span<T>(field));
}
template <typename T>
IoResult readInto(const TagValue& value, std::optional<T>& field) {
  return value.entry.count == 0 ? IoResult::kOk : readInto(value, field.emplace());
}
template <typename T>
IoResult readInto(const TagValue& value, Buffer<T>& field) {
  return value.readAll(field);
}

struct TagRule {
  uint16_t tag;
  IoResult (*store)(const TagValue& value, TagSet& tags);
};

template <auto field>
IoResult keep(const TagValue& value, TagSet& tags) {
  return readInto(value, tags.*field);
}

// A ColorMap's values have 16 bits. When there are none, TIFF-FX does not look at their type.
enum class ColorMapType { kCheckedWithValues, kCheckedAlways };

template <ColorMapType check>
IoResult keepColorMap(const TagValue& value, TagSet& tags) {
  const bool checked = check == ColorMapType::kCheckedAlways || value.entry.count != 0;
  if (checked && value.entry.unitBytes() != sizeof(uint16_t)) return IoResult::kCorrupt;
  return value.readAll(tags.colorMap);
}

// For a tag that means nothing here, but must be as readable as a `Field`.
template <typename Field>
IoResult check(const TagValue& value, TagSet& /*tags*/) {
  Field field = {};
  return readInto(value, field);
}

// Applies the entry's rule: one of `ownRules`, else one that both containers have, else none.
IoResult storeTag(const TagValue& value, std::span<const TagRule> ownRules, TagSet& tags);

}  // namespace mrc::tiff
