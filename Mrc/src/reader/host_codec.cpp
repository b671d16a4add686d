// The calls to the host's codec factory, codec and strip decoder.
#include "Mrc/src/reader/host_codec.h"

#include <optional>

#include "Mrc/src/reader/formats.h"
#include "Mrc/src/support/api_context.h"
#include "iolayer/src/reader_layer.h"

namespace mrc {
namespace {

using enum QK_RESULT;

// Fixed between the reader and the host's codecs.
constexpr uint32_t kCreateArgument = 1;
constexpr uint32_t kInitArgument = 2;

// Whatever is no error counts as success.
QK_RESULT hostResult(QK_RESULT code) { return isErrorCode(code) ? code : kOk; }

}  // namespace

HostCodec::~HostCodec() {
  if (codec_) {
    codec_->CodecEnd();
    codec_->Release();
  }
  if (decoder_) decoder_->Release();
}

QK_RESULT HostCodec::start(ICodecFactory& factory, uint32_t documentType) {
  // The codec sees the rows as they are stored, also where the page cuts them.
  const int64_t rowBytes = rowBytesOf(image_.type, image_.storedWidth);
  if (!std::in_range<int32_t>(rowBytes)) return kOutOfMemory;
  rowBytes_ = rowBytes;

  uint32_t codecId = 0;
  MRC_TRY(findCodec(factory, documentType, &codecId));
  MRC_TRY(createCodec(factory, codecId));
  CodecInitParams params;
  MRC_TRY(hostResult(codec_->CodecInit(image_.storedWidth, image_.size.height, rowBytes_, codecId,
                                       &params, kInitArgument)));
  if (!decoder_) return kNoSupport;
  // Zeroed, in case the codec writes less than it reports.
  return rows_.allocateZeroed(allocator_, rowBytes * image_.rowsPerStrip) ? kOk : kOutOfMemory;
}

QK_RESULT HostCodec::findCodec(ICodecFactory& factory, uint32_t documentType,
                               uint32_t* codecId) const {
  std::optional<uint16_t> compression;
  if (failed(IO_GetCompressionTag(image_.image, &compression))) return kNoSupport;
  if (!compression) return kBadFileFormat;
  MRC_TRY(hostResult(factory.FindCodec(documentType, *compression, codecId)));
  return *codecId != 0 ? kOk : kNoSupport;
}

QK_RESULT HostCodec::createCodec(ICodecFactory& factory, uint32_t codecId) {
  ICodecObject* codec = nullptr;
  MRC_TRY(hostResult(factory.CreateCodec(codecId, kCreateArgument, &codec)));
  if (!codec) return kNoSupport;

  IStripDecoder* decoder = nullptr;
  const QK_RESULT result = codec->QueryInterface(IStripDecoder::kInterfaceId, &decoder);
  if (isErrorCode(result)) {
    codec->Release();
    return result;
  }
  codec_ = codec;
  decoder_ = decoder;
  return kOk;
}

QK_RESULT HostCodec::decodeStrip(IoRows rows, PIXR* raster) {
  const IoResult read = IO_CompressedReadStrip(image_.image, rows, &strip_);
  // A strip that the file claims and does not hold is damage, as on the other roads.
  if (read == IoResult::kCorrupt) return kBadFileFormat;
  if (failed(read)) return kInternalError;
  const bool last = rows.first + rows.count == image_.size.height;
  uint32_t rowsDone = 0;
  MRC_TRY(hostResult(decoder_->DecodeRows(rows_.data(), 0, rows.count, &rowsDone, strip_.data(),
                                          strip_.size(), last ? 1 : 0)));
  if (std::cmp_less(rowsDone, rows.count)) return kBadFileFormat;
  const QK_RESULT put = ApiContext::PutImageRows({rows_.data(), rowBytes_, rows.count}, rows.first,
                                                 raster, kPutByteStream);
  return failed(put) ? kInternalError : kOk;
}

}  // namespace mrc
