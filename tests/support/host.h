// A small host, which drives the shared library through its public interface alone.
//
//   EXPECT_EQ(renderPage(document.write(), {.format = kFormatGray8}).picture, expected);
#pragma once

#include <mrc/reader.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <utility>

#include "base/geometry.h"
#include "tests/support/picture.h"

namespace mrc {

std::ostream& operator<<(std::ostream& out, QK_RESULT result);

}  // namespace mrc

namespace mrc::test {

// Like a file, it can be positioned beyond its end.
class MemoryStream final : public IMrcStream {
 public:
  explicit MemoryStream(ByteString bytes) : bytes_(std::move(bytes)) {}

  uint32_t Read(void* buffer, uint32_t count) override;
  uint32_t Seek(uint32_t position) override;

  // Lets `successes` further reads and seeks through and fails the next one, once; and, where
  // `againAfter` is given, fails once more after that many successes.
  void failAfter(int successes, int againAfter = -1) {
    untilFailure_ = successes;
    untilSecondFailure_ = againAfter;
  }
  // Whether a failure is still to come. Cancels any that is.
  bool cancelFailure() {
    untilSecondFailure_ = -1;
    return std::exchange(untilFailure_, -1) >= 0;
  }

 private:
  bool fails() {
    if (untilFailure_ < 0 || untilFailure_-- > 0) return false;
    untilFailure_ = std::exchange(untilSecondFailure_, -1);
    return true;
  }

  ByteString bytes_;
  size_t position_ = 0;
  int untilFailure_ = -1;
  int untilSecondFailure_ = -1;
};

struct RenderOptions {
  uint32_t format = kFormatBgr24;
  std::optional<Size> size;  // The page's own, unless given.
  std::optional<Box> clip;
  uint32_t flags = kRenderAll;
  uint32_t mode = kModePlain;
  int rowsPerCall = 64;
};

// The first failure on the way, or else the picture in Picture's own terms: a bitonal 1 is black,
// colour is R, G, B, and the palette formats give indices.
struct Rendered {
  QK_RESULT result = QK_RESULT::kOk;
  Picture picture;
};

// Decodes what rendering can show of the selected page. Goes on after a failure, and gives the
// first one.
QK_RESULT decodeAll(IMrcReader& reader);

// Owns an initialised reader, and the stream of its document.
class Reader {
 public:
  Reader();

  IMrcReader* operator->() const { return reader_.get(); }
  IMrcReader& operator*() const { return *reader_; }

  QK_RESULT open(ByteString file);
  QK_RESULT decodeAll() { return test::decodeAll(*reader_); }
  // Opens, selects and decodes.
  QK_RESULT load(ByteString file, uint32_t page = 0);
  Rendered render(const RenderOptions& options = {});

  uint16_t pageCount() const { return pageCount_; }
  Size pageSize() const;
  MemoryStream& stream() const { return *stream_; }

 private:
  struct Releaser {
    void operator()(IMrcReader* reader) const { reader->Release(); }
  };

  QK_RESULT setOutput(const RenderOptions& options, Size size);

  std::unique_ptr<MemoryStream> stream_;
  std::unique_ptr<IMrcReader, Releaser> reader_;
  uint16_t pageCount_ = 0;
};

// The first page of a file, through a reader of its own.
Rendered renderPage(ByteString file, const RenderOptions& options = {});

// The bytes of one delivered row, with its padding.
size_t strideOf(uint32_t format, int width);
// Delivered rows that lie strideOf apart.
Picture pictureOfRows(const uint8_t* rows, uint32_t format, Size size);

}  // namespace mrc::test
