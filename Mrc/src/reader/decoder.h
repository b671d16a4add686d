// mrcDecoder, the core of a reader: it takes a document from its stream to rendered bands.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "Mrc/src/qd/qd_api.h"
#include "Mrc/src/reader/formats.h"
#include "Mrc/src/support/api_context.h"
#include "iolayer/src/io_types.h"

namespace mrc {

// An image of the selected page, an image's mask, or a layer's images taken as one.
struct LayerItemRecord {
  explicit LayerItemRecord(Handle qdInstance) : instance(qdInstance) {}
  LayerItemRecord(const LayerItemRecord&) = delete;
  LayerItemRecord& operator=(const LayerItemRecord&) = delete;
  ~LayerItemRecord() { ReleaseImage(); }

  // No render may be using the image.
  void ReleaseImage();

  IoImageInfo info;
  bool composite = false;
  Handle instance;
  Handle image = kNoHandle;  // Until it is decoded.
};

enum class Coverage : uint32_t { kNone = 0, kPart = 1, kWhole = 2 };

// What the clip shows of an item.
struct VisiblePart {
  Coverage coverage = Coverage::kNone;
  Point offset;              // From the clip's corner, in page pixels.
  Handle image = kNoHandle;  // The item's own for kWhole, and the caller's to destroy for kPart.
};

// The operations that IMrcReader has too are described there.
class mrcDecoder final : public ApiContext {
 public:
  ~mrcDecoder() override;

  // After a failure, the next call goes on from the step that failed.
  bool Init() override;
  QK_RESULT SetIpwStatus(IpwResult) override { return QK_RESULT::kOk; }
  void OnMessage(const char* text) override;

  // Documents and pages.
  QK_RESULT Open(IMrcStream* stream, uint16_t* pageCount);
  QK_RESULT SelectPage(uint32_t pageIndex);
  void ReleaseLayerImages();
  void ReleaseOutputImage() {}
  void CloseDocument();

  QK_RESULT GetDocumentType(uint32_t* type) const;
  QK_RESULT GetPageGeometry(uint32_t* height, uint32_t* width, uint32_t* xres,
                            uint32_t* yres) const;
  uint32_t GetLayerItemCount(uint32_t layer) const;
  bool HasImageType(IoImageType type) const;
  QK_RESULT GetPageProperty(uint32_t* property) const;
  // The outputs are the kind, the five values and the data size.
  QK_RESULT GetAnnotationInfo(uint32_t index, const std::array<uint32_t*, 7>& outputs) const;
  QK_RESULT GetAnnotationData(uint32_t index, uint32_t size, uint8_t* buffer) const;

  // Null for an item that the page lacks or that was broken. kWholeLayer is a layer's only item,
  // or else its composite.
  LayerItemRecord* GetRecord(uint32_t layer, uint32_t item, bool mask = false);

  // Decoding.
  QK_RESULT SetCodecFactory(ICodecFactory* factory);
  QK_RESULT DecodeLayerItem(uint32_t layer, uint32_t item);

  // Rendering.
  void SetOutputFormat(OutputFormat format) { output_.format = format; }
  QK_RESULT SetOutputSize(uint32_t height, uint32_t width, const uint32_t* clip);
  QK_RESULT SetRenderFlags(uint32_t flags);
  QK_RESULT SetRenderFlagsEx(uint32_t flags, const RenderFlagsEx* ex);
  QK_RESULT StartRender(uint32_t lineStride);
  QK_RESULT RenderNext(void* buffer, uint32_t rowCount);
  QK_RESULT FinishRender();
  QK_RESULT GetPalette(uint8_t* palette) const;
  QK_RESULT MapRecordToOutput(const LayerItemRecord& record, VisiblePart* part) const;

 private:
  using RecordSlot = Owned<LayerItemRecord>;

  struct ItemRecords {
    RecordSlot image;
    RecordSlot mask;
  };

  struct LayerRecords {
    Vector<ItemRecords> items;
    RecordSlot composite;
  };

  // What the selected page tells; none of it outlasts the page.
  struct PageFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    IoDpi resolution;
    uint16_t property = 0;
    IoLeftOut leftOut;  // An image that the file names and the page goes without.
    // The first distinct types of the page's images. Any further type goes unnoted.
    static constexpr size_t kNotedTypes = 6;
    std::array<IoImageType, kNotedTypes> imageTypes = {};
  };

  struct OutputSettings {
    OutputFormat format = OutputFormat::kColor8;
    uint32_t width = 0;
    uint32_t height = 0;
    Box clip;  // Empty for none.
    uint32_t flags = 0;
    uint32_t mode = kModePlain;
  };

  struct Decoding;

  QK_RESULT needDocument() const { return document_ ? QK_RESULT::kOk : QK_RESULT::kBadSequence; }

  QK_RESULT buildPage(std::span<const uint32_t> layerCounts);
  QK_RESULT AllocLayerRecords(std::span<const uint32_t> layerCounts);
  void FreeLayerRecords();
  // Leaves the reader as though no page had been selected since the document was opened.
  void forgetPage();
  RecordSlot makeRecord() const;
  QK_RESULT BuildItemRecord(uint32_t layer, uint32_t item);
  QK_RESULT BuildCompositeRecord(uint32_t layer);
  void noteImageType(IoImageType type);
  RecordSlot* GetRecordSlot(uint32_t layer, uint32_t item, bool mask);
  static bool IsLayerComposite(const LayerItemRecord& record) { return record.composite; }
  uint32_t GetBaseLayer() const;

  QK_RESULT decodeMask(LayerItemRecord& mask, const LayerItemRecord& record);
  QK_RESULT DecodeRecord(LayerItemRecord& record);
  QK_RESULT PrepareDecode(Decoding& decoding);
  QK_RESULT readRows(Decoding& decoding);
  QK_RESULT DecodeBand(Decoding& decoding);
  void EndDecode(Decoding& decoding);

  QK_RESULT checkLayers() const;
  QK_RESULT attachChildren();
  QK_RESULT listLayers(Vector<LayerEntry>& list);
  RenderSettings renderSettings() const;
  // Whatever is about to free or replace a decoded image calls this first.
  void endRender();

  IoInstance* ioInstance_ = nullptr;
  Handle qdInstance_ = kNoHandle;
  ICodecFactory* codecFactory_ = nullptr;

  IoDocument* document_ = nullptr;
  uint32_t documentType_ = kDocumentUnknown;
  IoPage* page_ = nullptr;
  PageFacts facts_;
  Vector<LayerRecords> layers_{allocator()};

  OutputSettings output_;
  Handle renderTask_ = kNoHandle;
  Handle renderBase_ = kNoHandle;  // Has the background and foreground attached to it.
};

}  // namespace mrc
