// ImageRegionReader, the task that delivers a region of one image at another size and type.
#pragma once

#include <cstdint>

#include "Mrc/src/qd/band_reader.h"

namespace mrc {

class ImageRegionReader final : public BandReader {
 public:
  explicit ImageRegionReader(ApiContext& owner) : BandReader(owner) {}
  ~ImageRegionReader() override;

  // The image stays the caller's. The options name their type, output and region in full.
  QK_RESULT Init(Image& source, RowLayout layout, int32_t bandRows, const RenderSettings& options);

  QK_RESULT ReadStrip(uint8_t* buffer, uint32_t plane, uint32_t rowCount) override;
  // `line` is a row of the output, or counts up from the region's bottom for bottom-up rows.
  QK_RESULT ReadLines(uint8_t* buffer, uint32_t plane, uint32_t line, uint32_t rowCount) override;
  Image* ditheredImage() const override { return findHandle<Image>(source_); }

 private:
  bool needsProcessing(const Image& source) const;
  QK_RESULT RenderBand() override;

  Handle source_ = kNoHandle;
  OwnedImage band_;  // Null when the source is read as it is.
  int32_t bandRows_ = 0;
};

}  // namespace mrc
