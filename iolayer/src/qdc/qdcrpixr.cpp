// Decoding QDCF strips and layers.
#include "imagelib/codecs/wavelet/wavelet_decoder.h"
#include "imagelib/core/drawing.h"
#include "imagelib/ops/morphology.h"
#include "imagelib/ops/predefined_strels.h"
#include "iolayer/src/left_out.h"
#include "iolayer/src/qdc/decoding.h"

namespace mrc {
namespace {

using enum IoResult;
using enum IoCompressionClass;
using tiff::Band;
using tiff::fromLibrary;
using tiff::Image;
using tiff::Photometric;

// Turns QDCF strips into pixel rows and merges the images of a layer into one raster.
// qdcDecodeStrip fetches a strip's bytes and passes them to qdcDecompressStrip, which picks a
// codec by compression class and then puts the polarity right. The row and layer readers hand
// qdcDecodeStrip as a callback to the shared readRowsToPixr and assembleLayer, and the latter also
// gets drawImage. The state, the strip buffer and the LD decoder live in image.work and are reused
// between strips.
constexpr int32_t kSolidAreaStrel = 41;

// The class comes from the strip and not from image.desc. One without a case gives kUnsupported
// before any row is written.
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

// A halftone's solid areas, which survive an opening, invert what is under them. Its dots are
// added.
IpwResult drawHalftone(IPWState* state, PIXR* pixels, Box area, PIXR* layer) {
  STREL* strel = nullptr;
  OwnedPixr solid(state);
  MRC_TRY(w_loadStrelSet1(state));
  MRC_TRY(w_getStrel(state, kSolidAreaStrel, &strel));
  MRC_TRY(w_open(state, pixels, strel, solid.slot()));
  MRC_TRY(w_rasterop(state, layer, area, kRopXor, solid.get()));
  // The inversion above must come first and this subtraction before the last step. Where the layer
  // and a solid area are both 1, the XOR gives 0; were the solid area still in `pixels`, the OR
  // would set it back to 1.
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
  return decodeJpeg(image, JpegComponents::kGuessed, strip, band);
}

IoResult qdcDecodeStripLD(Image& image, Bytes strip, const Band& band) {
  LDDecState& ld = image.work->ld;
  const int32_t width = band.first().width;
  // The decoder state outlives the strip and is set up again only when the row width changes.
  if (ld.width != width) MRC_TRY(fromLibrary(i_initLDDecState(ld, image.file.allocator(), width)));
  RowProgress progress;
  const IpwResult result = i_decompressRowsLD(ld, band.first(), {strip}, progress);
  return tiff::outcomeOf(result, progress);
}

IoResult qdcDecodeStripWavelet(Image& image, Bytes strip, const Band& band) {
  IPWState* state = image.work->state;
  // Tested up front because qdcWaveRead never reports the end of the data.
  if (iw_waveIsFarTooShort(strip)) return kCorrupt;
  OwnedPixr rows(state);
  MRC_TRY(fromLibrary(w_createPixrBandReference(state, &band.raster(), band.rows().first,
                                                band.rows().count, rows.slot())));
  qdcClearPixrRegion(band);  // The stream's bands need not cover it.
  return fromLibrary(iw_waveReadToPixr(state, qdcWaveRead, &strip, rows.slot()));
}

// `source` is the caller's Bytes view, shortened as it is read, so each call goes on where the
// last one stopped. Past the end it supplies zeros: with two bytes left, a buffer of four gets
// those two, then 0 and 0.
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
  // Bitonal strips are converted when the tags say kBlackIsZero, all others when they say
  // kWhiteIsZero.
  const Photometric reversed = bitonal ? Photometric::kBlackIsZero : Photometric::kWhiteIsZero;
  return image.tags.interpretation() == reversed ? w_QdcConvertImage(image, band) : kOk;
}

IoResult qdcDecodeStrip(Image& image, tiff::Extent strip, const Band& band) {
  // An empty strip is valid and stands for cleared rows, which skip the polarity step.
  if (strip.size == 0) {
    qdcClearPixrRegion(band);
    return kOk;
  }
  // The read comes first because codedStripOf is given only the image, whose work area holds the
  // bytes.
  MRC_TRY(image.file.readImageData(strip, image.work->strip));
  return qdcDecompressStrip(image, codedStripOf(image), band);
}

IoResult qdcDecodeStripToPixr(Image& image, IPWState* state, IoRows rows, PIXR* raster,
                              int32_t rasterRow, int32_t* rowsDone) {
  return readRowsToPixr(state, image, qdcDecodeStrip, rows, raster, rasterRow, rowsDone);
}

IoResult qdcReadLayerToPixr(Image& first, const IoImageInfo& layer, IoReadOptions options,
                            PIXR* raster, int32_t* rowsDone) {
  static constexpr IoCompressionClass kOrder[] = {kT6, kRaw, kToken, kTokenVariant, kLd};
  return assembleLayer(first, layer, {qdcDecodeStrip, kOrder, drawImage}, options, raster,
                       rowsDone);
}

}  // namespace mrc
