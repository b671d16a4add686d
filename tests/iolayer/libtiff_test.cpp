// Files that libtiff wrote come out with the pixels that went in.
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <memory>

#include "tests/iolayer/fixture.h"

namespace mrc::test {
namespace {

struct Format {
  uint16_t compression = COMPRESSION_NONE;
  uint32_t t4Options = 0;
  bool palette = false;
};

struct Layout {
  const char* mode;  // With the byte order.
  uint16_t fillOrder;
  uint32_t rowsPerStrip;
};

// The first layout is the plainest: little-endian, one strip, highest bit first. Tests that take a
// prefix rely on this order, and the first two entries keep clear of the reversed bit order.
constexpr Layout kLayouts[] = {{"wl", FILLORDER_MSB2LSB, UINT32_MAX},
                               {"wb", FILLORDER_MSB2LSB, 16},
                               {"wl", FILLORDER_LSB2MSB, 16},
                               {"wb", FILLORDER_LSB2MSB, UINT32_MAX}};

class LibtiffFile {
 public:
  // The file is complete once the constructor returns, since `tiff` is closed there and TIFFClose
  // writes the directory.
  LibtiffFile(const Picture& picture, Format format, Layout layout) {
    const Handle tiff = open(layout.mode);
    describe(tiff.get(), picture, format);
    TIFFSetField(tiff.get(), TIFFTAG_FILLORDER, layout.fillOrder);
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, layout.rowsPerStrip);
    ByteString rows = picture.packed();
    for (int y = 0; y < picture.height; ++y) {
      // The rows have equal length, so the product divides evenly and gives the start of row y.
      EXPECT_EQ(TIFFWriteScanline(tiff.get(), &rows[y * rows.size() / picture.height], y, 0), 1);
    }
  }
  // A single column of tiles. `padded` is the picture with what fills the rest of them.
  LibtiffFile(const Picture& padded, Size size, Format format, int tileRows) {
    const Handle tiff = open("wl");
    describe(tiff.get(), padded.cropped(0, 0, size.width, size.height), format);
    TIFFSetField(tiff.get(), TIFFTAG_TILEWIDTH, padded.width);
    TIFFSetField(tiff.get(), TIFFTAG_TILELENGTH, tileRows);
    // The tile is as wide as `padded`, while the tags state the smaller `size`. `padded` has to
    // reach the end of the last tile: 40 rows in tiles of 16 take three tiles, or 48 rows.
    for (int y = 0; y < size.height; y += tileRows) {
      ByteString tile = padded.cropped(0, y, padded.width, tileRows).packed();
      EXPECT_GT(TIFFWriteTile(tiff.get(), tile.data(), 0, y, 0, 0), 0);
    }
  }
  ~LibtiffFile() { close(descriptor_); }

  ByteString bytes() const {
    ByteString bytes(lseek(descriptor_, 0, SEEK_END));
    EXPECT_EQ(pread(descriptor_, bytes.data(), bytes.size(), 0), std::ssize(bytes));
    return bytes;
  }

  // What libtiff itself reads from a JPEG file.
  Picture decoded(Picture like) const {
    const Handle tiff = open("r");
    TIFFSetField(tiff.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // `like` gives the shape and is then overwritten row by row, so its samples must be 8 bits
    // deep.
    for (int y = 0; y < like.height; ++y) TIFFReadScanline(tiff.get(), &like.at(0, y), y, 0);
    return like;
  }

 private:
  using Handle = std::unique_ptr<TIFF, void (*)(TIFF*)>;

  Handle open(const char* mode) const {
    // TIFFClose also closes the descriptor it was given, so libtiff gets a duplicate and the file
    // outlives the handle. A duplicate shares its offset with the first, which has to go back to
    // the start before use.
    lseek(descriptor_, 0, SEEK_SET);
    return {TIFFFdOpen(dup(descriptor_), "test", mode), TIFFClose};
  }

  static void describe(TIFF* tiff, const Picture& picture, Format format) {
    const bool yCbCr = format.compression == COMPRESSION_JPEG && picture.channels == 3;
    int photometric = picture.depth == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    if (picture.channels == 3) photometric = yCbCr ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, picture.depth);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, picture.channels);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, format.palette ? PHOTOMETRIC_PALETTE : photometric);
    // The compression has to be set before the options below, because libtiff knows the tags of a
    // codec only after that codec is chosen.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, format.compression);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 203.7);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 196.0);
    if (format.t4Options) TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, format.t4Options);
    // Lets the caller pass RGB rows, which libtiff converts to YCbCr itself.
    if (yCbCr) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (format.palette) {
      // One ramp serves the three colors, each starting one step later, so entry 5 has 5, 6 and 7
      // in its high bytes. With 256 entries the last blue value is at index 257, hence the two
      // extra.
      std::vector<uint16_t> ramp(256 + 2);
      for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = i * 0x100;
      TIFFSetField(tiff, TIFFTAG_COLORMAP, &ramp[0], &ramp[1], &ramp[2]);
    }
  }

  int descriptor_ = memfd_create("tiff", 0);
};

