// Decoding QDCF strips and layers.
#include <algorithm>

#include "imagelib/codecs/wavelet/wavelet_decoder.h"
#include "imagelib/core/drawing.h"
#include "imagelib/ops/morphology.h"
#include "imagelib/ops/predefined_strels.h"
#include "iolayer/src/qdc/decoding.h"

namespace mrc {
namespace {

using enum IoResult;
using enum IoCompressionClass;
using tiff::Band;
using tiff::fromLibrary;
using tiff::Image;
using tiff::Photometric;

constexpr int32_t kSolidAreaStrel = 41;

IoResult decodeRows(Image& image, const IoCodedStrip& strip, const Band& band) {
  switch (strip.compression) {
    case kRaw: return qdcCopyRawRows(strip.data, band, false);
    case kT6: return qdcDecodeStripMMR(image, strip.data, band);
    case kJpeg: return qdcDecodeStripJPEG(image, strip.data, band);
    case kWavelet: return qdcDecodeStripWavelet(image, strip.data, band);
    case kToken:
    case kTokenVariant: return qdcDecodeTokenStrip(image, strip.data, band);
    case kLd: return qdcDecodeStripLD(image, strip.data, band);
    default: return kUnsupported;
  }
}

// As the stream's header states it.
Size waveletSizeOf(Bytes stream) {
  ByteReader header(stream, std::endian::little);
  header.skip(2);  // The version, and an unused byte.
  return {header.u16(), header.u16()};
}

// Clears what a picture at the top left of an 8-bit plane leaves of its rows' words.
void clearAround(Size picture, const PlaneView& plane) {
  for (int32_t y = 0; y < plane.height; ++y) {
    const int32_t covered = y < picture.height ? std::min(picture.width, plane.width) : 0;
    for (int32_t x = covered; x < plane.wordsPerRow() * kWordBytes; ++x) {
      plane.row(y)[rasterByte(x)] = 0;
    }
  }
}

// A halftone's solid areas, which survive an opening, invert what is under them. Its dots are
// added.
IpwResult drawHalftone(IPWState* state, PIXR* pixels, Box area, PIXR* layer) {
  STREL* strel = nullptr;
  OwnedPixr solid(state);
  MRC_TRY(w_loadStrelSet1(state));
  MRC_TRY(w_getStrel(state, kSolidAreaStrel, &strel));
  MRC_TRY(w_open(state, pixels, strel, solid.slot()));
  MRC_TRY(w_rasterop(state, layer, area, kRopXor, solid.get()));
  MRC_TRY(w_logicalOp(state, solid.get(), LogicOp::kSubtract, pixels));
  return w_rasterop(state, layer, area, kRopOr, pixels);
}

IoResult drawImage(IPWState* state, const Image& image, PIXR* pixels, Box area, PIXR* layer) {
  return fromLibrary(image.desc.compression == kLd
                         ? drawHalftone(state, pixels, area, layer)
                         : w_rasterop(state, layer, area, kRopOr, pixels));
}

}  // namespace

IoResult qdcDecodeStripJPEG(Image& image, Bytes strip, const Band& band) {
  return decodeJpeg(image, false, strip, band);
}

IoResult qdcDecodeStripLD(Image& image, Bytes strip, const Band& band) {
  LDDecState& ld = image.work->ld;
  const int32_t width = band.first().width;
  if (ld.width != width) MRC_TRY(fromLibrary(i_initLDDecState(ld, image.file.allocator(), width)));
  RowProgress progress;
  const IpwResult result = i_decompressRowsLD(ld, band.first(), {strip}, progress);
  return tiff::outcomeOf(result, progress);
}

IoResult qdcDecodeStripWavelet(Image& image, Bytes strip, const Band& band) {
  IPWState* state = image.work->state;
  const Size picture = waveletSizeOf(strip);
  OwnedPixr rows(state);
  MRC_TRY(fromLibrary(w_createPixrBandReference(state, &band.raster(), band.rows().first,
                                                band.rows().count, rows.slot())));
  MRC_TRY(fromLibrary(iw_waveReadToPixr(state, qdcWaveRead, &strip, rows.slot())));
  for (const PlaneView& plane : band.planes()) clearAround(picture, plane);
  return kOk;
}

IpwResult qdcWaveRead(void* source, MutableBytes buffer) {
  Bytes& rest = *static_cast<Bytes*>(source);
  for (uint8_t& byte : buffer) {
    byte = rest.empty() ? 0 : rest.front();
    if (!rest.empty()) rest = rest.subspan(1);
  }
  return IpwResult::kOk;
}

IoResult qdcDecompressStrip(Image& image, const IoCodedStrip& strip, const Band& band) {
  MRC_TRY(decodeRows(image, strip, band));
  const bool bitonal = strip.type == IoImageType::kBitonal;
  const Photometric reversed = bitonal ? Photometric::kBlackIsZero : Photometric::kWhiteIsZero;
  return image.tags.interpretation() == reversed ? w_QdcConvertImage(image, band) : kOk;
}

IoResult qdcDecodeStrip(Image& image, tiff::Extent strip, const Band& band) {
  if (strip.size == 0) {
    qdcClearPixrRegion(band);
    return kOk;
  }
  MRC_TRY(image.file.readBlock(strip, image.work->strip));
  return qdcDecompressStrip(image, codedStripOf(image), band);
}

IoResult qdcDecodeStripToPixr(Image& image, IPWState* state, IoRows rows, PIXR* raster,
                              int32_t rasterRow, int32_t* rowsDone) {
  return readRowsToPixr(state, image, qdcDecodeStrip, rows, raster, rasterRow, rowsDone);
}

IoResult qdcReadLayerToPixr(Image& first, const IoImageInfo& layer, PIXR* raster,
                            int32_t* rowsDone) {
  static constexpr IoCompressionClass kOrder[] = {kT6, kRaw, kToken, kTokenVariant, kLd};
  return assembleLayer(first, layer, {qdcDecodeStrip, kOrder, drawImage}, raster, rowsDone);
}

}  // namespace mrc
