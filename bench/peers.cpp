// libtiff, libjpeg and memcpy, each on data in memory and with its default settings.
#include "bench/peers.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

// After <cstdio>, which it needs.
#include <jpeglib.h>

namespace mrc::bench {
namespace {

// Offered as a mapped file, which spares libtiff a copy of the strip.
struct MemoryFile {
  static MemoryFile& of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

  // At most what is left after `position` is copied, so a read at the end returns 0. The
  // subtraction cannot wrap, because `seek` keeps `position` within the data.
  static tmsize_t read(thandle_t handle, void* out, tmsize_t wanted) {
    auto& [bytes, position] = of(handle);
    const size_t count = std::min<size_t>(wanted, bytes.size() - position);
    std::copy_n(bytes.data() + position, count, static_cast<uint8_t*>(out));
    position += count;
    return static_cast<tmsize_t>(count);
  }
  static toff_t seek(thandle_t handle, toff_t offset, int whence) {
    auto& [bytes, position] = of(handle);
    const size_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : bytes.size();
    // `offset` is unsigned, so a step back arrives as a huge number and the sum wraps round to the
    // right place. A target past the end stops at the end, as `read` needs.
    return position = std::min(from + offset, bytes.size());
  }
  static toff_t size(thandle_t handle) { return of(handle).bytes.size(); }
  // Returning 1 tells libtiff that the whole file lies at `*base`. The bytes stay the caller's, so
  // the unmap callback in `open` does nothing.
  static int map(thandle_t handle, void** base, toff_t* length) {
    *base = const_cast<uint8_t*>(of(handle).bytes.data());
    *length = size(handle);
    return 1;
  }

  // The callbacks get `this` as their handle, so this object must stay in place until the TIFF is
  // closed.
  TIFF* open() {
    return TIFFClientOpen(
        "memory", "r", this, read, [](thandle_t, void*, tmsize_t) { return tmsize_t{0}; }, seek,
        [](thandle_t) { return 0; }, size, map, [](thandle_t, void*, toff_t) {});
  }

  const test::ByteString& bytes;
  size_t position = 0;
};

}  // namespace

void decodeWithLibtiff(const test::ByteString& file) {
  TIFFSetWarningHandler(nullptr);  // It does not know the tags of TIFF-FX.
  MemoryFile memory = {file};
  // Declared after `memory`, so that it is closed first: closing still calls back into `memory`.
  const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(memory.open(), TIFFClose);
  if (!tiff || TIFFNumberOfStrips(tiff.get()) != 1) throw std::runtime_error("libtiff cannot open");
  const tmsize_t size = TIFFStripSize(tiff.get());
  // The output is a temporary that lives until the comparison is done. A short count fails just as
  // an error does.
  if (TIFFReadEncodedStrip(tiff.get(), 0, newOutput(size).get(), size) != size) {
    throw std::runtime_error("libtiff cannot decode");
  }
}

// An error ends the program.
void decodeWithLibjpeg(const test::ByteString& stream) {
  jpeg_error_mgr errors;
  jpeg_decompress_struct jpeg;
  // Set before the decompressor is created, since creating it can already report an error.
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&jpeg);
  jpeg_mem_src(&jpeg, stream.data(), stream.size());
  jpeg_read_header(&jpeg, TRUE);
  jpeg_start_decompress(&jpeg);

  // The output dimensions are set by jpeg_start_decompress, so they are not read earlier.
  const size_t stride = size_t{jpeg.output_width} * jpeg.output_components;
  const auto output = newOutput(stride * jpeg.output_height);
  std::vector<JSAMPROW> rows(jpeg.output_height);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = output.get() + y * stride;
  // One call may deliver fewer rows than asked for. libjpeg advances `output_scanline`, from which
  // the next call goes on.
  while (jpeg.output_scanline < rows.size()) {
    jpeg_read_scanlines(&jpeg, &rows[jpeg.output_scanline], rows.size() - jpeg.output_scanline);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
}

void copyRows(const test::ByteString& row, size_t rows) {
  const auto output = newOutput(row.size() * rows);
  for (size_t y = 0; y < rows; ++y) std::ranges::copy(row, output.get() + y * row.size());
  // Together these make the compiler treat the output as read; otherwise it could drop the copies,
  // as nothing else uses them.
  benchmark::DoNotOptimize(output.get());
  benchmark::ClobberMemory();
}

}  // namespace mrc::bench
