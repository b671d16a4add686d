// The public interface of mrcreader, which reads Mixed Raster Content (ITU-T T.44) documents. It
// needs C++17 or later.
//
// A host calls, in this order:
//
//   CreateMrcReader, Init, optionally SetCodecFactory
//     Open
//       SelectPage, then any of the page queries
//       DecodeLayerItem for every item that is to be shown
//         SetOutputFormat, SetOutputSize, SetRenderFlags
//         StartRender, RenderNext until the rows are covered, FinishRender
//     CloseDocument, or the next Open
//   Release
//
// The library starts no thread, and no lock of its own makes a thread wait. Readers share
// process-wide tables, so only one thread at a time may be inside the library, whichever reader it
// uses.
//
// The order of the virtual operations is the binary interface. No class has a virtual destructor,
// so a host may declare the classes for itself and find the factories with dlsym.
#pragma once

#include <stdint.h>

namespace mrc {

// Values from 0 to 9999 are successes and those from -9999 to -667 errors. An error from a host's
// codec comes back unchanged, whether it has a name here or not.
enum class [[nodiscard]] QK_RESULT : int32_t{
    kOk = 0,
    kOutOfMemory = -1000,     // Also an image too large to hold.
    kBadParam = -1001,        // Also a null pointer where one is required, and JBIG2 data whose
                              // adaptive template pixels or Huffman tables are out of range,
                              // missing or left over.
    kBadImageType = -1004,    // The output format has no palette to report.
    kBadSequence = -1007,     // No document is open.
    kNotImplemented = -1011,  // The request needs an operation that the library lacks.
    kInternalError = -1012,   // Any failure without a code of its own, most bad files included.
    kBadFileFormat = -2000,   // The image's data is corrupt.
    kNoSupport = -2004,       // Nothing here or in the host decodes the image.

    // These pass between the library's own layers, and do not reach the host.
    kNotEnoughInfo = 2,
    kBadInstanceHandle = -1002,
    kBadImageHandle = -1003,
    kBadTaskHandle = -1006,
    kEndOfData = -1010,
    kCancel = -1014,
    kColorModuleNotFound = -1017,
    kReadFailed = -4017,
    kWriteFailed = -4018,
    kDataOutOfBounds = -4019,
};

// Document types.
inline constexpr uint32_t kDocumentUnknown = 0xFFFFFFFF;
inline constexpr uint32_t kDocumentQdcf2 = 0;
inline constexpr uint32_t kDocumentQdcf3 = 7;
inline constexpr uint32_t kDocumentTiffFx = 60;

// Layers. The page shows the foreground where the mask is black, and the background elsewhere. A
// page that is one plain image has it as the only item of its mask or of its background. A page
// without a mask is its background under any further items, and cannot be rendered if it has a
// foreground, which only a mask could show. Of the background and the foreground, only item 0 is
// shown.
inline constexpr uint32_t kLayerBackground = 0;
inline constexpr uint32_t kLayerMask = 1;
inline constexpr uint32_t kLayerForeground = 2;
inline constexpr uint32_t kLayerFurtherItems = 4;  // Drawn over the page, in their order.

// In place of an item number: a layer's only item, or all the items of the mask layer as one image.
inline constexpr uint32_t kWholeLayer = 0xFFFFFFFF;

// Pixel formats; any other number means kFormatBgr24. Rows run from the top down. Where pixels
// share a byte, the leftmost one is in its most significant bits.
inline constexpr uint32_t kFormatBitonal = 1;   // 1 bit; 1 is white.
inline constexpr uint32_t kFormatGray4 = 2;     // 4 bits; 0 is black.
inline constexpr uint32_t kFormatGray8 = 3;     // 8 bits; 0 is black.
inline constexpr uint32_t kFormatPalette4 = 4;  // 4 bits; see below.
inline constexpr uint32_t kFormatPalette8 = 5;  // 8 bits; indices into what GetPalette gives.
inline constexpr uint32_t kFormatBgr24 = 7;     // Three bytes: blue, green, red.
// A kFormatPalette4 index has red in bit 0, green in bit 1 and blue in bit 2, at level 128, or at
// 255 when bit 3 is set. The exceptions are 7, the gray of level 192, and 8, that of level 128.

inline constexpr uint32_t kPaletteBytes = 768;  // 256 entries: red, green, blue.

// Render flags: what is shown besides the page's base image, which is the whole mask layer
// (kWholeLayer), or the background on a page without a mask.
inline constexpr uint32_t kRenderBackground = 1;
inline constexpr uint32_t kRenderForeground = 2;
inline constexpr uint32_t kRenderFurtherItems = 4;
inline constexpr uint32_t kRenderAll = kRenderBackground | kRenderForeground | kRenderFurtherItems;

// Render modes; any other number means kModePlain. The library has no smooth resampling, so the
// other two fail wherever a gray or colour layer would need it.
inline constexpr uint32_t kModePlain = 0;
inline constexpr uint32_t kModeSmoothBackground = 1;
inline constexpr uint32_t kModeSmoothAll = 2;

struct RenderFlagsEx {
  uint32_t size = 16;
  uint32_t mode = kModePlain;
  uint32_t reserved[2] = {0, 0};
};

// The host's source of a document's bytes. After a failure the reader may ask for the first byte,
// and for the last one that it wanted. If it gets the one but not the other, it takes the file to
// end early, so that what lies there is broken. Any other failure fails the operation. To learn
// the size of a file that names much of its data again and again, it may ask for single bytes at
// positions up to 4 GiB.
class IMrcStream {
 public:
  // Gives the number of bytes read. Anything but `count` is taken as a failure.
  virtual uint32_t Read(void* buffer, uint32_t count) = 0;
  virtual uint32_t Slot1(void*, uint32_t) { return 0; }
  // Gives the new position, counted from the start. Anything but `position` is taken as a failure.
  virtual uint32_t Seek(uint32_t position) = 0;
  virtual uint32_t Slot3() { return 0; }
  virtual uint32_t Slot4() { return 0; }

