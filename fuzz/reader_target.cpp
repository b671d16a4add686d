// The target that plays a host: it asks about, decodes and renders the pages of a document.
#include <mrc/reader.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/checked.h"
#include "fuzz/targets.h"
#include "tests/support/host.h"

namespace mrc::fuzz {
namespace {

using enum QK_RESULT;

// These bound the work that the host asks for, not the work that a call may do.
constexpr uint32_t kMostPages = 4;
constexpr uint32_t kMostItems = 6;
constexpr uint32_t kMostAnnotations = 6;
constexpr uint32_t kMostAnnotationBytes = 1 << 16;
// Wider output is clipped to this many columns, while longer output is simply left unfinished
// after kMostRows.
constexpr uint32_t kMostColumns = 1024;
constexpr uint32_t kMostRows = 200;
constexpr int64_t kMostEnlargement = 40;  // A band holds whole pixels of the page, however large.

// Goes one number beyond kLayerFurtherItems, so the reader is also asked for a layer past it.
constexpr uint32_t kLayers = kLayerFurtherItems + 2;
constexpr uint32_t kModes = kModeSmoothAll + 1;
constexpr uint32_t kFormats = kFormatBgr24 + 1;

// For calls that may fail or succeed, as long as they do no harm.
void ignore(QK_RESULT) {}

// Takes any compression for none, and so touches all the memory that the reader offers it.
class CopyingCodec final : public ICodecFactory, ICodecObject, IStripDecoder {
  QK_RESULT FindCodec(uint32_t, uint32_t compression, uint32_t* codecId) override {
    *codecId = compression;
    return kOk;
  }
  // One object plays factory, codec and decoder. It belongs to the host, which is why Release and
  // CodecEnd do nothing.
  QK_RESULT CreateCodec(uint32_t, uint32_t, ICodecObject** codec) override {
    *codec = this;
    return kOk;
  }
  QK_RESULT QueryInterface(uint32_t, IStripDecoder** decoder) override {
    *decoder = this;
    return kOk;
  }
  QK_RESULT CodecInit(uint32_t, uint32_t, uint32_t rowBytes, uint32_t, CodecInitParams*,
                      uint32_t) override {
    rowBytes_ = rowBytes;
    return kOk;
  }
  QK_RESULT DecodeRows(void* rows, uint32_t, uint32_t rowCount, uint32_t* rowsDone,
                       const uint8_t* data, uint32_t length, uint32_t) override {
    const size_t bytes = rowBytes_ * rowCount;
    // Clearing the whole block first touches every byte the reader promised and leaves zeros where
    // the data is short: 100 bytes for 6 rows of 27 leave 62 zeros.
    std::memset(rows, 0, bytes);
    std::copy_n(data, std::min<size_t>(bytes, length), static_cast<uint8_t*>(rows));
    *rowsDone = rowCount;
    return kOk;
  }
  void CodecEnd() override {}
  void Release() override {}

  size_t rowBytes_ = 0;
};

class Host {
 public:
  explicit Host(const ReaderSettings& settings) : settings_(settings) {}

  bool show(ByteString file) {
    if (!settings_.withoutHostCodec) ignore(reader_->SetCodecFactory(&codec_));
    // A failed open doesn't stop the host. The calls that follow then meet a reader without a
    // document.
    bool shown = reader_.open(std::move(file)) == kOk;
    const uint32_t pages = reader_.pageCount();
    for (uint32_t page = 0; page < std::min(pages, kMostPages); ++page) {
      // The last turn goes to the last page: of 10 pages, the host shows 0, 1, 2 and 9.
      shown &= showPage(page + 1 == kMostPages ? pages - 1 : page);
    }
    next().CloseDocument();
    // One more turn, so that stray calls can also come after the document is closed.
    next();
    return shown;
  }

 private:
  // The reader, for the next orderly call.
  IMrcReader& next() {
    ++calls_;
    for (const ReaderSettings::StrayCall& call : settings_.strayCalls) {
      // The count starts at 1 and only grows, so a stray call comes at most once, and never if its
      // remainder is 0. Stray calls and queries use reader_ directly and so don't move the count.
      if (call.before % ReaderSettings::kCallCycle == calls_) stray(call.operation, call.argument);
    }
    return *reader_;
  }

  void stray(uint8_t operation, uint8_t argument) {
    uint16_t pages = 0;
    switch (operation % 16) {
      case 0: return ignore(reader_->Open(&reader_.stream(), &pages, 0));
      case 1: return ignore(reader_->SelectPage(argument));
      // For an argument below kLayers the item wraps round to the highest uint32_t.
      case 2: return ignore(reader_->DecodeLayerItem(argument % kLayers, argument / kLayers - 1));
      case 3: return ignore(reader_->SetOutputFormat(argument));
      case 4: return ignore(reader_->SetOutputSize(argument, argument, 0, 0, nullptr));
      case 5: return ignore(reader_->SetRenderFlags(argument));
      case 6: return ignore(reader_->StartRender2(stride_, 0, 0));
      // Uses the current stride, which renderRows also uses to size its block, so the two fit
      // together.
      case 7: return ignore(renderRows(argument));
      case 8: return ignore(reader_->FinishRender2(0, 0));
      case 9: return reader_->CloseDocument();
      case 10: return reader_->ReleaseLayerImages();
      case 11: return reader_->ReleaseOutputImage();
      case 12: return static_cast<void>(reader_->Init());
      case 13: return reader_.stream().failAfter(argument);
      default: return query();
    }
  }

  bool showPage(uint32_t page) {
    const bool selected = next().SelectPage(page) == kOk;
    query();
    const bool decoded = decode();
    // render comes first because && would skip it after a failed decode or selection.
    return render() && decoded && selected;
  }

