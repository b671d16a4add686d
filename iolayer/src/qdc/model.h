// The QDCF reader's records, and how they are built from a file.
//
// QDCF is TIFF with a signature after the header, and then a directory of its own that leads to
// tables of pages and of shared data. A page's primary image is always the first of its mask layer.
#pragma once

#include <cstdint>

#include "imagelib/codecs/token/symbol_store.h"
#include "iolayer/src/tiff/annotations.h"
#include "iolayer/src/tiff/layers.h"
#include "iolayer/src/tiff/strips.h"

namespace mrc {

struct QdcDocument : tiff::Document {
  QdcDocument(tiff::Instance& owner, const tiff::File& recognised)
      : Document(owner, recognised), pageTable(file), sharedTable(file) {}

  bool isVersion2() const { return type == IoDocType::kQdcf2; }

  tiff::BlockTable pageTable;
  tiff::BlockTable sharedTable;
  IoBuffer table;
  int32_t property = 0;

  // The token dictionaries that the last strip named, which the next one is likely to name too.
  Owned<TCCompressionInfo> tokens;
  Buffer<uint32_t> dictionaries;
};

inline QdcDocument& qdcDocumentOf(const tiff::Page& page) {
  return static_cast<QdcDocument&>(page.document);
}

// Reports the version bytes whenever they could be read.
IoResult qdcReadSignature(tiff::File& file, IoVersion* version);
IoResult qdcReadDirectory(QdcDocument& document);
IoResult qdcLocatePage(tiff::Document& document, uint32_t index, uint32_t* ifd);
IoResult qdcLocateSharedItem(tiff::Document& document, uint32_t number, tiff::Extent* item);
IoResult qdcReadAnnotationDirectory(tiff::Page& page);
IoResult qdcFindAnnotation(tiff::Page& page, uint32_t number, tiff::AnnotationEntry* entry);

// Reads an image's tags, and with them a primary image's layer counts or a layer image's mask.
IoResult qdcBuildImage(tiff::Image& image);
IoResult qdcListImages(tiff::Page& page);

}  // namespace mrc
