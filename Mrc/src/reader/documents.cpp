// The reader core's life, and opening and closing its document.
#include "Mrc/src/reader/decoder.h"
#include "Mrc/src/support/api_logger.h"
#include "iolayer/src/reader_layer.h"

namespace mrc {
namespace {

using enum QK_RESULT;

constexpr char kIniSection[] = "mrcDecoder";

IMrcStream& streamOf(void* client) { return *static_cast<IMrcStream*>(client); }

uint32_t StreamRead(void* client, void* buffer, uint32_t count) {
  return streamOf(client).Read(buffer, count);
}
uint32_t StreamCallSlot1(void* client, void* buffer, uint32_t count) {
  return streamOf(client).Slot1(buffer, count);
}
uint32_t StreamSeek(void* client, uint32_t position) { return streamOf(client).Seek(position); }
uint32_t StreamCallSlot3(void* client) { return streamOf(client).Slot3(); }
uint32_t StreamCallSlot4(void* client) { return streamOf(client).Slot4(); }

}  // namespace

mrcDecoder::~mrcDecoder() {
  CloseDocument();
  // Nobody is left to hear of a failure.
  if (ioInstance_) static_cast<void>(IO_EndInstance(ioInstance_));
  if (qdInstance_) static_cast<void>(QD_DestroyInstance(qdInstance_));
}

bool mrcDecoder::Init() {
  if (!ApiContext::Init()) return false;
  if (!ioInstance_ && failed(IO_InitInstance(&ioInstance_))) return false;
  if (!qdInstance_ && failed(QD_CreateInstance(this, nullptr, &qdInstance_))) return false;
  apiLogger().Initialize(kIniSection);
  messageChannel().connect(&apiLogger());
  return true;
}

void mrcDecoder::OnMessage(const char* text) { ApiLog_Write(text, kErrorLevel); }

QK_RESULT mrcDecoder::Open(IMrcStream* stream, uint16_t* pageCount) {
  CloseDocument();
  documentType_ = kDocumentUnknown;
  if (!stream || !pageCount || !qdInstance_) return kInternalError;

  const IoStream source = {stream,          StreamRead,      StreamSeek,
                           StreamCallSlot1, StreamCallSlot3, StreamCallSlot4};
  // The type is that of the recognition that the document is opened by, so that the two agree.
  IoFormat format;
  const IoResult opened = IO_OpenDocumentRead(ioInstance_, source, &format, &document_);
  documentType_ = MapDocumentType(format.type);

  IoDocInfo info;
  if (failed(opened) || failed(IO_GetDocInfo(document_, &info))) {
    CloseDocument();  // The host is free to drop a stream that did not open.
    return kInternalError;
  }
  *pageCount = info.pageCount;
  return kOk;
}

QK_RESULT mrcDecoder::GetDocumentType(uint32_t* type) const {
  if (!type) return kBadParam;
  *type = documentType_;
  return kOk;
}

void mrcDecoder::CloseDocument() {
  forgetPage();
  // The document is gone even when its back end objects.
  if (document_) static_cast<void>(IO_CloseDocument(std::exchange(document_, nullptr)));
}

}  // namespace mrc
