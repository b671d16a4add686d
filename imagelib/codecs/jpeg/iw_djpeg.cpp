// The JPEG strip decoder, and the readers of whole images that are made of it.
#include "imagelib/codecs/jpeg/iw_djpeg.h"

#include <algorithm>
#include <array>

#include "imagelib/codecs/jpeg/jpeg_readers.h"
#include "imagelib/codecs/jpeg/strip_rows.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;
using Planes = std::array<PlaneView, kColorChannels>;

constexpr int32_t kLargestSide = 32768;

// The shorter side is held against the lower limit and the longer against the upper, which covers
// both: 0 x 500 fails the first test, 40000 x 10 the second.
bool isDecodable(const JpegShape& image) {
  const auto [shorter, longer] = std::minmax(image.size.width, image.size.height);
  return shorter >= 1 && longer <= kLargestSide && image.components >= 1 &&
         image.components <= kColorChannels;
}

// For planes 100 wide an image of up to 128 passes and one of 129 does not. A narrower image
// passes too, while one with fewer rows than the planes is refused.
bool fits(const JpegShape& image, const JpegShape& destination) {
  return image.size.width <= roundUp(destination.size.width, kFrame) &&
         image.size.height >= destination.size.height && image.components == destination.components;
}

std::optional<JpegMode> modeFor(int32_t depth, size_t channels) {
  if (depth == 8 && channels == kColorChannels) return JpegMode::kColor;
  if (depth == 8 && channels == 1) return JpegMode::kGray;
  if (depth == 4 && channels == 1) return JpegMode::kGray4;
  return std::nullopt;
}

// An image that names its own colours is taken at its word.
void chooseColorSpaces(JdxDecompressor& jdx, JpegComponents components) {
  const jpeg_decompress_struct& info = jdx.info;
  // An Adobe marker with transform 0 does not count as YCbCr, since that value says that the
  // components were stored untransformed.
  const bool saysYCbCr =
      info.saw_JFIF_marker || (info.saw_Adobe_marker && info.Adobe_transform != 0);
  if (components == JpegComponents::kAsStored) jdx_set_color_spaces(jdx, JCS_UNKNOWN);
  if (components == JpegComponents::kRgb && info.num_components == kColorChannels && !saysYCbCr) {
    jdx_set_color_spaces(jdx, JCS_RGB);
  }
}

// Decodes strips until the planes are full or the image ends.
IpwResult fillPlanes(IPWState* state, IwJpegState& jpeg, std::span<const PlaneView> planes) {
  const int32_t rows = std::min<int32_t>(planes[0].height, jpeg.jdx.info.output_height);
  // The step is taken after iw_jpegDecodeStrip has refreshed stripRows, so y moves by the strip
  // just read. With 20 rows and strips of 16 the loop runs at y = 0 and y = 16, the second time
  // with bands 4 rows high.
  for (int32_t y = 0; y < rows; y += jpeg.stripRows) {
    Planes rest;
    for (size_t c = 0; c < planes.size(); ++c) rest[c] = planes[c].band(y, rows - y);
    IPW_STEP(state, iw_jpegDecodeStrip(state, jpeg, {rest.data(), planes.size()}));
  }
  return kOk;
}

// Rows that nobody wants are not decoded just to reach the end.
IpwResult endIfAllRead(IPWState* state, IwJpegState& jpeg) {
  const jpeg_decompress_struct& info = jpeg.jdx.info;
  // libjpeg reports an error when a decompression is finished with rows left over, so a cropped
  // read skips this and leaves the release to the destruction of IwJpegState.
  if (info.output_scanline == info.output_height) IPW_STEP(state, iw_jpegEndDecode(state, jpeg));
  return kOk;
}

}  // namespace

IpwResult iw_jpegDecodeToPlanes(IPWState* state, JpegSource source, JpegComponents components,
                                std::span<const PlaneView> planes) {
  IPW_REQUIRE(state, !planes.empty(), kNullPointer);
  const std::optional<JpegMode> mode = modeFor(planes[0].depth, planes.size());
  IPW_REQUIRE(state, mode, kNotImplemented);
  const JpegRequest request = {
      .mode = *mode,
      .components = components,
      .destination = JpegShape{planes[0].size(), static_cast<int32_t>(planes.size())}};

  IwJpegState jpeg;
  JpegShape image;
  IPW_STEP(state, iw_jpegStartDecode(state, jpeg, source, request, &image));
  MRC_TRY(fillPlanes(state, jpeg, planes));
  return endIfAllRead(state, jpeg);
}