using Libtiff = IoTest;

// White and black runs of every terminating length and every make-up length.
Picture runsOfEveryCode() {
  return Picture::of(2 * 2700, 64 + 42, 1, 1, [](int x, int y, int) {
    // Rows 0 to 63 have runs of their own number. From row 64 on the run is a multiple of 64 plus
    // 0 to 6, from 65 up to 2688 in row 105, past the longest make-up code of 2560. A row has
    // `run` white pixels, then `run` black ones, and 2 * 2688 fits within its 5400.
    const int run = y < 64 ? y : (y - 63) * 64 + y % 7;
    return x >= run && x < 2 * run;
  });
}

TEST_F(Libtiff, BitonalImagesReadBackExactly) {
  const Format formats[] = {{COMPRESSION_NONE},
                            {COMPRESSION_CCITTFAX3},
                            {COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS},
                            {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING},
                            {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS},
                            {COMPRESSION_CCITTFAX4}};
  for (const Picture& picture :
       {noise(1, 40, 1), noise(33, 40, 1), blots(2550, 20), runsOfEveryCode()}) {
    // The tall one takes long enough in one layout.
    for (const Layout& layout : std::span(kLayouts).first(picture.height > 40 ? 1 : 4)) {
      for (const Format& format : formats) {
        SCOPED_TRACE(testing::Message() << "width " << picture.width << ", format "
                                        << &format - formats << ", layout " << &layout - kLayouts);
        ASSERT_EQ(read(LibtiffFile(picture, format, layout).bytes()), kOk);
        EXPECT_EQ(pixels, picture);
      }
    }
  }
  // The stored 203.7 is rounded to the nearest whole number, not cut to 203.
  EXPECT_EQ(image.resolution, (IoDpi{204, 196}));
}

TEST_F(Libtiff, GrayPaletteAndColorImagesReadBackExactly) {
  for (const Layout& layout : kLayouts) {
    // With 4 bits per sample an odd width leaves half a byte unused at the end of a row.
    for (const int width : {1, 33}) {
      for (const Picture& picture :
           {noise(width, 37, 4), noise(width, 37, 8), noise(width, 37, 8, 3)}) {
        ASSERT_EQ(read(LibtiffFile(picture, {}, layout).bytes()), kOk);
        EXPECT_EQ(pixels, picture);
        if (picture.channels != 1) continue;
        ASSERT_EQ(read(LibtiffFile(picture, {.palette = true}, layout).bytes()), kOk);
        EXPECT_EQ(pixels, picture);
        EXPECT_EQ(ByteString(&image.palette[15], &image.palette[18]), (ByteString{5, 6, 7}));
      }
    }
  }
}

TEST_F(Libtiff, TilesWiderThanTheImageLoseTheirPadding) {
  const std::pair<Picture, Format> cases[] = {{noise(64, 48, 1), {COMPRESSION_CCITTFAX4}},
                                              {noise(64, 48, 8), {COMPRESSION_NONE}},
                                              {noise(64, 48, 8, 3), {COMPRESSION_NONE}}};
  for (const auto& [padded, format] : cases) {
    ASSERT_EQ(read(LibtiffFile(padded, {21, 40}, format, 16).bytes()), kOk);
    EXPECT_EQ(pixels, padded.cropped(0, 0, 21, 40));
  }
}

TEST_F(Libtiff, JpegImagesWithSharedTablesGiveLibjpegsPixels) {
  for (const Layout& layout : std::span(kLayouts).first(2)) {
    for (const Picture& picture :
         {shading(1, 37), shading(33, 37), shading(2550, 37, 3), shading(33, 37, 3)}) {
      const LibtiffFile file(picture, {COMPRESSION_JPEG}, layout);
      ASSERT_EQ(read(file.bytes()), kOk);
      // JPEG is lossy, so libtiff's own reading is the exact standard. The wide comparison with
      // the source shows that the two did not go wrong together.
      EXPECT_EQ(pixels, file.decoded(picture));
      EXPECT_LT(maxDifference(pixels, picture), 16);
    }
  }
}

}  // namespace
}  // namespace mrc::test
