// Turning the strips of a QDCF image into raster rows.
#pragma once

#include <cstdint>

#include "iolayer/src/qdc/model.h"
#include "iolayer/src/tiff/reading.h"

namespace mrc {

inline constexpr auto& qdcGetIPWState = tiff::getIpwState;
inline constexpr auto& qdcClearPixrRegion = tiff::clearRows;
inline constexpr auto& qdcCopyRawRows = tiff::copyRawRows;
inline constexpr auto& qdcDecodeStripMMR = tiff::decodeT6;
inline constexpr auto& qdcJpegRead = tiff::readJpegBytes;
IoResult qdcDecodeStripJPEG(tiff::Image& image, Bytes strip, const tiff::Band& band);
IoResult qdcDecodeStripLD(tiff::Image& image, Bytes strip, const tiff::Band& band);
IoResult qdcDecodeStripWavelet(tiff::Image& image, Bytes strip, const tiff::Band& band);
// `source` is the Bytes still to be read. Zeros follow them.
IpwResult qdcWaveRead(void* source, MutableBytes buffer);

// A token strip is a flag byte, the payload's length, the numbers of its dictionaries after their
// count, and the payload.
IoResult qdcTokParseStripRefs(const tiff::Image& image, Bytes strip, IoStripRefs* refs);
IoResult qdcTokLoadDictionary(IPWState* state, QdcDocument& document, uint32_t number,
                              TCCompressionInfo& store);
IoResult qdcDecodeTokenStrip(tiff::Image& image, Bytes strip, const tiff::Band& band);

IoResult qdcDecompressStrip(tiff::Image& image, const IoCodedStrip& strip, const tiff::Band& band);
IoResult qdcDecodeStrip(tiff::Image& image, tiff::Extent strip, const tiff::Band& band);
IoResult qdcDecodeStripToPixr(tiff::Image& image, IPWState* state, IoRows rows, PIXR* raster,
                              int32_t rasterRow, int32_t* rowsDone);
IoResult qdcReadLayerToPixr(tiff::Image& first, const IoImageInfo& layer, IoReadOptions options,
                            PIXR* raster, int32_t* rowsDone);

}  // namespace mrc
