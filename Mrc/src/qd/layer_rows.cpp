// LayerRows, the rows of a foreground or background at the scale of the output.
#include "Mrc/src/qd/layer_rows.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "imagelib/ops/line_pixels.h"

namespace mrc {

using enum QK_RESULT;

namespace {

// The lines in storage, after one for each channel.
enum Line { kIndexLine = kColorChannels, kMarginLine, kWhiteLine, kLineCount };

constexpr uint32_t kWhite = 255;

int64_t nearestWithin(int32_t length, int64_t index) {
  return std::clamp<int64_t>(index, 0, length - 1);
}

std::optional<ScaleRatio> ratioOf(Fraction scale) {
  if (!std::in_range<int32_t>(std::max(scale.numerator, scale.denominator))) return std::nullopt;
  return ScaleRatio{static_cast<int32_t>(scale.numerator), static_cast<int32_t>(scale.denominator)};
}

}  // namespace

QK_RESULT LayerRows::prepare(int32_t column, int32_t width) {
  const Fraction step = scale_.x.inverse();
  const auto columnOf = [&](int32_t x) {
    return canvas_.x + nearestWithin(canvas_.width, int64_t{column} + step.timesRoundedDown(x));
  };
  MRC_TRY(IpwToResult(columns_.build(layer_.allocator(), layer_.plane(), width, columnOf)));

  const size_t bytes = columns_.rowBytes();
  if (!storage_.allocate(layer_.allocator(), bytes * kLineCount)) return kOutOfMemory;
  const auto line = [&](size_t index) { return storage_.data() + index * bytes; };
  for (size_t c = 0; c < lines_.size(); ++c) lines_[c] = line(isGray(layer_.pixelType()) ? 0 : c);

  white_.fill(line(kWhiteLine));
  packLine<8>(white_[0], width, [](size_t) { return kWhite; });
  const int32_t layerWidth = layer_.GetWidth();
  if (canvas_.x < 0 || int64_t{canvas_.x} + canvas_.width > layerWidth) {
    margins_ = line(kMarginLine);
    packLine<8>(margins_, width, [&](size_t x) {
      const int64_t own = columnOf(static_cast<int32_t>(x));
      return own < 0 || own >= layerWidth ? kWhite : 0;
    });
  }
  if (isPalette(layer_.pixelType())) {
    indices_ = line(kIndexLine);
    for (size_t i = 0; i < colors_.size(); ++i) colors_[i] = paletteEntry(layer_.palette(), i);
  }
  return kOk;
}

// The library smooths only where the size stays the same, and then the pixels do too. So its answer
// is wanted and its result is not, and a blank piece will do. Where the area lies past the layer's
// edge, that edge would be resampled in its place, and the answer is the same.
QK_RESULT LayerRows::checkSmoothing(Box area, Size output) {
  if (scale_.x == Fraction{} && scale_.y == Fraction{}) return kOk;
  const std::optional<ScaleRatio> x = ratioOf(scale_.x);
  const std::optional<ScaleRatio> y = ratioOf(scale_.y);
  if (!x || !y) return kNotImplemented;

  // Smoothing looks one row ahead.
  area.width = std::max(area.width, scale_.x.inverse().timesRoundedUp(output.width));
  area.height = saturate<int32_t>(
      int64_t{1} + std::max(area.height, scale_.y.inverse().timesRoundedUp(output.height)));
  const Size size = {std::min(area.width, canvas_.width), std::min(area.height, canvas_.height)};

  OwnedImage piece;
  MRC_TRY(Image::Create(layer_.owner(), layer_.pixelType(), size, layer_.resolution(), &piece));
  OwnedPixr scaled(layer_.state());
  return IpwToResult(
      w_convertResolution(layer_.state(), piece->raster(), {*x, *y}, true, scaled.slot()));
}

const ChannelRows& LayerRows::row(int32_t y) {
  const int64_t wanted = int64_t{top_} + scale_.y.inverse().timesRoundedDown(y);
  const int64_t row = canvas_.y + nearestWithin(canvas_.height, wanted);
  if (row < 0 || row >= layer_.GetHeight()) return white_;
  if (row != loaded_) load(static_cast<int32_t>(row));
  return lines_;
}

void LayerRows::load(int32_t row) {
  loaded_ = row;
  for (int32_t c = 0; c < layer_.channels(); ++c) {
    columns_.mapRow(layer_.plane(c).row(row), indices_ ? indices_ : lines_[c]);
  }
  if (indices_) ip_paletteToColorLine(indices_, 8, 0, colors_, lines_, columns_.width());
  if (!margins_) return;
  for (uint8_t* line : lines_) {
    std::transform(line, line + columns_.rowBytes(), margins_, line, std::bit_or<uint8_t>());
  }
}

}  // namespace mrc
