// The annotations of a page, which tag 34730 of its primary image leads to.
#pragma once

#include <cstdint>

#include "iolayer/src/tiff/model.h"

namespace mrc::tiff {

struct AnnotationEntry {
  IoAnnotation info;
  uint64_t dataOffset = 0;
};

using AnnotationFinder = IoResult (*)(Page& page, uint32_t number, AnnotationEntry* entry);

// For a tag that names a directory, as it does everywhere but in QDCF version 2.
IoResult readAnnotationHeader(Page& page);
IoResult findAnnotation(Page& page, uint32_t number, AnnotationEntry* entry);

// The kind and the first four values, with which every form of entry begins.
IoAnnotation parseAnnotation(ByteReader& fields);

IoResult getAnnotationInfo(Page& page, uint32_t number, AnnotationFinder find, IoAnnotation* info);
IoResult getAnnotationData(Page& page, uint32_t number, AnnotationFinder find, MutableBytes data);

}  // namespace mrc::tiff