 protected:
  ~IMrcStream() = default;
};

// The three interfaces through which a host decodes TIFF-FX compressions that the library does not
// know. For each image the reader calls FindCodec, CreateCodec, QueryInterface, CodecInit,
// DecodeRows once per strip, CodecEnd, and Release on the codec and then on its decoder. The
// operations called Slot, here and above, only hold a place and are never called.

class IStripDecoder {
 public:
  static constexpr uint32_t kInterfaceId = 19;

  virtual void Slot0() {}
  virtual void Slot1() {}
  virtual void Release() = 0;
  virtual void Slot3() {}
  virtual void Slot4() {}
  virtual void Slot5() {}
  // Decodes one strip into `rowCount` rows, CodecInit's `rowBytes` apart, and reports how many it
  // made; fewer fail the image. Leftmost pixels go in the most significant bits. A bitonal 1 is
  // black, colour is red, green, blue, and gray has 0 for black at 4 bits but for white at 8 bits.
  virtual QK_RESULT DecodeRows(void* rows, uint32_t zero, uint32_t rowCount, uint32_t* rowsDone,
                               const uint8_t* data, uint32_t length, uint32_t isLastStrip) = 0;

 protected:
  ~IStripDecoder() = default;
};

struct CodecInitParams {
  uint32_t size = 16;
  uint32_t values[3] = {0, 1, 0};
};

class ICodecObject {
 public:
  // Asked only for IStripDecoder::kInterfaceId.
  virtual QK_RESULT QueryInterface(uint32_t id, IStripDecoder** decoder) = 0;
  virtual void Slot1() {}
  virtual void Release() = 0;
  virtual QK_RESULT CodecInit(uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t codecId,
                              CodecInitParams* params, uint32_t two) = 0;
  virtual void Slot4() {}
  // Also follows a CodecInit that failed.
  virtual void CodecEnd() = 0;

