// The strip decoders that both containers use. Each writes every word of its band's rows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "imagelib/codecs/jpeg/iw_djpeg.h"
#include "iolayer/src/tiff/model.h"

namespace mrc::tiff {

// Some rows of a raster, in all its channels.
class Band {
 public:
  Band(PIXR& raster, IoRows rows, IoReadOptions options = 0);

  PIXR& raster() const { return raster_; }
  IoRows rows() const { return rows_; }
  std::span<const PlaneView> planes() const { return std::span(planes_).first(channels_); }
  const PlaneView& first() const { return planes_[0]; }
  // Before anything was decoded into it.
  bool wasClear() const { return wasClear_; }

 private:
  PIXR& raster_;
  IoRows rows_;
  size_t channels_;
  bool wasClear_;
  std::array<PlaneView, kMaxChannels> planes_;
};

// kUnsupported for a type that has no raster, or that the compression cannot yield.
IoResult checkDecodable(IoImageType type, IoCompressionClass compression);

// Comes before anything else is written to the band.
void clearRows(const Band& band);

// The strip holds one channel's rows after another's, each padded to whole bytes.
IoResult copyRawRows(Bytes strip, const Band& band, bool invert = false);
// The strip holds R, G, B for one pixel after another.
IoResult splitRawPixels(Bytes strip, const Band& band);

// The outcome of a CCITT or LD decoder that was given a whole strip.
IoResult outcomeOf(IpwResult result, const RowProgress& progress);

using CcittLoop = decltype(&i_decompressRowsMMR);

IoResult decodeCcitt(Image& image, CcittLoop loop, T4Format format, Bytes strip, const Band& band);
IoResult decodeT6(Image& image, Bytes strip, const Band& band);

// `source` is the Bytes still to be read.
IpwResult readJpegBytes(IPWState* state, void* source, MutableBytes buffer, size_t* delivered);
IoResult decodeJpeg(Image& image, JpegComponents components, Bytes strip, const Band& band);

}  // namespace mrc::tiff
