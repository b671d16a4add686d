// The test host's stream, call sequences and unpacking of rows.
#include "tests/support/host.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "base/checked.h"
#include "base/result.h"

namespace mrc {

std::ostream& operator<<(std::ostream& out, QK_RESULT result) {
  return out << static_cast<int32_t>(result);
}

}  // namespace mrc

namespace mrc::test {
namespace {

using enum QK_RESULT;

// So that a row the reader skips does not pass for black or white.
constexpr uint8_t kUnwritten = 0xA5;

// Any format not named here counts as 24 bits.
int bitsOf(uint32_t format) {
  if (format == kFormatBitonal) return 1;
  if (format == kFormatGray4 || format == kFormatPalette4) return 4;
  return format == kFormatGray8 || format == kFormatPalette8 ? 8 : 24;
}

QK_RESULT renderRows(IMrcReader& reader, uint8_t* rows, size_t stride, int height, int perCall) {
  MRC_TRY(reader.StartRender(stride));
  QK_RESULT result = kOk;
  // `perCall` must be above 0. The 64-bit counter cannot overflow when it is as large as an int
  // allows.
  for (int64_t y = 0; y < height && result == kOk; y += perCall) {
    result = reader.RenderNext(rows + y * stride, 0, perCall);
  }
  // Rendering is finished even after a failed call, but the earlier failure is the one reported.
  const QK_RESULT finished = reader.FinishRender();
  return failed(result) ? result : finished;
}

}  // namespace

uint32_t MemoryStream::Read(void* buffer, uint32_t count) {
  // Checking the position first also keeps the subtraction below from wrapping after a seek beyond
  // the end.
  if (fails() || position_ >= bytes_.size()) return 0;
  // Reads may come up short: with 10 bytes and the position at 8, a request for 5 gives 2.
  const size_t available = std::min<size_t>(count, bytes_.size() - position_);
  std::copy_n(bytes_.data() + position_, available, static_cast<uint8_t*>(buffer));
  position_ += available;
  return available;
}

uint32_t MemoryStream::Seek(uint32_t position) {
  // The complement differs from every requested position, so a caller that compares the two sees
  // the failure.
  if (fails()) return ~position;
  position_ = position;
  return position;
}

Reader::Reader() {
  IMrcReader* made = nullptr;
  if (CreateMrcReader(&made)) reader_.reset(made);
  if (!reader_ || !reader_->Init()) throw std::runtime_error("the reader did not start");
}

QK_RESULT Reader::open(ByteString file) {
  // Keeps the old stream alive until Open has returned, as the reader may still refer to it. The
  // new one stays in stream_ for later calls.
  const auto previous = std::exchange(stream_, std::make_unique<MemoryStream>(std::move(file)));
  pageCount_ = 0;
  return reader_->Open(stream_.get(), &pageCount_, 0);
}

QK_RESULT decodeAll(IMrcReader& reader) {
  QK_RESULT first = kOk;
  const auto decode = [&](uint32_t layer, uint32_t item) {
    const QK_RESULT result = reader.DecodeLayerItem(layer, item);
    // A failure does not stop the decoding; the remaining items are still tried, and the first
    // failure is returned.
    if (first == kOk) first = result;
  };
  for (const uint32_t layer : {kLayerMask, kLayerBackground, kLayerForeground}) {
    const uint32_t items = reader.GetLayerItemCount(layer);
    // A mask layer with several items is decoded as a whole. Of the background and foreground only
    // item 0 is taken.
    if (items > 0) decode(layer, layer == kLayerMask && items > 1 ? kWholeLayer : 0);
  }
  for (uint32_t item = 0; item < reader.GetLayerItemCount(kLayerFurtherItems); ++item) {
    decode(kLayerFurtherItems, item);
  }
  return first;
}

QK_RESULT Reader::load(ByteString file, uint32_t page) {
  MRC_TRY(open(std::move(file)));
  MRC_TRY(reader_->SelectPage(page));
  return decodeAll();
}

Size Reader::pageSize() const {
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t resolution = 0;
  // The resolution is not needed, so one variable takes both values. Failure gives an empty size.
  if (failed(reader_->GetPageGeometry(&height, &width, &resolution, &resolution))) return {};
  return {saturate<int32_t>(width), saturate<int32_t>(height)};
}

QK_RESULT Reader::setOutput(const RenderOptions& options, Size size) {
  const Box box = options.clip.value_or(Box{});
  const uint32_t clip[] = {static_cast<uint32_t>(box.x), static_cast<uint32_t>(box.y),
                           static_cast<uint32_t>(box.width), static_cast<uint32_t>(box.height)};
  const RenderFlagsEx ex = {.mode = options.mode};
  MRC_TRY(reader_->SetOutputFormat(options.format));
  // Without a clip the reader gets null, not the empty box made above.
  MRC_TRY(reader_->SetOutputSize(size.height, size.width, 0, 0, options.clip ? clip : nullptr));
  return reader_->SetRenderFlagsEx(options.flags, &ex, 0);
}

Rendered Reader::render(const RenderOptions& options) {
  const Size size = options.size.value_or(pageSize());
  if (const QK_RESULT result = setOutput(options, size); failed(result)) return {result};

  // An empty clip counts as none, so the buffer then has room for the whole output.
  const bool clipped = options.clip && !options.clip->empty();
  // Only the part of the clip inside the output is expected, and the rows are laid out for that
  // width.
  const Size shown = clipped ? intersect(*options.clip, boxOf(size)).size() : size;
  const size_t stride = strideOf(options.format, shown.width);
  ByteString rows(stride * shown.height, kUnwritten);
  const QK_RESULT result =
      renderRows(*reader_, rows.data(), stride, shown.height, options.rowsPerCall);
  if (failed(result)) return {result};
  return {kOk, pictureOfRows(rows.data(), options.format, shown)};
}

Rendered renderPage(ByteString file, const RenderOptions& options) {
  Reader reader;
  // An item that fails to decode ends this too, although the page might still render in part.
  if (const QK_RESULT result = reader.load(std::move(file)); failed(result)) return {result};
  return reader.render(options);
}

size_t strideOf(uint32_t format, int width) {
  // Rows are padded to 32 bits: 33 bitonal pixels take 64 bits, or 8 bytes, and 5 colour pixels go
  // from 120 bits to 128, or 16 bytes.
  return roundUp(int64_t{width} * bitsOf(format), 32) / 8;
}

Picture pictureOfRows(const uint8_t* rows, uint32_t format, Size size) {
  const size_t stride = strideOf(format, size.width);
  const int bits = bitsOf(format);
  if (bits == 24) {
    // Rows hold blue, green, red, so 2 - c turns them into the picture's red, green, blue.
    return Picture::of(size.width, size.height, 8, 3,
                       [&](int x, int y, int c) { return rows[y * stride + 3 * x + 2 - c]; });
  }
  return Picture::of(size.width, size.height, bits, 1, [&](int x, int y, int) {
    const int byte = rows[y * stride + x * bits / 8];
    // The leftmost pixel is in the high bits. At 4 bits, pixel 0 is shifted by 4 and pixel 1 by 0.
    const int value = byte >> (8 - bits - x * bits % 8) & ((1 << bits) - 1);
    // A set bit is white in bitonal rows, while a picture's sample of 1 is black.
    return bits == 1 ? 1 - value : value;
  });
}

}  // namespace mrc::test