 protected:
  ~ICodecObject() = default;
};

class ICodecFactory {
 public:
  virtual void Slot0() {}
  virtual void Slot1() {}
  virtual void Slot2() {}
  // `compression` is the TIFF tag's value. An id left at 0 says that there is no such codec.
  virtual QK_RESULT FindCodec(uint32_t documentType, uint32_t compression, uint32_t* codecId) = 0;
  virtual void Slot4() {}
  virtual void Slot5() {}
  virtual QK_RESULT CreateCodec(uint32_t codecId, uint32_t one, ICodecObject** codec) = 0;

 protected:
  ~ICodecFactory() = default;
};

// Unless noted, an operation that gives a QK_RESULT answers kBadSequence while no document is
// open, and kBadParam for a null pointer. Arguments without a name are ignored. After any failure
// the reader is still usable.
class IMrcReader {
 public:
  // Gives 1 when the reader is ready and 0 when memory ran out. Calling it again does no harm. The
  // first call in a process reads VOZUZARI.INI, which can switch on a diagnostic log.
  virtual uint32_t Init() = 0;

  // Closes the previous document and opens the one in `stream`, which stays the host's and must
  // live until the document is closed. Every failure answers kInternalError. The pages of a
  // TIFF-FX file end where their chain loops or leaves the file. A file whose first page offset is
  // 0 opens with no pages; otherwise it fails when none of its pages can be read. A page that
  // cannot be read answers from SelectPage.
  virtual QK_RESULT Open(IMrcStream* stream, uint16_t* pageCount, uint32_t) = 0;

  // Pages count from 0, and a number past the last answers kInternalError. Discards the previous
  // page's images, and on failure leaves no layers. A page without a mask needs exactly one
  // background item, else kInternalError. An item whose description is broken is counted, but
  // cannot be decoded; only a TIFF-FX SubIFD that cannot be read is left out of the counts (see
  // StartRender). Until a selection succeeds, and after Open, the reader answers as though no page
  // had been selected: no items, image types or annotations, and a geometry and property of 0.
  // After CloseDocument it answers as without a document: kBadSequence where one is needed, and
  // otherwise no items or image types.
  virtual QK_RESULT SelectPage(uint32_t pageIndex) = 0;

  // The type of the stream last given to Open. Needs no open document.
  virtual QK_RESULT GetDocumentType(uint32_t* type) = 0;

  // Height comes before width. Resolutions are in dots per inch.
  virtual QK_RESULT GetPageGeometry(uint32_t* height, uint32_t* width, uint32_t* xres,
                                    uint32_t* yres) = 0;

  // Gives 0 for a layer that the page lacks, and without a page.
  virtual uint32_t GetLayerItemCount(uint32_t layer) = 0;

  // Gives 1 when an item of the page is stored in that pixel format, else 0.
  virtual uint32_t HasImageType(uint32_t format) = 0;

  // The number of the page's annotations.
  virtual QK_RESULT GetPageProperty(uint32_t* property) = 0;

  // An annotation's kind, its five values and the size of its data, all as the file states them.
  // Any output may be null. An index that the page lacks answers kBadParam.
  virtual QK_RESULT GetAnnotationInfo(uint32_t index, uint32_t* kind, uint32_t* p1, uint32_t* p2,
                                      uint32_t* p3, uint32_t* p4, uint32_t* p5,
                                      uint32_t* dataSize) = 0;

  // `size` is the data size that GetAnnotationInfo reports; any other answers kBadParam.
  virtual QK_RESULT GetAnnotationData(uint32_t index, uint32_t size, uint8_t* buffer) = 0;

  // Decodes an item and keeps its image for rendering; nothing is decoded otherwise. A mask layer
  // of several items is rendered from its kWholeLayer image. An item that is named by its number
  // has its own mask decoded with it, or left out silently when that is broken. Decoding an item
  // again replaces its image, and ends a render that is under way. A failure leaves no image.
  //
  // Gray is delivered with 0 for black. A TIFF-FX gray item shows as its PhotometricInterpretation
  // says. The 8-bit gray of a QDCF file, and that of a host's codec (see IStripDecoder), are taken
  // to have 0 for white, and are inverted as they are decoded.
  virtual QK_RESULT DecodeLayerItem(uint32_t layer, uint32_t item) = 0;

