// Decoding an item of the selected page into a QD image.
#include <algorithm>
#include <optional>

#include "Mrc/src/reader/decoder.h"
#include "Mrc/src/reader/host_codec.h"
#include "Mrc/src/reader/jbig2_layer.h"
#include "base/checked.h"
#include "base/scope_guard.h"
#include "imagelib/core/drawing.h"
#include "iolayer/src/reader_layer.h"
#include "iolayer/src/tag_queries.h"

namespace mrc {
namespace {

using enum QK_RESULT;

// The most that a raster's signed 16.16 resolution holds.
constexpr uint32_t kMaxDpi = 32767;

// Where an image's rows come from.
enum class Road { kJbig2, kHostCodec, kWholeLayer, kStrips };

Road roadOf(IoCompressionClass compression, bool composite) {
  if (compression == IoCompressionClass::kJbig2) return Road::kJbig2;
  if (!IsNativeCompression(compression)) return Road::kHostCodec;
  return composite ? Road::kWholeLayer : Road::kStrips;
}

QK_RESULT checkDecodable(const IoImageInfo& info) {
  if (info.type != MapOutputFormat(static_cast<uint32_t>(info.type))) return kNoSupport;
  const auto [lowest, highest] = std::minmax(info.resolution.x, info.resolution.y);
  return lowest >= 1 && highest <= kMaxDpi ? kOk : kInternalError;
}

// 8-bit gray arrives with 0 for white whatever its source, which stored files may rely on. 4-bit
// gray does so only from TIFF-FX strips.
bool arrivesNegative(IoImageType type, Road road, uint32_t documentType) {
  if (type == IoImageType::kGray8) return road != Road::kJbig2;
  return type == IoImageType::kGray4 && road == Road::kStrips && documentType == kDocumentTiffFx;
}

// A JPEG strip's decoder writes every byte of its rows, so that clearing them first would write the
// image twice. A strip without data takes a fill colour instead, which can leave a plane that came
// cleared unwritten, costing no memory; and strips far too short for their rows would have memory
// touched that their data never reaches.
bool writesEveryByte(const IoImageInfo& info, Road road) {
  if (road != Road::kStrips || info.compression != IoCompressionClass::kJpeg) return false;
  if (info.rowsPerStrip <= 0) return false;  // Strips of their own heights are not worth finding.
  uint64_t coded = 0;
  // Each step finds a strip that the file lists, or ends.
  for (int64_t row = 0; row < info.size.height; row += info.rowsPerStrip) {
    uint32_t bytes = 0;
    const IoResult found = IO_GetCompressedStripSize(info.image, static_cast<int32_t>(row), &bytes);
    if (failed(found) || bytes == 0) return false;
    coded += bytes;
  }
  const std::optional<uint64_t> pixelBytes =
      checkedProduct<uint64_t>(rowBytesOf(info.type, info.size.width), info.size.height);
  return pixelBytes && *pixelBytes / kDoubtfulExpansion <= coded;
}

// Plain TIFF gray can be asked for with 0 for black, which saves inverting it twice. Lightness
// cannot: its range is applied between the two inversions.
bool canReadPositive(IoImage* image) {
  std::optional<uint16_t> photometric;
  return !failed(IO_GetPhotometric(image, &photometric)) && photometric &&
         tiff::Photometric{*photometric} <= tiff::Photometric::kBlackIsZero;
}

}  // namespace

// The state of one image's decoding.
struct mrcDecoder::Decoding {
  const IoImageInfo& info;
  bool composite;
  Road road;
  NewPixels pixels = NewPixels::kZero;
  Handle task = kNoHandle;
  PIXR* raster = nullptr;
  bool reading = false;
  bool negative = false;
  int32_t rowPosition = 0;
  std::optional<HostCodec> hostCodec;
};

QK_RESULT mrcDecoder::SetCodecFactory(ICodecFactory* factory) {
  if (!factory) return kBadParam;
  codecFactory_ = factory;
  return kOk;
}

QK_RESULT mrcDecoder::DecodeLayerItem(uint32_t layer, uint32_t item) {
  MRC_TRY(needDocument());
  LayerItemRecord* record = GetRecord(layer, item);
  if (!record) return kInternalError;
  if (record->image) endRender();
  record->ReleaseImage();

  ScopeGuard discard([&] { record->ReleaseImage(); });
  MRC_TRY(DecodeRecord(*record));
  if (LayerItemRecord* mask = GetRecord(layer, item, true)) {
    // A broken mask is left out, but a sound one is not given up when memory or the stream fails.
    const uint64_t streamFailures = IO_CountStreamFailures(*document_);
    if (decodeMask(*mask, *record) == kOutOfMemory) return kOutOfMemory;
    if (IO_CountStreamFailures(*document_) != streamFailures) return kInternalError;
  }
  discard.dismiss();
  return kOk;
}

QK_RESULT mrcDecoder::decodeMask(LayerItemRecord& mask, const LayerItemRecord& record) {
  if (mask.info.size != record.info.size) return kBadParam;
  const ScopeGuard discard([&] { mask.ReleaseImage(); });
  MRC_TRY(DecodeRecord(mask));
  MRC_TRY(QD_AttachMask(qdInstance_, record.image, mask.image));
  mask.image = kNoHandle;
  return kOk;
}

// After a failure the record may hold an unfinished image, which the caller releases.
QK_RESULT mrcDecoder::DecodeRecord(LayerItemRecord& record) {
  const IoImageInfo& info = record.info;
  MRC_TRY(checkDecodable(info));
  const bool composite = IsLayerComposite(record);
  Decoding decoding = {info, composite, roadOf(info.compression, composite)};
  if (writesEveryByte(info, decoding.road)) decoding.pixels = NewPixels::kUnset;
  const Resolution resolution = Resolution::fromDpi(info.resolution.x, info.resolution.y);
  MRC_TRY(
      MapQdResult(QD_CreateImage(qdInstance_, info.size, resolution, PixelTypeOfFormat(info.type),
                                 &record.image, decoding.pixels)));

  const ScopeGuard end([&] { EndDecode(decoding); });
  const RowLayout layout = {.stride = saturate<int32_t>(rowBytesOf(info.type, info.size.width))};
  MRC_TRY(MapQdResult(QD_CreateDecoderTask(qdInstance_, record.image, layout, 0, &decoding.task)));
  MRC_TRY(QD_GetTaskImage(decoding.task, &decoding.raster));
  MRC_TRY(PrepareDecode(decoding));
  MRC_TRY(readRows(decoding));

  if (!hasPalette(info.type)) return kOk;
  return MapQdResult(QD_SetImagePalette(qdInstance_, record.image, info.palette.data()));
}

QK_RESULT mrcDecoder::PrepareDecode(Decoding& decoding) {
  const IoImageInfo& info = decoding.info;
  const bool negative = arrivesNegative(info.type, decoding.road, documentType_);
  const bool turned = negative && decoding.road == Road::kStrips && canReadPositive(info.image);
  decoding.negative = negative && !turned;
  if (!decoding.composite) {
    const IoReadOptions cleared = decoding.pixels == NewPixels::kZero ? kReadIntoZeros : 0;
    const IoReadOptions options = cleared | (turned ? kReadZeroIsBlack : 0);
    MRC_TRY(MapContainerResult(IO_ImageReadStart(info.image, options)));
    decoding.reading = true;
  }
  if (decoding.road != Road::kHostCodec) return kOk;

  // A host's codec takes one image, in strips of one height.
  if (!codecFactory_ || decoding.composite || info.rowsPerStrip == 0) return kNoSupport;
  return decoding.hostCodec.emplace(info, allocator()).start(*codecFactory_, documentType_);
}

QK_RESULT mrcDecoder::readRows(Decoding& decoding) {
  if (decoding.road == Road::kJbig2) {
    return DecodeJbig2Record(*this, document_, decoding.info, decoding.raster);
  }
  while (decoding.rowPosition < decoding.info.size.height) MRC_TRY(DecodeBand(decoding));
  if (!decoding.negative) return kOk;
  const IpwResult inverted = w_createInvertedPixr(state(), decoding.raster, &decoding.raster);
  return failed(inverted) ? kInternalError : kOk;
}

QK_RESULT mrcDecoder::DecodeBand(Decoding& decoding) {
  const IoImageInfo& info = decoding.info;
  IoRows rows = {decoding.rowPosition, info.size.height - decoding.rowPosition};
  if (info.rowsPerStrip > 0) rows.count = std::min(rows.count, info.rowsPerStrip);

  int32_t rowsDone = 0;
  if (decoding.hostCodec) {
    MRC_TRY(decoding.hostCodec->decodeStrip(rows, decoding.raster));
    rowsDone = rows.count;
  } else if (decoding.road == Road::kWholeLayer) {
    MRC_TRY(MapContainerResult(
        IO_ImageReadLayer(info.image, kReadIntoZeros, decoding.raster, &rowsDone)));
  } else {
    MRC_TRY(MapContainerResult(
        IO_ImageReadStrip(info.image, rows, decoding.raster, rows.first, &rowsDone)));
  }
  decoding.rowPosition += rowsDone;
  return rowsDone > 0 ? kOk : kBadFileFormat;
}

// The image is complete or has failed by now, and no answer here could change that.
void mrcDecoder::EndDecode(Decoding& decoding) {
  if (decoding.task) static_cast<void>(QD_DestroyTask(decoding.task));
  if (decoding.reading) static_cast<void>(IO_ImageReadFinish(decoding.info.image));
  decoding.hostCodec.reset();
}

}  // namespace mrc
