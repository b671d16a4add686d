// Where an image's strips lie, and the shared data that they may name.
#pragma once

#include <cstdint>

#include "iolayer/src/tiff/model.h"

namespace mrc::tiff {

// A row beyond the image is taken as its last. The strip's rows are cut to the image.
IoResult stripOfRow(const Image& image, int32_t row, IoStrip* strip);
IoResult locateStrip(const Image& image, uint32_t index, Extent* extent);
// Both answer kInvalidParameter unless a strip begins at `row`.
IoResult locateStripAt(const Image& image, int32_t row, Extent* extent);
IoResult getCompressedStripSize(const Image& image, int32_t row, uint32_t* byteCount);

// A prefix without numbers: a flag byte, the payload's length and the count of the numbers.
inline constexpr size_t kBarePrefixBytes = 7;

// Takes a prefix's count and numbers. kCorrupt when the strip ends before they do.
IoResult readSharedNumbers(const File& file, ByteReader& prefix, Buffer<uint32_t>* numbers);
// Which of an item's faults is answered when its flag is not 0 and its length passes its end.
enum class FirstCheck { kLength, kFlag };

// An item is a flag byte, the length of its data, and at least that many bytes.
IoResult readSharedItem(const File& file, Extent item, FirstCheck first, IoSharedData* shared);

// How a container's strips lead to shared data.
struct SharingRules {
  IoResult (*parsePrefix)(const Image& image, Bytes strip, IoStripRefs* refs);
  IoResult (*locateItem)(Document& document, uint32_t number, Extent* item);
};

// `sharing` is null for an image whose strips have no prefix.
IoResult getImageStats(Image& image, const SharingRules* sharing, IoImageStats* stats);

}  // namespace mrc::tiff