// The order matters: output settings must be in place before jdx_start_decompress, and the strip
// buffers depend on the output size that the start fixes. A state that still holds strip buffers
// is refused with kExpectedNull in the last step, so use a fresh one for each image.
IpwResult iw_jpegStartDecode(IPWState* state, IwJpegState& jpeg, JpegSource source,
                             const JpegRequest& request, JpegShape* shape) {
  IPW_REQUIRE(state, source.read && shape, kNullPointer);
  JdxDecompressor& jdx = jpeg.jdx;
  jpeg.mode = request.mode;
  JpegShape image;
  IPW_STEP(state, jdx_create_decompress(state, jdx, source, request.handlers));
  // Asked before gray output is chosen. iw_jpegDecodeStrip goes by info.output_components instead,
  // which holds the count after that choice.
  IPW_STEP(state, jdx_get_output_components(jdx, &image.components));
  IPW_STEP(state, jdx_set_scale(jdx, request.scale, &image.size));
  IPW_REQUIRE(state, isDecodable(image), kInvalidParameter);
  IPW_REQUIRE(state, !request.destination || fits(image, *request.destination), kInvalidParameter);

  if (isGray(request.mode)) IPW_STEP(state, jdx_set_gray_output(jdx));
  IPW_STEP(state, jdx_set_deblocking(jdx, false));
  jdx_has_multiple_scans(jdx, jpeg.buffered);
  chooseColorSpaces(jdx, request.components);
  IPW_STEP(state, jdx_start_decompress(jdx));

  IPW_STEP(state, jdx_get_rows_per_read(jdx, &jpeg.stripRows));
  IPW_STEP(state, iw_jpegAllocStripBuffers(state, jpeg, &jpeg.strip));
  *shape = image;
  return kOk;
}

// iw_jpegStartDecode reads the flag while it sets up the decompressor, so it has to be set before
// that call.
void iw_jpegSetBufferedMode(IwJpegState& jpeg, bool buffered) { jpeg.buffered = buffered; }

// Zero before the start. Ask again after each strip, since iw_jpegDecodeStrip refreshes the value
// and it may change.
int32_t iw_jpegGetStripHeight(const IwJpegState& jpeg) { return jpeg.stripRows; }

IpwResult iw_jpegDecodeStrip(IPWState* state, IwJpegState& jpeg,
                             std::span<const PlaneView> planes) {
  IPW_REQUIRE(state, !planes.empty() && !jpeg.strip.rows.empty(), kNullPointer);
  const int32_t components = jpeg.jdx.info.output_components;
  const bool threeOfEach = components == kColorChannels && planes.size() == kColorChannels;
  // Tested before any row is read, so a refused call does not use up a strip.
  IPW_REQUIRE(state, threeOfEach || !isColor(jpeg.mode), kInvalidParameter);
  IPW_STEP(state, jdx_get_rows_per_read(jpeg.jdx, &jpeg.stripRows));
  IPW_STEP(state, jdx_read_rows(jpeg.jdx, jpeg.strip.rows.span().first(jpeg.stripRows)));

  const int32_t width = std::min<int32_t>(planes[0].width, jpeg.jdx.info.output_width);
  // With planes 10 rows high and a strip of 16, rows 0 to 9 are converted and the other 6, though
  // decoded, are dropped. With planes 40 high the loop ends at 16.
  for (int32_t y = 0; y < std::min(planes[0].height, jpeg.stripRows); ++y) {
    convertJpegRow(jpeg.mode, jpeg.strip.rows[y], width, components, planes, y);
  }
  return kOk;
}

// The buffers go first, so they are released even when jdx_finish_decompress fails. Asking for
// another strip afterwards gives kNullPointer, as the row pointers are gone.
IpwResult iw_jpegEndDecode(IPWState* state, IwJpegState& jpeg) {
  IPW_STEP(state, iw_jpegFreeStripBuffers(state, &jpeg.strip));
  IPW_STEP(state, jdx_finish_decompress(jpeg.jdx));
  return kOk;
}

