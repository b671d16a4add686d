// The reader object that a host holds, and the exported functions that make it.
#include "Mrc/include/mrc/reader.h"
#include "Mrc/src/reader/decoder.h"

namespace mrc {
namespace {

class MrcReader final : public IMrcReader {
 public:
  uint32_t Init() override { return core_.Init() ? 1 : 0; }
  QK_RESULT Open(IMrcStream* stream, uint16_t* pageCount, uint32_t) override {
    return core_.Open(stream, pageCount);
  }
  QK_RESULT SelectPage(uint32_t pageIndex) override { return core_.SelectPage(pageIndex); }
  QK_RESULT GetDocumentType(uint32_t* type) override { return core_.GetDocumentType(type); }
  QK_RESULT GetPageGeometry(uint32_t* height, uint32_t* width, uint32_t* xres,
                            uint32_t* yres) override {
    return core_.GetPageGeometry(height, width, xres, yres);
  }
  uint32_t GetLayerItemCount(uint32_t layer) override { return core_.GetLayerItemCount(layer); }
  uint32_t HasImageType(uint32_t format) override {
    return core_.HasImageType(MapOutputFormat(format)) ? 1 : 0;
  }
  QK_RESULT GetPageProperty(uint32_t* property) override { return core_.GetPageProperty(property); }
  QK_RESULT GetAnnotationInfo(uint32_t index, uint32_t* kind, uint32_t* p1, uint32_t* p2,
                              uint32_t* p3, uint32_t* p4, uint32_t* p5,
                              uint32_t* dataSize) override {
    return core_.GetAnnotationInfo(index, {kind, p1, p2, p3, p4, p5, dataSize});
  }
  QK_RESULT GetAnnotationData(uint32_t index, uint32_t size, uint8_t* buffer) override {
    return core_.GetAnnotationData(index, size, buffer);
  }
  QK_RESULT DecodeLayerItem(uint32_t layer, uint32_t item) override {
    return core_.DecodeLayerItem(layer, item);
  }

  QK_RESULT SetOutputFormat(uint32_t format) override {
    core_.SetOutputFormat(MapOutputFormat(format));
    return QK_RESULT::kOk;
  }
  QK_RESULT SetOutputSize(uint32_t height, uint32_t width, uint32_t, uint32_t,
                          const uint32_t* clip) override {
    return core_.SetOutputSize(height, width, clip);
  }
  QK_RESULT SetRenderFlags(uint32_t flags) override { return core_.SetRenderFlags(flags); }
  QK_RESULT StartRender(uint32_t lineStride) override { return core_.StartRender(lineStride); }
  QK_RESULT RenderNext(void* buffer, uint32_t, uint32_t rowCount) override {
    return core_.RenderNext(buffer, rowCount);
  }
  QK_RESULT FinishRender() override { return core_.FinishRender(); }
  QK_RESULT GetPalette(uint8_t* palette) override { return core_.GetPalette(palette); }

  void CloseDocument() override { core_.CloseDocument(); }
  // A host that calls through the table itself may pass a null reader, which is ignored.
  __attribute__((no_sanitize("null"))) void Release() override { kHeap.destroy(this); }
  void ReleaseOutputImage() override { core_.ReleaseOutputImage(); }
  void ReleaseLayerImages() override { core_.ReleaseLayerImages(); }

  QK_RESULT SetCodecFactory(ICodecFactory* factory) override {
    return core_.SetCodecFactory(factory);
  }
  QK_RESULT SetRenderFlagsEx(uint32_t flags, const RenderFlagsEx* ex, uint32_t) override {
    return core_.SetRenderFlagsEx(flags, ex);
  }

  QK_RESULT StartRender2(uint32_t lineStride, uint32_t, uint32_t) override {
    return viaTable().StartRender(lineStride);
  }
  QK_RESULT RenderNext2(void* buffer, uint32_t unused, uint32_t rowCount, uint32_t,
                        uint32_t) override {
    return viaTable().RenderNext(buffer, unused, rowCount);
  }
  QK_RESULT FinishRender2(uint32_t, uint32_t) override { return viaTable().FinishRender(); }
  QK_RESULT GetPalette2(uint8_t* palette, uint32_t, uint32_t) override {
    return viaTable().GetPalette(palette);
  }

 private:
  // Hides the class from the compiler, so that a call reaches whatever the object's table holds.
  IMrcReader& viaTable() {
    IMrcReader* volatile self = this;
    return *self;
  }

  mrcDecoder core_;
};

}  // namespace
}  // namespace mrc

uint32_t CreateMrcReader(mrc::IMrcReader** reader) {
  if (!reader) return 0;
  auto made = mrc::makeOwned<mrc::MrcReader>(mrc::kHeap);
  if (!made) return 0;
  *reader = made.release();
  return 1;
}

uint32_t CreateMrcReader2(mrc::IMrcReader** reader) { return CreateMrcReader(reader); }
