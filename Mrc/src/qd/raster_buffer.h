// RasterBuffer, a store of rows that is backed by a raster or by a plain block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Mrc/src/support/row_transfer.h"
#include "base/buffer.h"
#include "base/bytes.h"
#include "imagelib/core/ops_services.h"
#include "imagelib/core/pixr.h"

namespace mrc {

enum class MRC_MUST_USE BufferResult { kOk = 0, kFailure = 1, kOutOfMemory = 2, kBadArgument = 3 };

struct BufferFormat {
  Size size;
  int32_t bitsPerPixel = 0;  // 1, 4, 8 or 24.
  int32_t stride = 0;        // Of the caller's rows.
  uint32_t flags = 0;        // Those of PutImageRows.
};

// A transfer is cut off at the buffer's last row.
class RasterBuffer {
 public:
  virtual ~RasterBuffer() = default;

  virtual BufferResult Create(const BufferFormat& format) = 0;
  // As a framed copy of the caller's rows, which neither kind is able to make.
  virtual BufferResult CreateFramed(const BufferFormat& format, Resolution resolution,
                                    uint8_t* data) = 0;
  virtual void Free() = 0;

  virtual BufferResult PutRows(const uint8_t* rows, int32_t first, int32_t count) = 0;
  // For rows that are `stride` apart.
  virtual BufferResult PutRowsChecked(const uint8_t* rows, int32_t first, int32_t count,
                                      int32_t stride) = 0;
  virtual BufferResult GetRows(uint8_t* rows, int32_t first, int32_t count) = 0;
  virtual void ClearRows(int32_t first, int32_t count) = 0;
  virtual void SetInvert(bool invert);

  // The first pixel of each channel of a raster.
  virtual BufferResult channelData(ChannelRows* /*origins*/) { return BufferResult::kFailure; }
  virtual int64_t stride() const { return format_.stride; }
  int64_t totalBytes() const { return stride() * format_.size.height; }
  virtual uint8_t* block() { return nullptr; }
  virtual PIXR* raster() { return nullptr; }

 protected:
  BufferResult Setup(const BufferFormat& format);
  void Reset() { format_ = {}; }
  bool has(uint32_t flag) const { return (format_.flags & flag) != 0; }
  int32_t rowsInside(int32_t first, int32_t count) const;

  BufferFormat format_;
};

class IpwRasterBuffer final : public RasterBuffer {
 public:
  explicit IpwRasterBuffer(IPWState* state) : state_(state), raster_(state) {}

  BufferResult Create(const BufferFormat& format) override;
  BufferResult CreateFramed(const BufferFormat& format, Resolution resolution,
                            uint8_t* data) override;
  void Free() override;

  BufferResult PutRows(const uint8_t* rows, int32_t first, int32_t count) override;
  // Ignores rows of any stride but its own.
  BufferResult PutRowsChecked(const uint8_t* rows, int32_t first, int32_t count,
                              int32_t stride) override;
  BufferResult GetRows(uint8_t* rows, int32_t first, int32_t count) override;
  void ClearRows(int32_t first, int32_t count) override;

  BufferResult channelData(ChannelRows* origins) override;
  int64_t stride() const override { return raster_ ? viewOf(*raster_).stride : 0; }
  PIXR* raster() override { return raster_.get(); }

 private:
  // In the order that puts the first byte of a caller's pixel in the last.
  std::span<const PlaneView> planes() const { return {planes_.data(), (*raster_).channelCount}; }
  int32_t rasterRow(int32_t row) const;
  RowTransfer transfer() const;
  size_t sharedBytes() const;

  IPWState* state_;
  OwnedPixr raster_;
  std::array<PlaneView, kColorChannels> planes_;
  Buffer<uint8_t> scratch_;  // One of the caller's rows, padded to whole words.
};

class MemoryRasterBuffer final : public RasterBuffer {
 public:
  BufferResult Create(const BufferFormat& format) override;
  BufferResult CreateFramed(const BufferFormat&, Resolution, uint8_t*) override {
    return BufferResult::kFailure;
  }
  void Free() override;

  BufferResult PutRows(const uint8_t* rows, int32_t first, int32_t count) override {
    return PutRowsChecked(rows, first, count, format_.stride);
  }
  BufferResult PutRowsChecked(const uint8_t* rows, int32_t first, int32_t count,
                              int32_t stride) override;
  BufferResult GetRows(uint8_t* rows, int32_t first, int32_t count) override;
  void ClearRows(int32_t first, int32_t count) override;
  void SetInvert(bool /*invert*/) override {}

  uint8_t* block() override { return block_.data(); }

 private:
  uint8_t* rowAt(int32_t row) { return block_.data() + stride() * row; }
  void CopyRows(const uint8_t* from, size_t fromStride, uint8_t* to, int32_t count) const;

  Buffer<uint8_t> block_;
};

void InvertBytes(MutableBytes bytes);
void FlipRowsVertically(uint8_t* rows, size_t rowBytes, int32_t count);

}  // namespace mrc
