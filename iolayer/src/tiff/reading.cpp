// Delivering rows and layers.
#include "iolayer/src/tiff/reading.h"

#include <algorithm>

#include "base/scope_guard.h"
#include "imagelib/core/properties.h"
#include "imagelib/ops/color.h"
#include "iolayer/src/tiff/description.h"
#include "iolayer/src/tiff/layers.h"
#include "iolayer/src/tiff/strips.h"

namespace mrc::tiff {
namespace {

using enum IoResult;

// Room for all four quantisation and eight Huffman tables of ITU-T T.81 at their largest.
constexpr size_t kFullJpegTableBytes = 4096;

// Rows are delivered from the top down, each from the left (TIFF 6.0, section 8: Orientation).
constexpr uint16_t kTopLeft = 1;
constexpr uint16_t kUndefinedOrientation = 0;  // No value of TIFF's, so the default stands.

// Does nothing if there is a workspace already, so startRead and decompress can both call it.
// finishRead drops it, along with the strip cache and the trail.
IoResult prepareWorkspace(Image& image) {
  if (image.work) return kOk;
  IPWState* state = nullptr;
  MRC_TRY(getIpwState(image.page.document.instance, &state));
  image.work = makeOwned<Workspace>(image.file.allocator());
  MRC_TRY(allocated(image.work != nullptr));
  image.work->state = state;
  return kOk;
}

// Type and width must match exactly, while the raster may be taller than needed. `rowsNeeded` has
// 64 bits so that callers can add a raster row and a count without overflow.
IoResult checkRaster(const PIXR* raster, IoImageType type, int32_t width, int64_t rowsNeeded) {
  if (!raster) return kInvalidParameter;
  const PixrShape shape = shapeOf(*raster);
  const bool fits = shape.channels == channelsOf(type) && shape.depth == depthOf(type) &&
                    shape.width == width && width > 0 && shape.height >= rowsNeeded;
  return fits ? kOk : kInvalidParameter;
}

// Cleared, because memory that comes zeroed is not touched until it is decoded into.
IoResult createRaster(IPWState* state, const ImageDesc& desc, Size size, OwnedPixr* raster) {
  const int32_t channels = channelsOf(desc.type);
  const PixrShape shape = {size.width,
                           size.height,
                           depthOf(desc.type),
                           Resolution::fromDpi(desc.resolution.x, desc.resolution.y),
                           kFrame,
                           channels,
                           channels == 1 ? ColorModel::kOneChannel : ColorModel::kRgb};
  *raster = OwnedPixr(state);
  return fromLibrary(w_createPixrChannels(state, shape, raster->slot()));
}

IoResult fillCache(Image& image, StripReader read, IoRows rows, Extent strip) {
  StripCache& cache = image.work->cache;
  // The same strip asked for again is neither decoded nor charged a second time.
  if (cache.rows == rows) return kOk;
  // Forgotten before decoding starts: a read that fails halfway must not leave the cache claiming
  // rows whose pixels are partly overwritten.
  cache.rows = {};
  // The raster is reused for strips of equal or lesser height. Only a new one is known to be zero;
  // a reused one still holds the last strip, so the reader is not told kReadIntoZeros.
  const bool fresh = !cache.raster || shapeOf(*cache.raster).height < rows.count;
  if (fresh) {
    MRC_TRY(createRaster(image.work->state, image.desc, {image.desc.storedWidth, rows.count},
                         &cache.raster));
  }
  MRC_TRY(read(image, strip, Band(*cache.raster, {0, rows.count}, fresh ? kReadIntoZeros : 0)));
  cache.rows = rows;
  return chargeStrip(image, rows, strip);
}

// The band takes the strip's rows from image row `row` on.
IoResult deliverStrip(Image& image, StripReader read, const IoStrip& strip, int32_t row,
                      const Band& band) {
  Extent extent;
  MRC_TRY(locateStrip(image, strip.index, &extent));
  // A band that covers the strip in its full stored width is decoded straight into the caller's
  // raster. A strip stored 256 wide with 64 rows goes there for a 256 x 64 band, but through the
  // cache for one of 200 x 64 or 256 x 10.
  const bool whole = band.first().size() == Size{image.desc.storedWidth, strip.rows.count};
  if (whole || extent.size == 0) {
    MRC_TRY(read(image, extent, band));
    return chargeStrip(image, strip.rows, extent);
  }
  MRC_TRY(fillCache(image, read, strip.rows, extent));
  copyCachedRows(image.work->cache, row, band);
  return kOk;
}

// Answers as a reader with one cache for all strips would, although whole strips bypass the real
// one.
IoResult checkOrder(const StripTrail& trail, const Image& image, const IoStrip& strip,
                    int32_t row) {
  if (trail.holds(row)) return kOk;
  const IoRows& rows = strip.rows;
  const bool inside = row > rows.first && row - rows.first < rows.count;
  // With rowsPerStrip 0, a strip must be entered at its first row. For a strip of rows 100 to 149,
  // row 100 passes and row 120 is out of sequence, unless that strip was the last delivered.
  if (image.desc.rowsPerStrip == 0 && inside) return kOutOfSequence;
  // holds(row) is false by now, so this is true just for rows before the last strip. After rows
  // 100 to 149 with a tallest strip of 50, going back to a strip of 80 rows fails, and to one of
  // 50 succeeds.
  const bool behind = row - trail.last.first < trail.last.count;
  return behind && rows.count > trail.tallest ? kInternalError : kOk;
}

IoResult attachPalette(IPWState* state, const Image& image, PIXR* raster) {
  CMAP* map = nullptr;
  MRC_TRY(fromLibrary(w_getPixrColormap(state, raster, &map)));
  // A raster that has a colour map already keeps it.
  if (map) return kOk;

  MRC_TRY(fromLibrary(w_createColorMap(state, 1 << depthOf(image.desc.type), &map)));
  // Until the raster has taken the map, each early return must release it; dismiss() comes only
  // after that.
  ScopeGuard release([&] { releaseColorMap(*state, map); });
  const IoPalette palette = paletteOf(image);
  ByteReader colors(palette, std::endian::native);
  // Braces evaluate from left to right, which keeps the three bytes of each entry in order. Plain
  // call arguments would not promise that.
  for (CmapEntry& entry : map->entries) entry = {colors.u8(), colors.u8(), colors.u8()};
  MRC_TRY(fromLibrary(w_setPixrColormap(state, raster, map)));
  release.dismiss();
  return kOk;
}

// A whole read phase, which ends whatever happens.
IoResult readImage(Image& image, StripReader read, IoReadOptions options, PIXR* raster) {
  MRC_TRY(startRead(image, options & kReadIntoZeros));
  int32_t rowsDone = 0;
  // The result is held back rather than returned at once, so that finishRead runs after a failure
  // too and the image can be read again.
  const IoResult result = readRows(image, read, {0, image.desc.size.height}, raster, 0, &rowsDone);
  MRC_TRY(finishRead(image));
  return result;
}

IoResult drawImage(Image& image, const IoImageInfo& layer, const AssemblyRules& rules,
                   PIXR* raster) {
  const ImageDesc& desc = image.desc;
  const IoDpi pageDpi = image.page.primary.desc.resolution;
  // Turns a distance in page pixels into the layer's, as widen does. An image at 700 in a layer at
  // 100, with 300 dpi on a 600 dpi page, lands at 600 * 300 / 600 = 300.
  const int64_t x = int64_t{desc.position.x - layer.position.x} * desc.resolution.x / pageDpi.x;
  const int64_t y = int64_t{desc.position.y - layer.position.y} * desc.resolution.y / pageDpi.y;
  const Box area = boxAt({saturate<int32_t>(x), saturate<int32_t>(y)}, desc.size);

  IPWState* state = nullptr;
  OwnedPixr pixels;
  MRC_TRY(getIpwState(image.page.document.instance, &state));
  // The image is decoded into a cleared raster of its own, which is why the read may be told
  // kReadIntoZeros whatever the state of the target.
  MRC_TRY(createRaster(state, desc, desc.size, &pixels));
  MRC_TRY(readImage(image, rules.read, kReadIntoZeros, pixels.get()));
  return rules.draw(state, image, pixels.get(), area, raster);
}

IoResult drawImages(Image& first, const IoImageInfo& layer, const AssemblyRules& rules,
                    IoReadOptions options, PIXR* raster) {
  IoCompressionClass drawable = {};
  for (const IoCompressionClass compression : rules.classOrder) drawable = drawable | compression;
  // A class missing from classOrder would match no turn of the loop below, and its images would be
  // left out silently. The check comes before the raster is cleared, so a refusal leaves it
  // untouched.
  if ((drawable | layer.compression) != drawable) return kUnsupported;

  clearRows(Band(*raster, {0, layer.size.height}, options));
  uint64_t surplusBytes = 0;
  // The classes form the outer loop, so classOrder decides what is painted over what; the images'
  // order counts only within a class.
  for (const IoCompressionClass compression : rules.classOrder) {
    for (uint32_t i = 0; i < imageCountOf(first.page.layerCounts, first.desc.layer); ++i) {
      Image& image = *findImage(first.page, first.desc.layer, i);  // As getLayerInfo found it.
      if (image.desc.compression != compression) continue;
      MRC_TRY(drawImage(image, layer, rules, raster));
      // startRead sets an image's surplus back to 0, so the layer's total is kept here. Many
      // images that each pass alone can still exceed together what the file justifies.
      surplusBytes += image.surplusBytes;
      if (!image.file.justifies(surplusBytes)) return kCorrupt;
    }
  }
  return kOk;
}

}  // namespace

IoResult startRead(Image& image, IoReadOptions options) {
  if (image.reading) return kOutOfSequence;
  // Stored in any other orientation, the picture would come out mirrored or turned.
  const uint16_t orientation = image.tags.orientation.value_or(kTopLeft);
  if (orientation != kTopLeft && orientation != kUndefinedOrientation) return kUnsupported;
  // Comes before `reading` is set, so a failure leaves no phase open.
  MRC_TRY(prepareWorkspace(image));
  image.options = options;
  image.surplusBytes = 0;
  image.reading = true;
  return kOk;
}

IoResult chargeStrip(Image& image, IoRows rows, Extent strip) {
  const ImageDesc& desc = image.desc;
  const int64_t rowBits = int64_t{desc.storedWidth} * depthOf(desc.type) * channelsOf(desc.type);
  // Rows are rounded up to whole bytes. At 1 bit, 1001 pixels take 126 bytes, and 64 rows 8064: a
  // strip of 9000 bytes adds a surplus of 936, one of 8000 adds none. Taking the minimum first
  // keeps the unsigned difference from wrapping.
  const uint64_t pixelBytes = static_cast<uint64_t>(ceilDiv(rowBits, 8)) * rows.count;
  image.surplusBytes += strip.size - std::min(strip.size, pixelBytes);
  // The JPEG tables are read again with every strip.
  const size_t tableBytes = image.tags.jpegTables.size();
  // Only what exceeds the full table size counts, but for each strip charged: tables of 5000 bytes
  // add 904 every time.
  image.surplusBytes += tableBytes - std::min(tableBytes, kFullJpegTableBytes);
  return image.file.justifies(image.surplusBytes) ? kOk : kCorrupt;
}

IoResult finishRead(Image& image) {
  if (!image.reading) return kOutOfSequence;
  image.work.reset();
  image.reading = false;
  return kOk;
}

IoResult readRows(Image& image, StripReader read, IoRows rows, PIXR* raster, int32_t rasterRow,
                  int32_t* rowsDone, StripOrder order) {
  *rowsDone = 0;
  if (!image.reading) return kOutOfSequence;
  if (std::min({rows.first, rows.count, rasterRow}) < 0) return kInvalidParameter;
  const ImageDesc& desc = image.desc;
  // Rows past the image's end are cut off, not refused. With a height of 1000, 64 rows from 990
  // give 10, and a start at 1200 gives 0 rows and kOk if the raster fits.
  const int32_t wanted = std::min(rows.count, std::max(desc.size.height - rows.first, 0));
  MRC_TRY(checkDecodable(desc.type, desc.compression));
  MRC_TRY(checkRaster(raster, desc.type, desc.size.width, int64_t{rasterRow} + wanted));

  // Each turn delivers the part of one strip that is still wanted. After a failure, rowsDone tells
  // how many rows were delivered before it.
  while (*rowsDone < wanted) {
    const int32_t row = rows.first + *rowsDone;
    IoStrip strip;
    MRC_TRY(stripOfRow(image, row, &strip));
    StripTrail& trail = image.work->trail;
    if (order == StripOrder::kThroughCache) MRC_TRY(checkOrder(trail, image, strip, row));
    // For a strip of rows 64 to 127 and row 100, at most 28 rows are left in it; if 10 are wanted,
    // 10 are taken.
    const int32_t count = std::min(wanted - *rowsDone, strip.rows.first + strip.rows.count - row);
    if (count <= 0) return kCorrupt;  // The strips' own heights fall short of the image's.
    const Band band(*raster, {rasterRow + *rowsDone, count}, image.options);
    MRC_TRY(deliverStrip(image, read, strip, row, band));
    // Updated only after delivery, so a strip that failed does not count as the last one.
    trail = {strip.rows, std::max(trail.tallest, strip.rows.count)};
    *rowsDone += count;
  }
  return kOk;
}

IoResult readRowsToPixr(IPWState* state, Image& image, StripReader read, IoRows rows, PIXR* raster,
                        int32_t rasterRow, int32_t* rowsDone) {
  MRC_TRY(readRows(image, read, rows, raster, rasterRow, rowsDone));
  // The palette is attached once, by the read that begins at row 0, and only if that read
  // succeeds.
  return rows.first == 0 && hasPalette(image.desc.type) ? attachPalette(state, image, raster) : kOk;
}

void copyCachedRows(const StripCache& cache, int32_t row, const Band& band) {
  // The cache's raster starts at the strip's first row: with rows from 64 on cached, image row 100
  // is its row 36.
  const Band cached(*cache.raster, {row - cache.rows.first, band.rows().count});
  for (size_t c = 0; c < band.planes().size(); ++c) {
    const PlaneView& plane = band.planes()[c];
    for (int32_t y = 0; y < plane.height; ++y) {
      // Whole words are copied, and the last may carry pixels of the wider stored strip beyond the
      // band's width. They are cleared afterwards.
      std::copy_n(cached.planes()[c].words(y), plane.wordsPerRow(), plane.words(y));
      clearBeyondWidth(plane.row(y), plane.width, plane.depth);
    }
  }
}

IoResult decompress(Image& image, StripDecoder decode, const IoCodedStrip& strip, PIXR* raster,
                    IoRows rows, int32_t* rowsDone) {
  *rowsDone = 0;
  // An empty strip succeeds with 0 rows, before the raster is looked at.
  if (strip.data.empty()) return kOk;
  if (rows.first < 0 || rows.count <= 0) return kInvalidParameter;
  MRC_TRY(checkDecodable(strip.type, strip.compression));
  // Asks for one row at rows.first, which keeps the count below at 1 or more. A raster of 100
  // rows, entered at 90 with 64 asked for, takes 10.
  MRC_TRY(checkRaster(raster, strip.type, image.desc.storedWidth, int64_t{rows.first} + 1));
  rows.count = std::min(rows.count, shapeOf(*raster).height - rows.first);

  // Works outside a read phase too. The workspace then stays with the image until finishRead or
  // the image's end.
  MRC_TRY(prepareWorkspace(image));
  MRC_TRY(decode(image, strip, Band(*raster, rows)));
  *rowsDone = rows.count;
  return kOk;
}

IoResult assembleLayer(Image& first, const IoImageInfo& layer, const AssemblyRules& rules,
                       IoReadOptions options, PIXR* raster, int32_t* rowsDone) {
  if (layer.image != &first) return kInternalError;
  MRC_TRY(checkDecodable(layer.type, first.desc.compression));
  MRC_TRY(checkRaster(raster, layer.type, layer.size.width, layer.size.height));
  // checkRaster accepts a taller raster, but a layer must fill its raster exactly.
  if (shapeOf(*raster).height != layer.size.height) return kInvalidParameter;

  // A single image is the whole layer, so it is decoded straight into the caller's raster, without
  // the extra raster and the drawing that several images need.
  const bool alone = imageCountOf(first.page.layerCounts, first.desc.layer) == 1;
  MRC_TRY(alone ? readImage(first, rules.read, options, raster)
                : drawImages(first, layer, rules, options, raster));
  *rowsDone = layer.size.height;
  return kOk;
}

}  // namespace mrc::tiff