IpwResult iw_jpegAllocStripBuffers(IPWState* state, IwJpegState& jpeg, JpegStripBuffers* empty) {
  constexpr int64_t kVectorBytes = 32;  // libjpeg writes rows faster on such boundaries.
  IPW_REQUIRE(state, empty, kNullPointer);
  IPW_REQUIRE(state, empty->rows.empty(), kExpectedNull);
  int32_t rows = 0;
  IPW_STEP(state, jdx_get_rows_per_read(jpeg.jdx, &rows));
  const jpeg_decompress_struct& info = jpeg.jdx.info;
  // For 100 pixels of 3 components, 300 bytes become a stride of 320. The 64-bit type leaves room
  // for the product with rows below.
  const int64_t stride = roundUp(int64_t{info.output_width} * info.output_components, kVectorBytes);

  // Built aside and moved into place at the end: if the second allocation fails, the first is
  // released with this local and *empty is unchanged.
  JpegStripBuffers strip;
  IPW_REQUIRE(state, strip.samples.allocate(state->records(), stride * rows), kOutOfMemory);
  IPW_REQUIRE(state, strip.rows.allocate(state->records(), rows), kOutOfMemory);
  // Each pointer leads into samples, so the two buffers must move and be freed as a pair, and a
  // move must leave the storage where it is.
  for (int32_t y = 0; y < rows; ++y) strip.rows[y] = &strip.samples[y * stride];
  *empty = std::move(strip);
  return kOk;
}

// Assigning an empty value releases both buffers, so a second call finds nothing to do and
// iw_jpegAllocStripBuffers can fill the same object again.
IpwResult iw_jpegFreeStripBuffers(IPWState* state, JpegStripBuffers* buffers) {
  IPW_REQUIRE(state, buffers, kNullPointer);
  *buffers = {};
  return kOk;
}

void iw_jpegFreeErrorMgr(IwJpegState& jpeg) { jdx_free_error_mgr(jpeg.jdx); }

