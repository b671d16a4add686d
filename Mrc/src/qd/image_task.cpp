// Reading an image's rows out to a caller, and writing a caller's rows into an image.
#include "Mrc/src/qd/image_task.h"

#include <algorithm>
#include <cstdlib>

#include "Mrc/src/qd/image.h"
#include "Mrc/src/support/row_transfer.h"
#include "imagelib/core/rasterop.h"

namespace mrc {

using enum QK_RESULT;

QK_RESULT ImageTask::ReadStrip(uint8_t*, uint32_t, uint32_t) { return kNotImplemented; }
QK_RESULT ImageTask::ReadLines(uint8_t*, uint32_t, uint32_t, uint32_t) { return kNotImplemented; }
QK_RESULT ImageTask::WriteStrip(const uint8_t*, uint32_t, uint32_t) { return kNotImplemented; }
QK_RESULT ImageTask::WriteLines(const uint8_t*, uint32_t, uint32_t, uint32_t) {
  return kNotImplemented;
}

QK_RESULT RasterTask::attach(const PIXR& raster, const Box& window, RowLayout layout) {
  layout_ = layout;
  left_ = window.x;
  width_ = window.width;
  channelCount_ = raster.channelCount;
  for (int32_t c = 0; c < channelCount_; ++c) {
    channels_[c] = viewOf(raster, c).band(window.y, window.height);
  }
  if (interleaved() && !layout_.has(kTaskBgr)) SwapOuterChannels();
  ResetRowPositions();

  if (!needsScratch()) return kOk;
  if (!scratch_.allocate(allocator(), paddedRowBytes())) return kOutOfMemory;
  std::fill(scratch_.begin(), scratch_.end(), 0);
  return kOk;
}

void RasterTask::SwapOuterChannels() { std::swap(channels_.front(), channels_.back()); }

void RasterTask::ResetRowPositions() {
  positions_.fill(layout_.has(kTaskBottomUp) ? channels_[0].height - 1 : 0);
}

std::optional<int32_t> RasterTask::PlaneIndex(uint32_t plane) const {
  if (channelCount_ < 2 || interleaved()) return 0;
  if (plane < 1 || plane > kColorChannels) return std::nullopt;
  return plane - 1;
}

QK_RESULT RasterTask::claimRows(uint32_t plane, std::optional<int64_t> firstRow, uint32_t rowCount,
                                RowRun* run) {
  const std::optional<int32_t> channel = PlaneIndex(plane);
  if (!channel) return kBadParam;
  const int32_t step = layout_.has(kTaskBottomUp) ? -1 : 1;
  const int64_t first = firstRow.value_or(positions_[*channel]);
  const int64_t end = first + step * int64_t{rowCount};

  const int64_t top = step > 0 ? first : end + 1;
  if (top < 0 || top + rowCount > channels_[0].height) return kBadParam;
  positions_[*channel] = end;
  *run = {*channel, static_cast<int32_t>(first), step, static_cast<int32_t>(rowCount)};
  return kOk;
}

int64_t RasterTask::rowOfLine(uint32_t line) const {
  return layout_.has(kTaskBottomUp) ? channels_[0].height - int64_t{line} : line;
}

size_t RasterTask::paddedRowBytes() const {
  return wordsFor(width_, channels_[0].depth * (interleaved() ? channelCount_ : 1)) * kWordBytes;
}

size_t RasterTask::callerRowBytes() const {
  return std::min<size_t>(paddedRowBytes(), std::abs(int64_t{layout_.stride}));
}

QK_RESULT ImageReader::Init(const Image& image, RowLayout layout, std::optional<Box> window) {
  const Box whole = boxOf(shapeOf(*image.raster()).size());
  const Box part = window.value_or(whole);
  if (part.width <= 0 || part.height < 0 || !whole.contains(part)) return kBadParam;
  MRC_TRY(attach(*image.raster(), part, layout));

  const int32_t depth = channels_[0].depth;
  if (left_ * depth % kWordBits == 0) return kOk;
  if (!shifted_.allocate(allocator(), channelCount_ * wordsFor(width_, depth))) return kOutOfMemory;
  // copyBox keeps what a line holds beyond the window's width, so that starts as zeros.
  std::fill(shifted_.begin(), shifted_.end(), 0);
  return kOk;
}

QK_RESULT ImageReader::ReadStrip(uint8_t* buffer, uint32_t plane, uint32_t rowCount) {
  return ReadRows(buffer, plane, std::nullopt, rowCount);
}

QK_RESULT ImageReader::ReadLines(uint8_t* buffer, uint32_t plane, uint32_t line,
                                 uint32_t rowCount) {
  return ReadRows(buffer, plane, rowOfLine(line), rowCount);
}

QK_RESULT ImageReader::ReadRows(uint8_t* buffer, uint32_t plane, std::optional<int64_t> firstRow,
                                uint32_t rowCount) {
  RowRun run;
  MRC_TRY(claimRows(plane, firstRow, rowCount, &run));
  RowTransfer how = {.invert = inverted(), .swapWords = layout().has(kTaskSwapWords)};
  const bool indirect = needsScratch();
  for (int32_t i = 0; i < run.count; ++i) {
    uint8_t* callerRow = buffer + ptrdiff_t{i} * layout().stride;
    uint8_t* to = indirect ? scratch_.data() : callerRow;
    const int32_t y = run.row(i);
    how.nextRow = indirect || i + 1 == run.count ? 0 : layout().stride;
    if (interleaved()) {
      const ChannelRows lines = {windowRow(0, y), windowRow(1, y), windowRow(2, y)};
      if (indirect || callerRowBytes() == paddedRowBytes()) {
        exportColorRow(lines, width_, to, how);
      } else {
        exportColorPixels(lines, width_, {to, callerRowBytes()}, how.nextRow);
      }
    } else {
      exportPlaneRow(windowRow(run.channel, y), width_, channels_[run.channel].depth, to, how);
    }
    if (indirect) std::copy_n(to, callerRowBytes(), callerRow);
  }
  return kOk;
}

// A raster line whose first pixel is the window's.
uint8_t* ImageReader::windowRow(int32_t channel, int32_t y) {
  const PlaneView& plane = channels_[channel];
  const int32_t offset = left_ * plane.depth;
  uint32_t* from = plane.words(y) + offset / kWordBits;
  if (offset % kWordBits == 0) return reinterpret_cast<uint8_t*>(from);

  const int64_t words = wordsFor(width_, plane.depth);
  const PlaneView line = {.origin = reinterpret_cast<uint8_t*>(shifted_.data() + channel * words),
                          .stride = words * kWordBytes,
                          .width = width_,
                          .height = 1,
                          .depth = plane.depth};
  copyBox(line, boxOf(line.size()), plane, {left_, y});
  return line.origin;
}

QK_RESULT ImageWriter::Init(Image& image, RowLayout layout) {
  raster_ = image.raster();
  return attach(*raster_, boxOf(shapeOf(*raster_).size()), layout);
}

QK_RESULT ImageWriter::GetImage(PIXR** raster) const {
  if (!raster) return kBadParam;
  *raster = raster_;
  return kOk;
}

QK_RESULT ImageWriter::WriteStrip(const uint8_t* buffer, uint32_t plane, uint32_t rowCount) {
  return WriteRows(buffer, plane, std::nullopt, rowCount);
}

QK_RESULT ImageWriter::WriteLines(const uint8_t* buffer, uint32_t plane, uint32_t line,
                                  uint32_t rowCount) {
  return WriteRows(buffer, plane, rowOfLine(line), rowCount);
}

QK_RESULT ImageWriter::WriteRows(const uint8_t* buffer, uint32_t plane,
                                 std::optional<int64_t> firstRow, uint32_t rowCount) {
  RowRun run;
  MRC_TRY(claimRows(plane, firstRow, rowCount, &run));
  const auto planes = std::span(channels_).subspan(run.channel, interleaved() ? channelCount_ : 1);
  const RowTransfer how = {.invert = inverted(), .swapWords = layout().has(kTaskSwapWords)};
  const bool indirect = needsScratch();
  for (int32_t i = 0; i < run.count; ++i) {
    const uint8_t* callerRow = buffer + ptrdiff_t{i} * layout().stride;
    if (indirect) std::copy_n(callerRow, callerRowBytes(), scratch_.data());
    const Bytes row =
        indirect ? Bytes(scratch_.data(), paddedRowBytes()) : Bytes(callerRow, callerRowBytes());
    importRow(row, planes, run.row(i), how);
  }
  return kOk;
}

}  // namespace mrc
