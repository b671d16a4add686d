// What a TIFF-FX file holds beside its images: data that JBIG2 strips share, and annotations.
#pragma once

#include <cstdint>

#include "iolayer/src/tfx/model.h"
#include "iolayer/src/tiff/annotations.h"

namespace mrc {

struct SharedEntry {
  tiff::Extent item;
  uint16_t kind = 0;
  uint16_t valueA = 0;
  uint32_t valueB = 0;
};

// Follows the directory's chain by one block.
IoResult tfxLoadSharedDirBlock(TfxDocument& document);
IoResult tfxLookupSharedData(TfxDocument& document, uint32_t number, SharedEntry* entry);

inline constexpr auto& tfxReadAnnotationHeader = tiff::readAnnotationHeader;
inline constexpr auto& tfxLoadAnnotationBlock = tiff::findAnnotation;
inline constexpr auto& tfxReadAnnotationData = tiff::getAnnotationData;

}  // namespace mrc
