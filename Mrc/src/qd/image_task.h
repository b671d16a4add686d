// Tasks, which move rows between a caller's buffer and an image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "Mrc/src/support/api_object.h"
#include "base/buffer.h"

namespace mrc {

class Image;

// Task flags. With none, the caller's rows run top-down, colour pixels are red, green, blue, and a
// bitonal 1 is white.
inline constexpr uint32_t kTaskBgr = 0x01;
inline constexpr uint32_t kTaskBottomUp = 0x02;
inline constexpr uint32_t kTaskInvert = 0x04;
inline constexpr uint32_t kTaskPlanar = 0x08;     // Each call names one plane, from 1 to 3.
inline constexpr uint32_t kTaskSwapWords = 0x10;  // Reverses the bytes of every 32-bit word.

// How the caller lays out its rows, which need no alignment.
struct RowLayout {
  uint32_t flags = 0;
  int32_t stride = 0;  // May be negative.

  bool has(uint32_t flag) const { return (flags & flag) != 0; }
};

// A strip continues where its plane's last transfer ended; lines start where the caller says. What
// a task does not offer answers kNotImplemented.
class ImageTask : public ApiObject {
 public:
  virtual QK_RESULT ReadStrip(uint8_t* buffer, uint32_t plane, uint32_t rowCount);
  virtual QK_RESULT ReadLines(uint8_t* buffer, uint32_t plane, uint32_t line, uint32_t rowCount);
  virtual QK_RESULT WriteStrip(const uint8_t* buffer, uint32_t plane, uint32_t rowCount);
  virtual QK_RESULT WriteLines(const uint8_t* buffer, uint32_t plane, uint32_t line,
                               uint32_t rowCount);

  virtual bool NeedsRender() const { return false; }
  // The image whose dither state can outlive a task that renders.
  virtual Image* ditheredImage() const { return nullptr; }

 protected:
  using ApiObject::ApiObject;
};

// What reading and writing share: the rows of one raster, and how far each plane has come.
class RasterTask : public ImageTask {
 public:
  void ResetRowPositions();
  const RowLayout& layout() const { return layout_; }

 protected:
  // Rows that were found to lie inside the raster, in the order of the transfer.
  struct RowRun {
    int32_t channel = 0;
    int32_t first = 0;
    int32_t step = 1;
    int32_t count = 0;

    int32_t row(int32_t index) const { return first + index * step; }
  };

  using ImageTask::ImageTask;

  QK_RESULT attach(const PIXR& raster, const Box& window, RowLayout layout);
  // Checks a request and moves the plane's position past it. No `firstRow` means that position.
  QK_RESULT claimRows(uint32_t plane, std::optional<int64_t> firstRow, uint32_t rowCount,
                      RowRun* run);
  int64_t rowOfLine(uint32_t line) const;

  bool interleaved() const { return channelCount_ > 1 && !layout_.has(kTaskPlanar); }
  bool inverted() const { return layout_.has(kTaskInvert) != (channels_[0].depth == 1); }
  // The bytes of one row in the caller's form, padded to whole words.
  size_t paddedRowBytes() const;
  // As many of them as the caller's stride has room for.
  size_t callerRowBytes() const;
  // A colour row that is neither swapped nor inverted needs no room for its padding, only for its
  // pixels: they go straight between the caller's row and the raster.
  bool movesPixelsOnly() const {
    return interleaved() && !inverted() && !layout_.has(kTaskSwapWords) &&
           callerRowBytes() >= size_t{kColorChannels} * width_;
  }
  bool needsScratch() const { return callerRowBytes() < paddedRowBytes() && !movesPixelsOnly(); }

  // The rows of the window at the raster's full width. Unless kTaskBgr is set, an interleaved
  // raster's outer channels have changed places.
  std::array<PlaneView, kColorChannels> channels_;
  int32_t channelCount_ = 0;
  int32_t left_ = 0;
  int32_t width_ = 0;
  Buffer<uint8_t> scratch_;

 private:
  std::optional<int32_t> PlaneIndex(uint32_t plane) const;
  void SwapOuterChannels();

  RowLayout layout_;
  std::array<int64_t, kColorChannels> positions_ = {};
};

// Delivers an image's rows. Their padding is the same whatever lies beside them in the raster.
class ImageReader : public RasterTask {
 public:
  explicit ImageReader(ApiContext& owner) : RasterTask(owner) {}

  // Starts at the first row of the image, or of a window inside it. The image stays the caller's.
  // Calling it again, as for each band, is cheap.
  QK_RESULT Init(const Image& image, RowLayout layout, std::optional<Box> window = {});

  QK_RESULT ReadStrip(uint8_t* buffer, uint32_t plane, uint32_t rowCount) override;
  QK_RESULT ReadLines(uint8_t* buffer, uint32_t plane, uint32_t line, uint32_t rowCount) override;
  QK_RESULT ReadRows(uint8_t* buffer, uint32_t plane, std::optional<int64_t> firstRow,
                     uint32_t rowCount);

 private:
  uint8_t* windowRow(int32_t channel, int32_t y);

  Buffer<uint32_t> shifted_;  // One line of each channel, for a window that starts inside a word.
};

// Takes rows into an image. What lies beyond its width is dropped, so the frame stays clear.
class ImageWriter final : public RasterTask {
 public:
  explicit ImageWriter(ApiContext& owner) : RasterTask(owner) {}

  // The image stays the caller's.
  QK_RESULT Init(Image& image, RowLayout layout);
  QK_RESULT GetImage(PIXR** raster) const;

  QK_RESULT WriteStrip(const uint8_t* buffer, uint32_t plane, uint32_t rowCount) override;
  QK_RESULT WriteLines(const uint8_t* buffer, uint32_t plane, uint32_t line,
                       uint32_t rowCount) override;
  QK_RESULT WriteRows(const uint8_t* buffer, uint32_t plane, std::optional<int64_t> firstRow,
                      uint32_t rowCount);

 private:
  PIXR* raster_ = nullptr;
};

}  // namespace mrc
