// Raw, CCITT and JPEG strips.
#include "iolayer/src/tiff/decoders.h"

#include <cstring>

#include "imagelib/codecs/jpeg/iw_djpeg.h"
#include "imagelib/core/pcconv.h"
#include "iolayer/src/tiff/description.h"

namespace mrc::tiff {
namespace {

using enum IoResult;

// Turns the bytes of one strip into rows of a raster. A band fixes the rows and the view of each
// channel, and the decoders write only through those views. Raw strips are measured before the
// first row is written; CCITT strips go through a loop whose result and row progress are judged
// together. The CCITT and JPEG decoders borrow their state from the image's work area.
size_t wholeWordBytes(const PlaneView& plane) {
  return static_cast<size_t>(plane.wordsPerRow()) * kWordBytes;
}

}  // namespace

Band::Band(PIXR& raster, IoRows rows, IoReadOptions options)
    : raster_(raster),
      rows_(rows),
      channels_(raster.channelCount),
      wasClear_((options & kReadIntoZeros) != 0) {
  // Each view is cut down to the band, so row 0 of a plane is row `rows.first` of the raster.
  for (size_t c = 0; c < channels_; ++c) {
    planes_[c] = viewOf(raster, static_cast<int32_t>(c)).band(rows.first, rows.count);
  }
}

IoResult checkDecodable(IoImageType type, IoCompressionClass compression) {
  using enum IoImageType;
  using enum IoCompressionClass;
  // Types that follow kColor8 are refused by their order alone, so the place of a new type in the
  // enumeration matters here.
  if (type == kNone || type == kColor4 || type > kColor8) return kUnsupported;
  switch (compression) {
    case kModifiedHuffman:
    case kT4OneDimensional:
    case kT4TwoDimensional:
    case kT6:
    case kLd: return type == kBitonal ? kOk : kUnsupported;
    case kJpeg:
    case kWavelet: return type == kBitonal ? kUnsupported : kOk;
    default: return kOk;
  }
}

void clearRows(const Band& band) {
  if (band.wasClear()) return;
  for (const PlaneView& plane : band.planes()) {
    for (int32_t y = 0; y < plane.height; ++y) std::memset(plane.row(y), 0, wholeWordBytes(plane));
  }
}

IoResult copyRawRows(Bytes strip, const Band& band, bool invert) {
  const size_t rowBytes = ceilDiv(int64_t{band.first().width} * band.first().depth, 8);
  // Each channel must find its whole share: three channels of 100 rows of 10 bytes need 3000
  // bytes, and 2999 / 3 = 999 falls short of 1000. Bytes in excess are ignored.
  if (strip.size() / band.planes().size() < rowBytes * band.rows().count) return kCorrupt;
  ByteReader rows(strip, std::endian::native);
  for (const PlaneView& plane : band.planes()) {
    for (int32_t y = 0; y < plane.height; ++y) {
      // A row's bytes may end inside its last word; the rest of that word ends in zeros.
      copyBytesToLine(rows.take(rowBytes).data(), static_cast<int32_t>(rowBytes), plane.row(y),
                      invert);
      // The padding bits of a row's last byte come from the file and may be set; a 1-bit row of 17
      // pixels has 7 of them.
      clearBeyondWidth(plane.row(y), plane.width, plane.depth);
    }
  }
  return kOk;
}

IoResult splitRawPixels(Bytes strip, const Band& band) {
  const std::span<const PlaneView> planes = band.planes();
  const int32_t width = band.first().width;
  const size_t rowBytes = size_t{kColorChannels} * width;
  if (strip.size() < rowBytes * band.rows().count) return kCorrupt;
  for (int32_t y = 0; y < band.rows().count; ++y) {
    // Has to precede the kernel, since this word may also hold the row's last pixels.
    for (const PlaneView& plane : planes) plane.words(y)[plane.wordsPerRow() - 1] = 0;
    // The kernel gives a pixel's first byte to its last channel.
    ip_pixels24ToPlanes(&strip[y * rowBytes],
                        {planes[2].row(y), planes[1].row(y), planes[0].row(y)}, width);
  }
  return kOk;
}

IoResult outcomeOf(IpwResult result, const RowProgress& progress) {
  // Running out of a whole strip, and a code that cannot be, are both damage to the strip.
  if (result == IpwResult::kBufferOverflow || result == IpwResult::kDecodeError) return kCorrupt;
  MRC_TRY(fromLibrary(result));
  // A decoder can stop without an error before it has filled the rows, so success alone is not
  // enough.
  return progress.rowsComplete ? kOk : kCorrupt;
}

IoResult decodeCcitt(Image& image, CcittLoop loop, T4Format format, Bytes strip, const Band& band) {
  const auto decodeInto = [&](const PlaneView& rows) {
    // Initialised inside the lambda so that the real pass starts afresh after a dry run.
    MMRState& mmr = image.work->mmr;
    MRC_TRY(fromLibrary(i_initMMRState(mmr, image.file.allocator(), rows.width, format)));
    RowProgress progress;
    const IpwResult result = loop(mmr, rows, {strip}, progress, false);
    return outcomeOf(result, progress);
  };
  // Clearing touches every row, so a strip that seems too short for them has a dry run first.
  const PlaneView& rows = band.first();
  if (!band.wasClear() && wholeWordBytes(rows) * rows.height > kDoubtfulExpansion * strip.size()) {
    // This view has dimensions but no pixel memory. A strip that fails here returns before the
    // band is touched.
    MRC_TRY(decodeInto({.width = rows.width, .height = rows.height, .depth = rows.depth}));
  }
  clearRows(band);
  return decodeInto(rows);
}

IoResult decodeT6(Image& image, Bytes strip, const Band& band) {
  return decodeCcitt(image, i_decompressRowsMMR, {}, strip, band);
}

IpwResult readJpegBytes(IPWState* state, void* source, MutableBytes buffer, size_t* delivered) {
  // Nothing is kept here between calls: how far reading has got is held by the Bytes behind
  // `source`.
  const JpegSource memory = jpegSourceOver(*static_cast<Bytes*>(source));
  return memory.read(state, memory.handle, buffer, delivered);
}

IoResult decodeJpeg(Image& image, JpegComponents components, Bytes strip, const Band& band) {
  return fromLibrary(
      iw_jpegDecodeToPlanes(image.work->state, jpegSourceOver(strip), components, band.planes()));
}

}  // namespace mrc::tiff
