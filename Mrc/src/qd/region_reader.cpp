// ImageRegionReader, the task that delivers a region of one image at another size and type.
#include "Mrc/src/qd/region_reader.h"

#include <algorithm>

namespace mrc {

using enum QK_RESULT;

ImageRegionReader::~ImageRegionReader() {
  // The source is the caller's and may have been destroyed before the task, so it is looked up by
  // handle. If it is still there, its dither state must not keep a target from a task that is
  // going away.
  if (Image* source = findHandle<Image>(source_)) source->ditherState().setTarget(nullptr);
}

QK_RESULT ImageRegionReader::Init(Image& source, RowLayout layout, int32_t bandRows,
                                  const RenderSettings& options) {
  // Has to come first, as the steps below read and adjust settings_.
  MRC_TRY(configure(options, layout));
  source_ = source.handle();
  const bool defaultSuffices =
      !isPalette(source.pixelType()) && IsDefaultPalette(options.pixelType, options.palette);
  // A palette that changes nothing is dropped before needsProcessing, which takes any palette left
  // as a reason to render.
  if (defaultSuffices || source.IsSamePalette(options.palette)) settings_.palette = nullptr;
  if (!needsProcessing(source)) return ImageReader::Init(source, layout);

  // Zero or a negative count selects the default, and a band is never higher than the region: 64
  // rows asked for a region of 40 give 40.
  bandRows_ = std::min(bandRows > 0 ? bandRows : kDefaultBandRows, settings_.region.height);
  return Image::Create(owner(), options.pixelType, {settings_.region.width, bandRows_},
                       source.resolution(), &band_);
}

bool ImageRegionReader::needsProcessing(const Image& source) const {
  return settings_.palette || settings_.toneMap || settings_.pixelType != source.pixelType() ||
         settings_.output != source.size() || settings_.region != ImageBounds(source);
}

QK_RESULT ImageRegionReader::ReadStrip(uint8_t* buffer, uint32_t plane, uint32_t rowCount) {
  // NOLINTNEXTLINE(bugprone-parent-virtual-call): without a band there is nothing to render.
  if (!band_) return ImageReader::ReadStrip(buffer, plane, rowCount);
  return RenderAndRead(buffer, plane, rowCount);
}

QK_RESULT ImageRegionReader::ReadLines(uint8_t* buffer, uint32_t plane, uint32_t line,
                                       uint32_t rowCount) {
  if (!band_) return BandReader::ReadLines(buffer, plane, line, rowCount);
  Box rest = settings_.region;
  const bool upwards = rowLayout_.has(kTaskBottomUp);
  const int64_t skipped = upwards ? line : int64_t{line} - rest.y;
  if (skipped < 0 || skipped >= rest.height) return kBadParam;
  rest.height -= static_cast<int32_t>(skipped);
  if (!upwards) rest.y += static_cast<int32_t>(skipped);
  restart(rest);
  return RenderAndRead(buffer, plane, rowCount);
}

QK_RESULT ImageRegionReader::RenderBand() {
  Image* source = findHandle<Image>(source_);
  if (!source) return kNotImplemented;

  Box covered = pending();
  covered.height = std::min(covered.height, bandRows_);
  // Bottom-up, nextRow is the band's lowest row: 149 with 16 rows gives y 134.
  if (rowLayout_.has(kTaskBottomUp)) covered.y = nextRow() - covered.height + 1;
  // Rendering fills its whole target, so a short band needs a short image.
  if (band_->size() != covered.size()) {
    MRC_TRY(
        Image::Create(owner(), settings_.pixelType, covered.size(), source->resolution(), &band_));
  }

  // Must stay in scope until RenderRegion has returned.
  const Image::HiddenLayers unused(*source, settings_.flags);
  // The band is in output coordinates, so its source area has to be scaled: with an output half
  // the source's size, a band 10 rows high draws on about 20 source rows.
  MRC_TRY(source->RenderRegion({.source = MapRect(covered, source->size(), settings_.output),
                                .position = covered.corner(),
                                .output = settings_.output,
                                .flags = settings_.flags,
                                .toneMap = settings_.toneMap,
                                .palette = settings_.palette},
                               *band_));
  return offer(*band_, covered);
}

}  // namespace mrc
