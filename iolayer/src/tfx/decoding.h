// Turning the strips of a TIFF-FX image into raster rows.
#pragma once

#include <cstdint>

#include "imagelib/core/drawing.h"
#include "iolayer/src/tfx/model.h"
#include "iolayer/src/tiff/reading.h"

namespace mrc {

using TfxStripCache = tiff::StripCache;

inline constexpr auto& tfxClearRows = tiff::clearRows;
inline constexpr auto& tfxCopyRawStrip = tiff::copyRawRows;
inline constexpr auto& tfxDecodeMMRStrip = tiff::decodeT6;
IoResult tfxDecodeMHStrip(TfxImage& image, Bytes strip, const tiff::Band& band);
IoResult tfxDecodeT4Strip(TfxImage& image, Bytes strip, const tiff::Band& band);
IoResult tfxDecodeJpegStrip(TfxImage& image, Bytes strip, const tiff::Band& band);
// Decodes, and brings polarity and colour to what the strip's options ask for.
IoResult tfxDecompressStrip(TfxImage& image, const IoCodedStrip& strip, const tiff::Band& band);

inline constexpr auto& tfxJpegReadProc = tiff::readJpegBytes;
// The size of a JPEG strip's image; empty if it cannot be decoded.
Size tfxJpegProbe(IPWState* state, Bytes strip);

// Whether each sample lies in strips of its own. Such colour is read on no road: its first strips
// hold one plane alone.
bool tfxHasSeparatePlanes(const TfxTagSet& tags);

// The R, G, B of a strip without data.
IoResult tfxGetFillColor(const TfxImage& image, FillValues* color);

inline constexpr auto& tfxCopyCachedRowsToPixr = tiff::copyCachedRows;
IoResult tfxReadStrip(TfxImage& image, tiff::Extent strip, const tiff::Band& band);
IoResult tfxReadRowsToPixr(TfxImage& image, IPWState* state, IoRows rows, PIXR* raster,
                           int32_t rasterRow, int32_t* rowsDone);
IoResult tfxReadLayerToPixr(TfxImage& first, const IoImageInfo& layer, IoReadOptions options,
                            PIXR* raster, int32_t* rowsDone);

}  // namespace mrc
