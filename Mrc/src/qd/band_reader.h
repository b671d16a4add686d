// BandReader, the base of the tasks that render their rows a band at a time.
#pragma once

#include <cstdint>

#include "Mrc/src/qd/image.h"
#include "Mrc/src/qd/image_task.h"

namespace mrc {

struct RenderSettings {
  static constexpr uint32_t kSize = 48;  // Identifies the layout; not its size in memory.

  uint32_t size = kSize;
  const uint8_t* toneMap = nullptr;  // 256 entries, applied where the pixel type changes.
  uint32_t colorRequest = 0;         // There is no colour management, so it must be 0.
  const uint8_t* palette = nullptr;  // For a palette type; null for the default.
  PixelType pixelType = PixelType::kNone;
  uint32_t flags = kQualityBest | kBinarize | kDitherToBitonal | kUseForeground | kUseBackground;
  Size output;
  Box region;  // The part of the output to deliver.
};

// Delivers each row of a region once, whichever bands cover it and however many a call asks for.
class BandReader : public ImageReader {
 public:
  QK_RESULT ReadStrip(uint8_t* buffer, uint32_t plane, uint32_t rowCount) override {
    return RenderAndRead(buffer, plane, rowCount);
  }
  // Delivers fewer rows only at the region's end. None at all answers kEndOfData.
  QK_RESULT RenderAndRead(uint8_t* buffer, uint32_t plane, uint32_t rowCount);

  bool NeedsRender() const override { return true; }

 protected:
  static constexpr int32_t kDefaultBandRows = 16;

  using ImageReader::ImageReader;

  // Checks the settings and keeps them, with the region cut to the output.
  QK_RESULT configure(const RenderSettings& settings, RowLayout layout);
  // Leaves just `rows` of the output to be delivered.
  void restart(const Box& rows);

  // Renders a band that holds nextRow(), and offers it.
  virtual QK_RESULT RenderBand() = 0;
  // The output rows that no band has brought yet, and the first of them in the order of delivery.
  const Box& pending() const { return pending_; }
  int32_t nextRow() const;
  // The top left of `band` shows `covered` of the output.
  QK_RESULT offer(const Image& band, const Box& covered);

  RenderSettings settings_;
  RowLayout rowLayout_;

 private:
  Box pending_;
  uint32_t rowsAvailable_ = 0;
};

}  // namespace mrc