// The readers of whole images. The container readers use nothing from here on.
namespace {

constexpr Resolution kNominalResolution = {300, 300};  // Unlike all others, not in fixed point.

struct RasterRequest {
  JpegMode mode = JpegMode::kGray;
  bool rawComponents = false;
  bool smooth = false;
  bool takeDensity = false;
  // Also lets a one-component image be delivered as gray when colour was asked for.
  bool buffered = false;
};

// A null file gives a source without a read procedure, which iw_jpegStartDecode and iw_jpegOpen
// refuse with kNullPointer before std::fread could see the null stream.
JpegSource sourceOver(std::FILE* file) { return {file ? iw_jpegFileReadProc : nullptr, file}; }

// Goes by jpeg.mode and not by the request, since readRaster may have turned colour into gray. A
// raster already in the slot is checked for its format but not for its size.
IpwResult prepareRaster(IPWState* state, IwJpegState& jpeg, Size size, bool takeDensity,
                        PIXR** slot) {
  const bool color = isColor(jpeg.mode);
  const bool shallow = jpeg.mode == JpegMode::kGray4;
  if (*slot) {
    IPW_STEP(state, w_checkPixr(state, *slot, kOrder0, shallow ? kDepth4 : kDepth8,
                                color ? kThreeChannels : kOneChannel, kFramed));
    return kOk;
  }
  JpegDensity density;
  IPW_STEP(state, jdx_get_density(jpeg.jdx, &density));
  const PixrShape shape = {
      .width = size.width,
      .height = size.height,
      .depth = shallow ? 4 : 8,
      .resolution = takeDensity ? Resolution::fromDpi(density.x, density.y) : kNominalResolution,
      .channels = color ? kColorChannels : 1,
      .colorModel = color ? ColorModel::kRgb : ColorModel::kOneChannel};
  IPW_STEP(state, w_createPixrChannels(state, shape, slot));
  return kOk;
}

// Buffered-image mode makes no difference here: the images that would enter it fail to start.
IpwResult readRaster(IPWState* state, JpegSource source, const RasterRequest& request,
                     PIXR** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  IwJpegState jpeg;
  JpegShape image;
  iw_jpegSetBufferedMode(jpeg, request.buffered);
  const JpegRequest start = {
      .mode = request.mode,
      .components = request.rawComponents ? JpegComponents::kAsStored : JpegComponents::kGuessed};
  IPW_STEP(state, iw_jpegStartDecode(state, jpeg, source, start, &image));
  // Must come before the next check, which would otherwise refuse the image, and before
  // prepareRaster, which then makes one channel of depth 8. Without buffering, a one-component
  // image read as colour ends in kInvalidParameter.
  if (request.buffered && image.components == 1) jpeg.mode = JpegMode::kGray;
  IPW_REQUIRE(state, !isColor(jpeg.mode) || image.components == kColorChannels, kInvalidParameter);
  // Set after the start, because iw_jpegStartDecode switches it off.
  IPW_STEP(state, jdx_set_deblocking(jpeg.jdx, request.smooth));
  MRC_TRY(prepareRaster(state, jpeg, image.size, request.takeDensity, slot));

  Planes planes;
  const size_t channels = (*slot)->channelCount;
  for (size_t c = 0; c < channels; ++c) planes[c] = viewOf(**slot, static_cast<int32_t>(c));
  MRC_TRY(fillPlanes(state, jpeg, {planes.data(), channels}));
  return endIfAllRead(state, jpeg);
}

IpwResult readRows(IPWState* state, JpegSource source, int32_t components, JpegRowSink sink,
                   JpegRowFormat* format) {
  IPW_REQUIRE(state, sink.take && format, kNullPointer);
  IwJpegState jpeg;
  JpegShape image;
  // The empty request means kAsDecoded with no gray conversion, so a colour image is not reduced
  // for a caller that wants one component; the next check refuses it.
  IPW_STEP(state, iw_jpegStartDecode(state, jpeg, source, {}, &image));
  IPW_REQUIRE(state, image.components == components, kInvalidParameter);
  *format = {image.size, 8};
  IPW_STEP(state, jdx_get_density(jpeg.jdx, &format->density));

  const int32_t samples = image.size.width * components;
  Buffer<uint8_t> row;
  // Zeroed so that the padding after the last sample reaches the sink as zeros.
  IPW_REQUIRE(state, row.allocateZeroed(state->records(), roundUp(samples, kWordBytes)),
              kOutOfMemory);
  uint8_t* start = row.data();
  for (int32_t y = 0; y < image.size.height; ++y) {
    IPW_STEP(state, jdx_read_rows(jpeg.jdx, {&start, 1}));
    // Swaps the first and last sample of each pixel, so R, G, B becomes B, G, R. With one
    // component both indices are equal and nothing changes.
    for (int32_t i = 0; i < samples; i += components) std::swap(row[i], row[i + components - 1]);
    // The same buffer serves the next row, so a sink must copy what it wants to keep. A failing
    // sink ends the reading.
    IPW_STEP(state, sink.take(sink.user, row.span()));
  }
  return endIfAllRead(state, jpeg);
}

template <auto operation, typename... Args>
IpwResult wrap(IPWState* state, Args&&... args) {
  IPW_STEP(state, operation(args...));
  return kOk;
}

}  // namespace

IpwResult iw_jpegFileReadProc(IPWState*, void* file, MutableBytes buffer, size_t* delivered) {
  *delivered = std::fread(buffer.data(), 1, buffer.size(), static_cast<std::FILE*>(file));
  // A short or zero count is no failure here; fillInputBuffer takes zero as the end of the input.
  return kOk;
}

