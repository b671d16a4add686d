// Decoding a JPEG image into raster rows, a row of MCUs (a "strip") at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/buffer.h"
#include "imagelib/codecs/jpeg/jdxapi.h"
#include "imagelib/core/pixr.h"

namespace mrc {

// What the components of a colour image hold. libjpeg guesses it from their numbers and markers.
enum class JpegComponents {
  kGuessed,
  kAsStored,  // Delivered without any conversion.
  kRgb,       // R, G and B, unless a JFIF or Adobe marker says that they are YCbCr.
};

// Fills the planes, which are one of depth 4 or 8 or three of depth 8 (else kNotImplemented), from
// the top left of the image. This is all that a container needs.
//
// The image must have a component for each plane, at least their height, and at most their width
// rounded up to 32; else kInvalidParameter. What it has beyond the planes is dropped, and what it
// lacks of their width becomes zero.
IpwResult iw_jpegDecodeToPlanes(IPWState* state, JpegSource source, JpegComponents components,
                                std::span<const PlaneView> planes);

// How rows are delivered. "Bytes" are in pixel order, the others in the raster's word layout.
enum class JpegMode : int32_t {
  kAsDecoded = 1,  // One plane of interleaved samples; so is any value without a name.
  kColorBytes = 2,
  kColor = 3,
  kGrayBytes = 4,
  kGray = 5,
  kGray4Bytes = 6,
  kGray4 = 7,
};

struct JpegShape {
  Size size;
  int32_t components = 0;
};

struct JpegRequest {
  JpegMode mode = JpegMode::kAsDecoded;
  double scale = 1;
  JpegComponents components = JpegComponents::kGuessed;
  const AppHandlers* handlers = nullptr;
  // What the image must fit, in the sense of iw_jpegDecodeToPlanes. Tested before any decoding.
  std::optional<JpegShape> destination;
};

// One strip as libjpeg delivers it.
struct JpegStripBuffers {
  Buffer<uint8_t> samples;
  Buffer<uint8_t*> rows;
};

// Serves one image. Going out of scope frees whatever it holds, so a failure needs no clean-up.
struct IwJpegState {
  JdxDecompressor jdx;
  JpegMode mode = JpegMode::kAsDecoded;
  int32_t stripRows = 0;  // After the start the strip height, then that of the strip last read.
  JpegStripBuffers strip;
  bool buffered = false;
};

// Each side of the image may be 1 to 32768, with 1 to 3 components; else kInvalidParameter.
IpwResult iw_jpegStartDecode(IPWState* state, IwJpegState& jpeg, JpegSource source,
                             const JpegRequest& request, JpegShape* shape);
void iw_jpegSetBufferedMode(IwJpegState& jpeg, bool buffered);
int32_t iw_jpegGetStripHeight(const IwJpegState& jpeg);
// Writes the next strip to the top of the planes, cut to their size. The colour modes need three
// planes and three components.
IpwResult iw_jpegDecodeStrip(IPWState* state, IwJpegState& jpeg, std::span<const PlaneView> planes);
// Fails unless every strip was read.
IpwResult iw_jpegEndDecode(IPWState* state, IwJpegState& jpeg);

IpwResult iw_jpegAllocStripBuffers(IPWState* state, IwJpegState& jpeg, JpegStripBuffers* empty);
IpwResult iw_jpegFreeStripBuffers(IPWState* state, JpegStripBuffers* buffers);
void iw_jpegFreeErrorMgr(IwJpegState& jpeg);

}  // namespace mrc
