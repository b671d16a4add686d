// LayerRows, the rows of a foreground or background at the scale of the output.
#include "Mrc/src/qd/layer_rows.h"

#include <algorithm>
#include <utility>

namespace mrc {

using enum QK_RESULT;

namespace {

std::optional<ScaleRatio> ratioOf(Fraction scale) {
  if (!std::in_range<int32_t>(std::max(scale.numerator, scale.denominator))) return std::nullopt;
  return ScaleRatio{static_cast<int32_t>(scale.numerator), static_cast<int32_t>(scale.denominator)};
}

}  // namespace

QK_RESULT LayerRows::prepare(int32_t column, int32_t width) {
  const Fraction step = scale_.x.inverse();
  MRC_TRY(IpwToResult(columns_.build(layer_.allocator(), layer_.plane(), width, [&](int32_t x) {
    return int64_t{column} + step.timesRoundedDown(x);
  })));

  const size_t bytes = columns_.rowBytes();
  if (!storage_.allocate(layer_.allocator(), bytes * (kColorChannels + 1))) {
    return kOutOfMemory;
  }
  for (size_t c = 0; c < lines_.size(); ++c) {
    lines_[c] = storage_.data() + (isGray(layer_.pixelType()) ? 0 : c * bytes);
  }
  if (isPalette(layer_.pixelType())) {
    indices_ = storage_.data() + kColorChannels * bytes;
    for (size_t i = 0; i < colors_.size(); ++i) colors_[i] = paletteEntry(layer_.palette(), i);
  }
  return kOk;
}

// The library smooths only where the size stays the same, and then the pixels do too. So its answer
// is wanted and its result is not.
QK_RESULT LayerRows::checkSmoothing(Box area, Size output) {
  if (scale_.x == Fraction{} && scale_.y == Fraction{}) return kOk;
  const std::optional<ScaleRatio> x = ratioOf(scale_.x);
  const std::optional<ScaleRatio> y = ratioOf(scale_.y);
  if (!x || !y) return kNotImplemented;

  // Smoothing looks one row ahead.
  area.width = std::max(area.width, scale_.x.inverse().timesRoundedUp(output.width));
  area.height = saturate<int32_t>(
      int64_t{1} + std::max(area.height, scale_.y.inverse().timesRoundedUp(output.height)));
  area = intersect(area, ImageBounds(layer_));
  if (area.empty()) return kOk;

  OwnedImage piece;
  MRC_TRY(layer_.Crop(area, &piece));
  OwnedPixr scaled(layer_.state());
  return IpwToResult(
      w_convertResolution(layer_.state(), piece->raster(), {*x, *y}, true, scaled.slot()));
}

const ChannelRows& LayerRows::row(int32_t y) {
  const int64_t wanted = int64_t{top_} + scale_.y.inverse().timesRoundedDown(y);
  const auto row = static_cast<int32_t>(std::min<int64_t>(wanted, layer_.GetHeight() - 1));
  if (std::exchange(loaded_, row) == row) return lines_;

  for (int32_t c = 0; c < layer_.channels(); ++c) {
    columns_.mapRow(layer_.plane(c).row(row), indices_ ? indices_ : lines_[c]);
  }
  if (indices_) ip_paletteToColorLine(indices_, 8, 0, colors_, lines_, columns_.width());
  return lines_;
}

}  // namespace mrc
