// Files that other programs wrote: every page shows what libtiff shows for it, or is refused with
// the code for what it is. scripts/make-writer-files remakes the files in writers/.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/Mrc/reader/fixture.h"
#include "tests/Mrc/reader/libtiff_files.h"

namespace mrc::test {
namespace {

using enum QK_RESULT;

// What each page of a file must give.
struct Case {
  const char* file;
  int tolerance = 0;  // Per sample: a JPEG decoder may round its colour conversion otherwise.
  // kOk: the page agrees. Otherwise the page answers this code, or agrees if that is allowed.
  QK_RESULT refusal = kOk;
  bool mayAgree = false;
  bool refusedAtOpen = false;  // The document is not read at all: Open answers the code.
};

constexpr int kJpeg = 2;

// The names say what wrote each file and how; the script gives the whole command.
constexpr Case kCases[] = {
    // Bitonal.
    {"bitonal-ppm2tiff.tif"},
    {"bitonal-pnmtotiff-lsb2msb.tif"},
    {"bitonal-tiffcp-msb2lsb-big-endian.tif"},
    {"t4-1d-tiffcp.tif"},
    {"t4-1d-fill-tiffcp-lsb2msb.tif"},
    {"t4-1d-fax2tiff.tif"},
    {"t4-2d-tiffcp-big-endian.tif"},
    {"t4-2d-fax2tiff-msb2lsb.tif"},
    {"t4-2d-fill-pamtotiff.tif"},
    {"t6-tiffcp-lsb2msb-big-endian.tif"},
    {"t6-fax2tiff.tif"},
    {"t6-gm.tif"},
    {"t6-convert.tif"},
    {"t6-tiles-as-wide-tiffcp.tif"},
    // Gray and palette.
    {"gray4-convert.tif"},
    {"gray8-pnmtotiff.tif"},
    {"gray8-tiff2bw-strips.tif"},
    {"gray8-gm-big-endian.tif"},
    {"gray8-white-is-zero-convert.tif"},
    {"palette4-convert.tif"},
    {"palette8-pil.tif"},
    {"palette8-gm.tif"},
    // Colour.
    {"rgb-ppm2tiff.tif"},
    {"rgb-tiffcp-big-endian-strips.tif"},
    {"rgb-pil.tif"},
    {"rgb-tiles-as-wide-tiffcp.tif"},
    // JPEG.
    {"gray-jpeg-tiffcp.tif", kJpeg},
    {"ycbcr-jpeg-tiffcp.tif", kJpeg},
    {"ycbcr-jpeg-gm.tif", kJpeg},
    {"ycbcr-jpeg-unsubsampled-convert.tif", kJpeg},
    {"ycbcr-jpeg-unsubsampled-pil.tif", kJpeg},
    {"ycbcr-jpeg-tiles-as-wide-tiffcp.tif", kJpeg},
    {"rgb-jpeg-tiffcp.tif", kJpeg},
    {"rgb-jpeg-convert.tif", kJpeg},
    {"rgb-jpeg-pil.tif", kJpeg},
    {"rgb-jpeg-numbered-from-0.tif", kJpeg},
    // Several pages of different kinds.
    {"pages-tiffcp.tif"},
    // Palettes of two entries: black and white ones show, coloured ones may be refused.
    {"palette1-black-white-convert.tif"},
    {"palette1-colour-convert.tif", 0, kNoSupport, true},
    // Uncompressed YCbCr: converted, or refused where subsampled.
    {"ycbcr-pil.tif"},
    {"ycbcr-subsampled-libtiff.tif", 0, kNoSupport},
    // Separate planes: all of them, or a refusal; libtiff shows no YCbCr JPEG of that kind.
    {"rgb-separate-tiffcp.tif", 0, kNoSupport, true},
    {"rgb-separate-convert.tif", 0, kNoSupport, true},
    {"rgb-jpeg-separate-tiffcp.tif", kJpeg, kNoSupport, true},
    {"ycbcr-jpeg-separate-tiffcp.tif", kJpeg, kNoSupport, true},
    // Tiles narrower than the image.
    {"rgb-tiles-tiffcp.tif", 0, kNoSupport},
    {"t6-tiles-tiffcp.tif", 0, kNoSupport},
    // Chains that end badly keep the pages before the end; a preview is no layer.
    {"pages-looping-to-first-tiffcp.tif"},
    {"pages-looping-to-second-tiffcp.tif"},
    {"pages-next-beyond-the-end-tiffcp.tif"},
    {"preview-in-subifd-libtiff.tif"},
    // A tiled image's blocks are its tiles, whatever RowsPerStrip says.
    {"t6-tiles-rows-per-strip-convert.tif"},
    {"ycbcr-jpeg-tiles-rows-per-strip-tiffset.tif", kJpeg},
    {"rgb-tiles-rows-per-strip-tiffset.tif"},
    // Nothing is shown mirrored or turned.
    {"rgb-bottom-left-convert.tif", 0, kNoSupport},
    // JPEG strips without bytes are damage.
    {"ycbcr-jpeg-without-data-tiffcrop.tif", kJpeg, kBadFileFormat},
    // Fill order 2 leaves the bytes of JPEG as they are.
    {"ycbcr-jpeg-tiffcp-lsb2msb.tif", kJpeg},
    {"rgb-jpeg-tiffcp-lsb2msb.tif", kJpeg},
    {"gray-jpeg-tiffcp-lsb2msb.tif", kJpeg},
    {"rgb-jpeg-convert-lsb2msb.tif", kJpeg},
    {"ycbcr-jpeg-gm-lsb2msb.tif", kJpeg},
    // A page that cannot be read answers when it is selected, and the pages after it show.
    {"pages-16-bit-rgb-first-tiffcp.tif", 0, kInternalError, true},
    {"pages-2-bit-gray-first-tiffcp.tif", 0, kInternalError, true},
    // BigTIFF is another format than TIFF.
    {"rgb-bigtiff-tiffcp.tif", 0, kInternalError, false, true},
    // A page that is one image is that image, whatever position the image gives itself.
    {"rgb-offset-gimp.tif"},
    {"rgb-jpeg-offset-gimp.tif", kJpeg},
    {"gray8-offset-gimp.tif"},
    {"t6-offset-gimp.tif"},
    {"rgb-position-tifffile.tif"},
    // Nor are its SubIFDs layers, whatever they hold and whether or not they say what they are.
    {"rgb-pyramid-in-subifds-tifffile.tif"},
    {"rgb-copy-in-subifd-tifffile.tif"},
    {"bitonal-gray-in-subifd-tifffile.tif"},
    {"rgb-mask-in-subifd-tifffile.tif"},
    // Gray is gray, whatever ColorMap comes with it.
    {"gray8-colormap-tifffile.tif"},
    // A transparency mask is no picture, and the page before it shows.
    {"pages-mask-after-rgb-tifffile.tif", 0, kNoSupport, true},
};

ByteString contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TiffHandle openTiff(const std::string& path) { return {TIFFOpen(path.c_str(), "r"), TIFFClose}; }

// The first failure from opening to rendering, or else the page in colour.
Rendered libraryPicture(const ByteString& file, uint32_t page) {
  Reader reader;
  if (const QK_RESULT result = reader.load(file, page); result != kOk) return {result};
  return reader.render();
}

void expectAgreement(const Case& row) {
  const std::string path = std::string(MRC_WRITER_FILES) + "/" + row.file;
  const ByteString file = contentsOf(path);
  ASSERT_FALSE(file.empty());
  const TiffHandle tiff = openTiff(path);
  ASSERT_TRUE(tiff);

  Reader reader;
  const QK_RESULT opened = reader.open(file);
  if (row.refusedAtOpen) {
    EXPECT_EQ(opened, row.refusal);
    return;
  }
  ASSERT_EQ(opened, kOk);
  EXPECT_EQ(reader.pageCount(), TIFFNumberOfDirectories(tiff.get()));
  for (uint16_t page = 0; page < reader.pageCount(); ++page) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    ASSERT_TRUE(TIFFSetDirectory(tiff.get(), page));
    const std::optional<Picture> expected = libtiffPicture(tiff.get());
    ASSERT_TRUE(expected || row.refusal != kOk);  // What libtiff cannot show must be refused.
    const Rendered shown = libraryPicture(file, page);
    if (!expected || (row.refusal != kOk && !(row.mayAgree && shown.result == kOk))) {
      EXPECT_EQ(shown.result, row.refusal);
      continue;
    }
    EXPECT_EQ(shown.result, kOk);
    EXPECT_LE(maxDifference(shown.picture, *expected), row.tolerance);
  }
}

TEST(WriterFiles, EveryPageShowsWhatLibtiffShowsOrAnswersItsCode) {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.file);
    expectAgreement(row);
  }
}

}  // namespace
}  // namespace mrc::test
