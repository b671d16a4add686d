// RasterBuffer, a store of rows that is backed by a raster or by a plain block.
#include "Mrc/src/qd/raster_buffer.h"

#include <algorithm>

#include "Mrc/src/qd/pixel_type.h"
#include "Mrc/src/support/api_context.h"
#include "imagelib/core/pcconv.h"

namespace mrc {
namespace {

constexpr int32_t kColorBits = 24;
// BufferFormat carries no resolution, but a raster needs one. CreateFramed uses the caller's
// instead.
constexpr Resolution kNominalResolution = {100, 100};

BufferResult resultOf(IpwResult code) {
  // Tested first, because the general test below would turn it into kFailure and the caller could
  // not tell a lack of memory from other errors.
  if (code == IpwResult::kOutOfMemory) return BufferResult::kOutOfMemory;
  return failed(code) ? BufferResult::kFailure : BufferResult::kOk;
}

}  // namespace

void InvertBytes(MutableBytes bytes) { InvertRowBytes(bytes.data(), bytes.size()); }

void FlipRowsVertically(uint8_t* rows, size_t rowBytes, int32_t count) {
  // Swaps rows from both ends inwards: of 5 rows, 0 and 4 then 1 and 3 change places and row 2
  // stays. With a count of 0 or 1 the loop does not run.
  for (int32_t top = 0, bottom = count - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(rows + top * rowBytes, rows + (top + 1) * rowBytes, rows + bottom * rowBytes);
  }
}

BufferResult RasterBuffer::Setup(const BufferFormat& format) {
  // The format is stored only once it has passed. Since the Create functions call Free first, a
  // refused format leaves an empty one behind.
  if (boxOf(format.size).empty() || format.bitsPerPixel <= 0 || format.stride <= 0) {
    return BufferResult::kFailure;
  }
  format_ = format;
  return BufferResult::kOk;
}

void RasterBuffer::SetInvert(bool invert) {
  // Changes how later transfers treat rows, not the rows already stored.
  format_.flags = invert ? format_.flags | kPutInverted : format_.flags & ~kPutInverted;
}

int32_t RasterBuffer::rowsInside(int32_t first, int32_t count) const {
  // With a height of 100, 20 rows from row 90 give 10, and any start from 100 on gives 0. A
  // negative start gives 0 as well, instead of being clipped to row 0.
  return first < 0 ? 0 : std::max(std::min(count, format_.size.height - first), 0);
}

BufferResult IpwRasterBuffer::Create(const BufferFormat& format) {
  // The old raster goes first, so it is lost even if the new format is refused.
  Free();
  MRC_TRY(Setup(format));
  const int32_t bits = format.bitsPerPixel;
  // The format is already set when this returns without a raster, which is why the transfers test
  // raster_ and do not rely on the format alone.
  if (bits != 1 && bits != 4 && bits != 8 && bits != kColorBits) return BufferResult::kBadArgument;
  if (!scratch_.allocate(state_->records(), PaddedRowBytes(format.size.width, bits, kWordBytes))) {
    return BufferResult::kOutOfMemory;
  }

  // Colour is stored as three separate channels of 24 / 3 = 8 bits, any other depth as one channel
  // of that depth.
  const int32_t channels = bits == kColorBits ? kColorChannels : 1;
  const PixrShape shape = {format.size.width,
                           format.size.height,
                           bits / channels,
                           kNominalResolution,
                           kFrame,
                           channels,
                           channels == 1 ? ColorModel::kOneChannel : ColorModel::kRgb};
  MRC_TRY(resultOf(w_createPixrChannels(state_, shape, raster_.slot())));
  for (int32_t c = 0; c < channels; ++c) {
    // The last plane takes the first byte of a caller's pixel. Without kPutBgr the planes are
    // channels 2, 1, 0, so the first byte lands in channel 0; with it they are 0, 1, 2 and the
    // first byte lands in channel 2. A single channel is 0 either way.
    planes_[c] = viewOf(*raster_, has(kPutBgr) ? c : channels - 1 - c);
  }
  return BufferResult::kOk;
}

BufferResult IpwRasterBuffer::CreateFramed(const BufferFormat& format, Resolution resolution,
                                           uint8_t* data) {
  Free();
  if (!data) return BufferResult::kFailure;
  MRC_TRY(Setup(format));
  PIXR* header = nullptr;
  MRC_TRY(resultOf(
      w_createPixrHeader(state_, format.size, format.bitsPerPixel, resolution, 0, data, &header)));
  // The header merely wraps the caller's data for this step. The outcome is kept until the header
  // has been destroyed, so that a failed framing does not leak it.
  const IpwResult framed = w_addFrame(state_, header, raster_.slot());
  MRC_TRY(resultOf(w_destroyPixrHeader(state_, &header)));
  return resultOf(framed);
}

void IpwRasterBuffer::Free() {
  Reset();
  raster_.reset();
  scratch_ = {};
}

int32_t IpwRasterBuffer::rasterRow(int32_t row) const {
  // For bottom-up rows in a buffer 100 high, row 0 is raster row 99 and row 99 is raster row 0.
  return has(kPutBottomUp) ? format_.size.height - 1 - row : row;
}

RowTransfer IpwRasterBuffer::transfer() const {
  // Inversion applies to one-channel rasters only; colour rows pass unchanged. Words are swapped
  // unless the caller declares its rows a byte stream.
  return {.invert = has(kPutInverted) && planes().size() == 1, .swapWords = !has(kPutByteStream)};
}

size_t IpwRasterBuffer::sharedBytes() const {
  // Keeps a copy within both rows: the excess of a long stride is skipped, and a short stride
  // fills just part of the scratch row.
  return std::min<size_t>(format_.stride, scratch_.size());
}

BufferResult IpwRasterBuffer::PutRows(const uint8_t* rows, int32_t first, int32_t count) {
  if (!rows || !raster_ || count <= 0) return BufferResult::kBadArgument;
  const RowTransfer how = transfer();
  // With a stride shorter than the scratch row, the copies below never reach its tail, which would
  // otherwise carry bytes left by an earlier GetRows into the raster.
  std::fill(scratch_.begin(), scratch_.end(), 0);
  // Rows past the end are dropped without an error, so kOk does not mean that all of count was
  // stored.
  for (int32_t i = 0; i < rowsInside(first, count); ++i, rows += format_.stride) {
    std::copy_n(rows, sharedBytes(), scratch_.data());
    importRow(scratch_.span(), planes(), rasterRow(first + i), how);
  }
  return BufferResult::kOk;
}

BufferResult IpwRasterBuffer::PutRowsChecked(const uint8_t* rows, int32_t first, int32_t count,
                                             int32_t stride) {
  return stride == format_.stride ? PutRows(rows, first, count) : BufferResult::kOk;
}

BufferResult IpwRasterBuffer::GetRows(uint8_t* rows, int32_t first, int32_t count) {
  if (!rows || !raster_ || count <= 0) return BufferResult::kBadArgument;
  const RowTransfer how = transfer();
  for (int32_t i = 0; i < rowsInside(first, count); ++i, rows += format_.stride) {
    const int32_t y = rasterRow(first + i);
    if (planes().size() == 1) {
      exportPlaneRow(planes_[0].row(y), planes_[0].width, planes_[0].depth, scratch_.data(), how);
    } else {
      exportColorRow({planes_[0].row(y), planes_[1].row(y), planes_[2].row(y)}, planes_[0].width,
                     scratch_.data(), how);
    }
    // Goes through the scratch row because an exported row may be longer than the caller's stride.
    // Where the stride is the longer one, the caller's remaining bytes keep their values.
    std::copy_n(scratch_.data(), sharedBytes(), rows);
  }
  return BufferResult::kOk;
}

void IpwRasterBuffer::ClearRows(int32_t first, int32_t count) {
  if (!raster_) return;
  for (const PlaneView& plane : planes()) {
    for (int32_t i = 0; i < rowsInside(first, count); ++i) {
      std::fill_n(plane.words(first + i), plane.wordsPerRow(), 0);
    }
  }
}

BufferResult IpwRasterBuffer::channelData(ChannelRows* origins) {
  if (!raster_) return BufferResult::kFailure;
  // Uses the raster's own channel order and not that of planes_, so entry 0 is channel 0 with or
  // without kPutBgr. For one channel the other entries are left as they were.
  for (int32_t c = 0; c < std::ssize(planes()); ++c) (*origins)[c] = viewOf(*raster_, c).origin;
  return BufferResult::kOk;
}

BufferResult MemoryRasterBuffer::Create(const BufferFormat& format) {
  Free();
  MRC_TRY(Setup(format));
  // The size comes from the format, so Setup has to run first: a stride of 128 and a height of 100
  // make 12800 bytes.
  if (block_.allocateZeroed(kHeap, totalBytes())) return BufferResult::kOk;
  // An empty format has height 0, so rowsInside answers 0 and no transfer touches the missing
  // block. This stands in for the raster_ test of the other class, and Free relies on it too.
  Reset();
  return BufferResult::kOutOfMemory;
}

void MemoryRasterBuffer::Free() {
  Reset();
  block_ = {};
}

// The destination's rows have the block's stride.
void MemoryRasterBuffer::CopyRows(const uint8_t* from, size_t fromStride, uint8_t* to,
                                  int32_t count) const {
  const size_t toStride = format_.stride;
  for (int32_t i = 0; i < count; ++i) {
    // Limited to the shorter stride: from 100 to 128 bytes, 100 are copied, swapped and inverted,
    // and the last 28 of the destination are left alone.
    const MutableBytes row(to + i * toStride, std::min(fromStride, toStride));
    std::copy_n(from + i * fromStride, row.size(), row.data());
    if (has(kPutByteStream)) SwapBytesInWords(row);
    if (has(kPutInverted)) InvertBytes(row);
  }
  // Reverses the run just copied, within its own place, whereas rasterRow mirrors positions over
  // the full height. A run therefore comes back in its original order when it is read with the
  // same first row and count.
  if (has(kPutBottomUp)) FlipRowsVertically(to, toStride, count);
}

BufferResult MemoryRasterBuffer::PutRowsChecked(const uint8_t* rows, int32_t first, int32_t count,
                                                int32_t stride) {
  if (!rows || count <= 0 || stride <= 0) return BufferResult::kBadArgument;
  if (const int32_t inside = rowsInside(first, count)) CopyRows(rows, stride, rowAt(first), inside);
  return BufferResult::kOk;
}

BufferResult MemoryRasterBuffer::GetRows(uint8_t* rows, int32_t first, int32_t count) {
  if (!rows || count <= 0) return BufferResult::kBadArgument;
  if (const int32_t inside = rowsInside(first, count)) {
    CopyRows(rowAt(first), format_.stride, rows, inside);
  }
  return BufferResult::kOk;
}

void MemoryRasterBuffer::ClearRows(int32_t first, int32_t count) {
  if (const int32_t inside = rowsInside(first, count)) {
    // Clears whole strides, padding included.
    std::fill_n(rowAt(first), stride() * inside, 0);
  }
}

}  // namespace mrc
