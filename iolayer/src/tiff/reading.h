// The read phase of an image, and how its strips and its layer get into a caller's raster.
#pragma once

#include <cstdint>
#include <span>

#include "iolayer/src/tiff/decoders.h"

namespace mrc::tiff {

IoResult startRead(Image& image, IoReadOptions options);
IoResult finishRead(Image& image);

// For a strip that has been read. Many that lie over the same large data answer kCorrupt.
IoResult chargeStrip(Image& image, IoRows rows, Extent strip);

// Reads a strip and writes all rows of `band`. Only a strip without data is ever given a band that
// is not the whole of it.
using StripReader = IoResult (*)(Image& image, Extent strip, const Band& band);

// Which runs of rows a read phase serves.
enum class StripOrder {
  kAny,
  // Those that one strip cache could serve, in which each strip is decoded in turn. It goes back
  // over its rows only for a strip no taller than it has grown (else kInternalError), and a strip
  // of its own height is begun at its first row unless the cache holds the row (else
  // kOutOfSequence).
  kThroughCache,
};

IoResult readRows(Image& image, StripReader read, IoRows rows, PIXR* raster, int32_t rasterRow,
                  int32_t* rowsDone, StripOrder order = StripOrder::kAny);
// Also gives the raster a colour map from `state`, if the image has a palette and it has none.
IoResult readRowsToPixr(IPWState* state, Image& image, StripReader read, IoRows rows, PIXR* raster,
                        int32_t rasterRow, int32_t* rowsDone);
// Copies the cache's rows from image row `row` on, cropped to the band.
void copyCachedRows(const StripCache& cache, int32_t row, const Band& band);

// The strip in the workspace of an image that is being read.
inline IoCodedStrip codedStripOf(const Image& image) {
  return {image.desc.compression, image.desc.type, image.options, image.work->strip.span()};
}

using StripDecoder = IoResult (*)(Image& image, const IoCodedStrip& strip, const Band& band);

// Decodes bytes that the caller brings. The rows are cut to the raster.
IoResult decompress(Image& image, StripDecoder decode, const IoCodedStrip& strip, PIXR* raster,
                    IoRows rows, int32_t* rowsDone);

// How a container makes one raster of a layer's images.
struct AssemblyRules {
  StripReader read;
  // The images are drawn class by class. One of any other class answers kUnsupported.
  std::span<const IoCompressionClass> classOrder;
  // May spoil `pixels`.
  IoResult (*draw)(IPWState* state, const Image& image, PIXR* pixels, Box area, PIXR* layer);
};

// `layer` is the answer of getLayerInfo for the layer that `first` must begin.
IoResult assembleLayer(Image& first, const IoImageInfo& layer, const AssemblyRules& rules,
                       IoReadOptions options, PIXR* raster, int32_t* rowsDone);

}  // namespace mrc::tiff