IpwResult iw_jpegDecodeGray8(IPWState* state, JpegSource source, PIXR** slot) {
  return readRaster(state, source, {JpegMode::kGray}, slot);
}
IpwResult iw_jpegReadGray8(IPWState* state, JpegSource source, PIXR** slot) {
  // iw_jpegDecodeGray8 has no such check and leaves a null handle to the read procedure.
  IPW_REQUIRE(state, source.handle, kNullPointer);
  return iw_jpegDecodeGray8(state, source, slot);
}
IpwResult iw_jpegReadGray4(IPWState* state, JpegSource source, PIXR** slot) {
  return readRaster(state, source, {JpegMode::kGray4}, slot);
}
IpwResult iw_jpegReadColor(IPWState* state, JpegSource source, PIXR** slot) {
  return readRaster(state, source, {JpegMode::kColor}, slot);
}
IpwResult iw_jpegDecodeColor(IPWState* state, JpegSource source, bool rawComponents, PIXR** slot) {
  return readRaster(state, source,
                    {.mode = JpegMode::kColor, .rawComponents = rawComponents, .takeDensity = true},
                    slot);
}
IpwResult iw_jpegReadColorBuffered(IPWState* state, JpegSource source, PIXR** slot) {
  return readRaster(state, source, {.mode = JpegMode::kColor, .buffered = true}, slot);
}
// With smooth set the start still succeeds, and the first strip read then fails with
// kNotImplemented.
IpwResult iw_jpegReadGray8Smoothed(IPWState* state, JpegSource source, bool smooth, PIXR** slot) {
  return readRaster(state, source, {.mode = JpegMode::kGray, .smooth = smooth}, slot);
}
IpwResult iw_jpegReadColorSmoothed(IPWState* state, JpegSource source, bool smooth, PIXR** slot) {
  return readRaster(state, source, {.mode = JpegMode::kColor, .smooth = smooth}, slot);
}
IpwResult iw_jpegReadFileGray8(IPWState* state, std::FILE* file, PIXR** slot) {
  return iw_jpegDecodeGray8(state, sourceOver(file), slot);
}
IpwResult iw_jpegReadFileGray4(IPWState* state, std::FILE* file, PIXR** slot) {
  return iw_jpegReadGray4(state, sourceOver(file), slot);
}
IpwResult iw_jpegReadFileColor(IPWState* state, std::FILE* file, PIXR** slot) {
  // Through iw_jpegDecodeColor a new raster takes the file's density, whereas iw_jpegReadColor
  // gives it kNominalResolution.
  return iw_jpegDecodeColor(state, sourceOver(file), false, slot);
}

IpwResult iw_jpegReadGrayRows(IPWState* state, JpegSource source, JpegRowSink sink,
                              JpegRowFormat* format) {
  return readRows(state, source, 1, sink, format);
}
IpwResult iw_jpegReadColorRows(IPWState* state, JpegSource source, JpegRowSink sink,
                               JpegRowFormat* format) {
  return readRows(state, source, kColorChannels, sink, format);
}

IpwResult iw_jpegOpen(IPWState* state, JdxDecompressor& jdx, JpegSource source) {
  IPW_REQUIRE(state, source.read, kNullPointer);
  // The first state is for wrap itself, the second is an argument of jdx_create_decompress.
  return wrap<jdx_create_decompress>(state, state, jdx, source, nullptr);
}
IpwResult iw_jpegOpenFile(IPWState* state, JdxDecompressor& jdx, std::FILE* file) {
  return iw_jpegOpen(state, jdx, sourceOver(file));
}
IpwResult iw_jpegGetWidth(IPWState* state, JdxDecompressor& jdx, int32_t* width) {
  return wrap<jdx_get_image_width>(state, jdx, width);
}
IpwResult iw_jpegGetHeight(IPWState* state, JdxDecompressor& jdx, int32_t* height) {
  return wrap<jdx_get_image_height>(state, jdx, height);
}
IpwResult iw_jpegGetComponents(IPWState* state, JdxDecompressor& jdx, int32_t* components) {
  return wrap<jdx_get_output_components>(state, jdx, components);
}
IpwResult iw_jpegGetDensity(IPWState* state, JdxDecompressor& jdx, JpegDensity* density) {
  return wrap<jdx_get_density>(state, jdx, density);
}
IpwResult iw_jpegStartOutput(IPWState* state, JdxDecompressor& jdx, int32_t scan) {
  return wrap<jdx_start_output>(state, jdx, scan);
}
IpwResult iw_jpegFinishOutput(IPWState* state, JdxDecompressor& jdx) {
  return wrap<jdx_finish_output>(state, jdx);
}
IpwResult iw_jpegInputComplete(IPWState* state, JdxDecompressor& jdx, bool* complete) {
  return wrap<jdx_input_complete>(state, jdx, complete);
}
IpwResult iw_jpegSetDeblocking(IPWState* state, JdxDecompressor& jdx, bool smooth) {
  return wrap<jdx_set_deblocking>(state, jdx, smooth);
}
const char* iw_jpegGetMessageBuffer(const JdxDecompressor& jdx) {
  return jdx_get_message_buffer(jdx);
}

}  // namespace mrc