  void query() {
    uint32_t value = 0;
    std::array<uint8_t, kPaletteBytes> palette;
    ignore(reader_->GetDocumentType(&value));
    ignore(reader_->GetPalette(palette.data()));
    reader_->HasImageType(settings_.format);
    ignore(reader_->GetPageProperty(&value));
    for (uint32_t index = 0; index < kMostAnnotations; ++index) readAnnotation(index);
    // An index taken from the file's own data, often beyond those above. A value of 0 wraps round
    // to the highest index.
    readAnnotation(value - 1);
  }

  void readAnnotation(uint32_t index) {
    uint32_t any = 0;
    uint32_t size = 0;
    if (reader_->GetAnnotationInfo(index, &any, &any, &any, &any, &any, &any, &size) != kOk) return;
    // The size is the document's claim, so the buffer is capped, and the reader is told the
    // buffer's real size.
    ByteString data(std::min(size, kMostAnnotationBytes));
    ignore(reader_->GetAnnotationData(index, data.size(), data.data()));
  }

  bool decode() {
    bool decoded = true;
    for (uint32_t layer = 0; layer < kLayers; ++layer) {
      const uint32_t items = reader_->GetLayerItemCount(layer);
      for (uint32_t item = 0; item < std::min(items, kMostItems); ++item) {
        // One failed item spoils the result but doesn't keep the others from being decoded.
        decoded &= next().DecodeLayerItem(layer, item) == kOk;
      }
      if (layer == kLayerMask && items > 1) {
        decoded &= next().DecodeLayerItem(layer, kWholeLayer) == kOk;
      }
    }
    return decoded;
  }

  // A wide output is clipped. Gives the size of what is delivered, or 0 where the reader chooses.
  std::pair<uint32_t, uint32_t> setOutputSize() {
    const auto zoomed = [&](int64_t extent, uint32_t otherwise) {
      // Zoom 0 takes the size from the settings, but no more than 40 times the page: at most 1920
      // columns for a page of 48.
      if (settings_.zoom == 0)
        return std::min(otherwise, saturate<uint32_t>(extent * kMostEnlargement));
      return saturate<uint32_t>(extent * settings_.zoom / ReaderSettings::kOwnSize);
    };
    const uint32_t width = zoomed(reader_.pageSize().width, settings_.width);
    const uint32_t height = zoomed(reader_.pageSize().height, settings_.height);
    std::array clip = std::to_array(settings_.clip);
    const bool clipped = clip[2] != 0 || width > kMostColumns;
    // A clip without width stands for the whole output. If that is 3000 wide, the clip becomes
    // 1024 columns from the left edge, at full height.
    if (clip[2] == 0) clip = {0, 0, width, height};
    clip[2] = std::min(clip[2], kMostColumns);
    // The height goes before the width here. If the size is refused, 1 x 1 is set in its place and
    // the render goes on.
    if (next().SetOutputSize(height, width, 0, 0, clipped ? clip.data() : nullptr) != kOk) {
      ignore(reader_->SetOutputSize(1, 1, 0, 0, nullptr));
    }
    return {clip[2], clip[3]};
  }

  bool render() {
    const uint32_t format = settings_.format % kFormats;
    const RenderFlagsEx ex = {.mode = settings_.mode % kModes};
    ignore(next().SetOutputFormat(format));
    ignore(next().SetRenderFlagsEx(settings_.flags, &ex, 0));
    const auto [width, height] = setOutputSize();

    // A render that a stray call began must not outlive the stride that it was given.
    ignore(next().FinishRender());
    // Where the width is 0 the reader chooses it, so the stride allows for kMostColumns.
    stride_ = static_cast<int32_t>(test::strideOf(format, width ? width : kMostColumns));
    stride_ = (stride_ + settings_.strideExcess) * (settings_.bottomUp ? -1 : 1);
    if (next().StartRender(stride_) != kOk) return false;

    const uint32_t perCall = std::max<uint32_t>(settings_.rowsPerCall, 1);
    uint32_t rows = 0;
    // Counts only the rows of calls that succeeded, and stops at the first that fails.
    for (; rows < kMostRows; rows += perCall) {
      next();
      if (renderRows(perCall) != kOk) break;
    }
    // The render is finished even when rows are lacking. A height of 72 at 7 rows a call needs 11
    // good calls, and a height of 0 still needs one row.
    return next().FinishRender() == kOk && rows >= std::clamp(height, 1U, kMostRows);
  }

  // Into a block of just their size, so that the sanitizer guards both ends.
  QK_RESULT renderRows(uint32_t count) {
    const size_t rowBytes = std::abs(stride_);
    ByteString rows(rowBytes * count);
    // With a negative stride the first row lies at the end of the block. For 7 rows of 92 bytes it
    // starts at 552 of 644. With no rows it stays 0, as the subtraction would wrap round.
    const size_t first = stride_ < 0 && count > 0 ? rows.size() - rowBytes : 0;
    return reader_->RenderNext(rows.data() + first, 0, count);
  }

  const ReaderSettings settings_;
  // Declared before the reader, and so destroyed after it, since the reader is given its address.
  CopyingCodec codec_;
  test::Reader reader_;
  int calls_ = 0;
  // Not 0, so a stray render before the first orderly one still has rows of one byte.
  int32_t stride_ = 1;
};

}  // namespace

bool readerTarget(Bytes bytes) {
  Input<ReaderSettings> input(bytes);
  // True only if the document opened and each page shown was selected, decoded and rendered
  // without a failure.
  return Host(input.settings).show(std::move(input.data));
}

}  // namespace mrc::fuzz
