// ImageScaler, the tables that an image keeps from one band to the next.
#include "Mrc/src/qd/image_scaler.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Mrc/src/qd/image.h"

namespace mrc {

using enum QK_RESULT;

namespace {

constexpr int32_t kReducedDepth = 4;
constexpr Size kLargestWindow = {8, 3};

// The corners of the colour cube, red most significant, in the default palette of 4 bits.
constexpr int32_t kCornerLevels = 2;
constexpr std::array<uint8_t, 8> kCornerEntries = {0, 12, 10, 14, 9, 13, 11, 15};

}  // namespace

QK_RESULT ImageScaler::PrepareRescale(const Image& image, Size size) {
  if (rescale_ && rescale_->size == size && rescaleSource_ == image.size()) return kOk;
  ReleaseRescale();
  rescaleSource_ = image.size();
  return IpwToResult(w_makeRescaleTable(state(), image.raster(), size, &rescale_));
}

QK_RESULT ImageScaler::PrepareReduce(const Image& source, int32_t bandX, int32_t bandWidth,
                                     Size output) {
  ReleaseDither();
  if (!table_ || table_->source != source.size() || table_->output != output) {
    ReleaseBandState();
    ReleaseTable();
    MRC_TRY(IpwToResult(w_makeArbScaleToGrayTable(state(), output, source.size(), kReducedDepth,
                                                  kLargestWindow, &table_)));
  }
  if (bandState_ && bandX_ == bandX && bandWidth_ == bandWidth) return kOk;
  ReleaseBandState();
  bandX_ = bandX;
  bandWidth_ = bandWidth;
  return IpwToResult(w_makeArbScaleToGrayColumns(state(), table_, bandX, bandWidth, output.width,
                                                 source.raster(), &bandState_));
}

QK_RESULT ImageScaler::PrepareOrderedDither(PixelType type, const uint8_t* map) {
  ReleaseBandState();
  ReleaseTable();
  if (dither_ && ditherType_ == type && std::equal(ditherMap_.begin(), ditherMap_.end(), map)) {
    return kOk;
  }
  ReleaseDither();
  if (!ditherMap_.allocate(allocator(), kMaxPaletteEntries)) return kOutOfMemory;
  std::copy_n(map, ditherMap_.size(), ditherMap_.data());
  ditherType_ = type;
  const int32_t levels = type == PixelType::kPalette4 ? kCornerLevels : kCubeLevels;
  return IpwToResult(
      w_makeOrderedDitherTable(state(), {levels, levels, levels}, {map, map, map}, &dither_));
}

void ImageScaler::ReleaseAll() {
  ReleaseBandState();
  ReleaseTable();
  ReleaseDither();
  ReleaseRescale();
}

// Freeing a table cannot fail.
void ImageScaler::ReleaseRescale() { static_cast<void>(w_freeRescaleTable(state(), &rescale_)); }
void ImageScaler::ReleaseDither() { allocator().release(std::exchange(dither_, nullptr)); }
void ImageScaler::ReleaseBandState() {
  static_cast<void>(w_freeArbScaleToGrayColumns(state(), &bandState_));
}
void ImageScaler::ReleaseTable() { static_cast<void>(w_freeScaleToGrayTable(state(), &table_)); }

QK_RESULT ImageScaler::reduce(const Image& source, Size output, const Box& band, Image& target) {
  MRC_TRY(PrepareReduce(source, band.x, band.width, output));
  return IpwToResult(w_scaleToGrayWithTable(state(), source.raster(), band.y, band.height, table_,
                                            bandState_, target.raster()));
}

QK_RESULT ImageScaler::dither(const Image& source, const Box& rect, Point phase,
                              Image& target) const {
  const RectRec area{rect};
  return IpwToResult(ditherType_ == PixelType::kPalette4
                         ? w_orderedDitherScaled24To4(state(), source.raster(), &area, phase,
                                                      dither_, kCornerEntries.data(),
                                                      target.raster())
                         : w_orderedDitherScaled24To8(state(), source.raster(), &area, phase,
                                                      dither_, target.raster()));
}

}  // namespace mrc
