// TIFF files that libtiff writes and reads in memory, and the pictures that it shows of them.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/picture.h"

namespace mrc::test {

using TiffHandle = std::unique_ptr<TIFF, void (*)(TIFF*)>;

class MemoryTiff {
 public:
  MemoryTiff() = default;
  explicit MemoryTiff(const ByteString& bytes) {
    EXPECT_EQ(write(descriptor_, bytes.data(), bytes.size()), std::ssize(bytes));
  }
  MemoryTiff(const MemoryTiff&) = delete;
  MemoryTiff& operator=(const MemoryTiff&) = delete;
  ~MemoryTiff() { close(descriptor_); }

  // From the start of the file, whatever a handle opened before it has done.
  TiffHandle open(const char* mode) const {
    lseek(descriptor_, 0, SEEK_SET);
    return {TIFFFdOpen(dup(descriptor_), "test", mode), TIFFClose};
  }

  ByteString bytes() const {
    ByteString bytes(lseek(descriptor_, 0, SEEK_END));
    EXPECT_EQ(pread(descriptor_, bytes.data(), bytes.size(), 0), std::ssize(bytes));
    return bytes;
  }

 private:
  int descriptor_ = memfd_create("tiff", 0);
};

// What TIFFReadRGBAImage shows of the current directory, or nothing where it cannot.
inline std::optional<Picture> libtiffPicture(TIFF* tiff) {
  uint32_t width = 0;
  uint32_t height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> pixels(size_t{width} * height);
  if (!TIFFReadRGBAImageOriented(tiff, width, height, pixels.data(), ORIENTATION_TOPLEFT, 0)) {
    return std::nullopt;
  }
  return Picture::of(width, height, 8, 3, [&](int x, int y, int c) {
    const uint32_t pixel = pixels[size_t{width} * y + x];
    return c == 0 ? TIFFGetR(pixel) : c == 1 ? TIFFGetG(pixel) : TIFFGetB(pixel);
  });
}

}  // namespace mrc::test
