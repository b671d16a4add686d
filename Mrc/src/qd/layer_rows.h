// LayerRows, the rows of a foreground or background at the scale of the output.
#pragma once

#include <cstdint>

#include "Mrc/src/qd/image.h"
#include "imagelib/ops/color.h"
#include "imagelib/ops/column_map.h"

namespace mrc {

// Reads a layer of 8-bit channels in place and holds one row, so that each of the layer's rows is
// widened once, however many output rows show it. The layer lies on a white canvas, whose edges
// are repeated beyond it. Rows, columns and areas count from the canvas's corner.
class LayerRows {
 public:
  // Output pixels per pixel of the layer.
  struct Scale {
    Fraction x;
    Fraction y;
  };

  // `canvas` is in the layer's pixels, and not empty.
  LayerRows(Image& layer, const Box& canvas, Scale scale)
      : layer_(layer), canvas_(canvas), scale_(scale) {}

  // For rows of `width` pixels that start at `column`.
  QK_RESULT prepare(int32_t column, int32_t width);
  // Whether `area` can be scaled smoothly to cover `output`.
  QK_RESULT checkSmoothing(Box area, Size output);

  // The band's first output row shows row `top`.
  void startBand(int32_t top) { top_ = top; }
  // Output row `y` of the band, valid until the next call. A gray layer serves every channel.
  const ChannelRows& row(int32_t y);

 private:
  void load(int32_t row);

  Image& layer_;
  Box canvas_;
  Scale scale_;
  ColumnMap columns_;
  IndexColors colors_ = {};
  Buffer<uint8_t> storage_;
  ChannelRows lines_ = {};
  uint8_t* indices_ = nullptr;  // Null unless the layer has a palette.
  uint8_t* margins_ = nullptr;  // White beside the layer, else 0. Null if it spans the canvas.
  ChannelRows white_ = {};
  int32_t top_ = 0;
  int32_t loaded_ = -1;
};

}  // namespace mrc