  // The output settings last until they are set again, across pages and documents. At first the
  // format is kFormatBgr24 and the size 0, with no clip and no flags.

  // Always succeeds.
  virtual QK_RESULT SetOutputFormat(uint32_t format) = 0;

  // The size that the whole page is scaled to; 0 keeps the extent of its layers. `clip` is null or
  // the x, y, width and height of the part to deliver. A clip that passes the size by one pixel is
  // trimmed. One that passes it by more answers kBadParam and keeps the previous clip, though the
  // size is taken; a size of 0 thus leaves no room for a clip. A clip of no width or height means
  // the whole page, but is refused when that side starts at 0. Needs no open document.
  virtual QK_RESULT SetOutputSize(uint32_t height, uint32_t width, uint32_t, uint32_t,
                                  const uint32_t* clip) = 0;

  // Also goes back to kModePlain.
  virtual QK_RESULT SetRenderFlags(uint32_t flags) = 0;

  // Begins a render, ending any that is under way. The base image, and the further items if they
  // are asked for, must have been decoded (else kInternalError); a background or foreground that
  // was not is left out. A TIFF-FX page that opened without an image of its SubIFDs would not be
  // the page of its file: it answers for the first such image, kNoSupport where that is of a kind
  // that the library does not read, and kBadFileFormat where it is damaged. A reduced-resolution
  // copy is no image of the page. Otherwise a page with a foreground and no mask answers
  // kInternalError. `lineStride` is the distance in bytes from one of the host's rows to the next.
  // It must not be 0, and is read as a signed number.
  virtual QK_RESULT StartRender(uint32_t lineStride) = 0;

  // Writes the next `rowCount` rows, or as many as remain, the first one at `buffer`, which need
  // not be aligned. Each row is padded to a multiple of 4 bytes and cut to the stride. Answers
  // kInternalError for 0 rows, after the last row, outside a render, and when rendering fails.
  virtual QK_RESULT RenderNext(void* buffer, uint32_t, uint32_t rowCount) = 0;

  // Answers kInternalError when no render is under way.
  virtual QK_RESULT FinishRender() = 0;

  // Writes kPaletteBytes bytes. Answers kBadImageType unless the format is kFormatPalette8.
  virtual QK_RESULT GetPalette(uint8_t* palette) = 0;

  virtual void CloseDocument() = 0;

  // Closes the document and destroys the reader. There is no reference count.
  virtual void Release() = 0;

  // Has no effect: the reader keeps no image of its output.
  virtual void ReleaseOutputImage() = 0;

  // Frees the page's decoded images, which can be decoded again. Ends a render that is under way.
  virtual void ReleaseLayerImages() = 0;

  // The factory stays the host's, and must live as long as items are decoded. Needs no open
  // document.
  virtual QK_RESULT SetCodecFactory(ICodecFactory* factory) = 0;

  // SetRenderFlags, and then the mode from `ex` unless that is null. A record with another size or
  // reserved words that are not 0 answers kBadParam, and no open document kInternalError.
  virtual QK_RESULT SetRenderFlagsEx(uint32_t flags, const RenderFlagsEx* ex, uint32_t) = 0;

  // The same as the operations without the 2.
  virtual QK_RESULT StartRender2(uint32_t lineStride, uint32_t, uint32_t) = 0;
  virtual QK_RESULT RenderNext2(void* buffer, uint32_t, uint32_t rowCount, uint32_t, uint32_t) = 0;
  virtual QK_RESULT FinishRender2(uint32_t, uint32_t) = 0;
  virtual QK_RESULT GetPalette2(uint8_t* palette, uint32_t, uint32_t) = 0;

 protected:
  ~IMrcReader() = default;
};

}  // namespace mrc

// The two are one and the same. Each makes a reader, which the host owns until Release, and gives
// 1. When memory runs out or `reader` is null it gives 0 and stores nothing.
extern "C" {
[[gnu::visibility("default")]] uint32_t CreateMrcReader(mrc::IMrcReader** reader);
[[gnu::visibility("default")]] uint32_t CreateMrcReader2(mrc::IMrcReader** reader);
}
