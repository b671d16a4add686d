// TIFF pages laid out as other writers lay them out: shown as libtiff shows them, or refused.
#include <array>
#include <functional>

#include "tests/Mrc/reader/libtiff_files.h"
#include "tests/support/document.h"
#include "tests/support/host.h"
#include "tests/support/jpeg_encoder.h"

namespace mrc::test {
namespace {

using enum QK_RESULT;

constexpr uint16_t kSubfileTypeTag = 254;
constexpr uint16_t kPhotometricTag = 262;
constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kDefaultImageColorTag = 434;
constexpr uint16_t kFillColorTag = 34700;
constexpr uint16_t kImageLayerTag = 34732;
constexpr uint16_t kColorMapTag = 320;
constexpr uint16_t kSubsamplingTag = 530;
constexpr uint16_t kReferenceTag = 532;
// TIFF also wants the sides of a tile to be multiples of 16.
constexpr int kTileSide = 16;  // Also the rows of a strip, as JPEG needs.

Tag shortTag(uint16_t id, std::vector<uint32_t> values) { return {id, Tag::kShort, values}; }

// What the picture itself does not say about its storage. With just a photometric value it means
// uncompressed strips with the channels interleaved.
struct Layout {
  uint16_t photometric;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t planes = PLANARCONFIG_CONTIG;
  bool tiled = false;
  // Called once the compression is set, and left empty when there is nothing to add.
  std::function<void(TIFF*)> moreTags;
};

// The packed samples of a box of the picture, of one plane or of all; zeros beyond its edges.
ByteString piece(const Picture& picture, Box box, int plane) {
  // A negative `plane` keeps the channels together; otherwise the piece has the one channel asked
  // for.
  const int channels = plane < 0 ? picture.channels : 1;
  return Picture::of(box.width, box.height, picture.depth, channels,
                     [&](int x, int y, int c) {
                       // Tiles at the right and bottom edges are stored whole: for a picture 20
                       // wide, the tile at x = 16 has 4 columns of picture and 12 of zeros.
                       const bool inside = picture.contains(box.x + x, box.y + y);
                       return inside ? picture.at(box.x + x, box.y + y, plane < 0 ? c : plane) : 0;
                     })
      .packed();
}

// libtiff's own file of the picture, in strips or tiles of 16 rows.
ByteString libtiffFile(const Picture& picture, const Layout& layout) {
  const MemoryTiff file;
  {
    const TiffHandle handle = file.open("w");
    TIFF* tiff = handle.get();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, picture.depth);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, picture.channels);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planes);
    // Must follow the compression, because libtiff knows the fields of a codec, such as
    // JPEGCOLORMODE, only after that codec is chosen.
    if (layout.moreTags) layout.moreTags(tiff);
    const int planes = layout.planes == PLANARCONFIG_SEPARATE ? picture.channels : 1;
    // Interleaved samples take a single pass with p = -1, which `piece` reads as all channels.
    // Separate planes of RGB take three, with p from 0 to 2.
    const int plane = planes == 1 ? -1 : 0;
    if (layout.tiled) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTileSide);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTileSide);
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kTileSide);
    }
    for (int p = plane; p < plane + planes; ++p) {
      // libtiff has no sample -1, so the interleaved pass uses 0.
      const auto sample = static_cast<uint16_t>(std::max(p, 0));
      // Strips are fed row by row and tiles 16 rows at a time: 40 x 24 pixels make tiles at x = 0,
      // 16 and 32 for y = 0 and 16, six in all.
      for (int y = 0; y < picture.height; y += layout.tiled ? kTileSide : 1) {
        if (!layout.tiled) {
          ByteString row = piece(picture, {0, y, picture.width, 1}, p);
          EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), y, sample), 1);
          continue;
        }
        for (int x = 0; x < picture.width; x += kTileSide) {
          ByteString tile = piece(picture, {x, y, kTileSide, kTileSide}, p);
          EXPECT_GT(TIFFWriteTile(tiff, tile.data(), x, y, 0, sample), 0);
        }
      }
    }
  }
  return file.bytes();
}

// The first page as TIFFReadRGBAImage gives it, or an empty picture where it cannot.
Picture readByLibtiff(const ByteString& file) {
  const MemoryTiff stored(file);
  const TiffHandle tiff = stored.open("r");
  return libtiffPicture(tiff.get()).value_or(Picture());
}

// A baseline stream with its frame header changed to another process, or another precision.
ByteString withFrame(ByteString jpeg, uint8_t marker, uint8_t precision = 8) {
  // Steps over the two bytes of the SOI marker, which has no length.
  size_t at = 2;
  // Goes from segment to segment until a frame header, C0 to C2. The two length bytes count
  // themselves but not the marker, hence the 2 added: a segment at 2 of length 16 is followed by
  // one at 20. A stream without such a header ends in an exception from `at`.
  while (jpeg.at(at + 1) < 0xC0 || jpeg.at(at + 1) > 0xC2) {
    at += 2 + (jpeg.at(at + 2) << 8 | jpeg.at(at + 3));
  }
  jpeg[at + 1] = marker;
  // The precision comes right after the marker and the length. The coded data stays as it was, so
  // the header alone has to give the process away.
  jpeg[at + 4] = precision;
  return jpeg;
}

// The palette holds red, green and blue of the colour for bit 0, then those for bit 1.
Image twoColors(const Picture& bits, Coding coding, ByteString palette) {
  Image image = imageOf(bits, coding);
  image.palette = std::move(palette);
  return image;
}

ByteString pageOf(const Image& image) { return documentOf({image}).write(); }

// Without the marks of an MRC layer, which the writer gives every image.
Image plain(const Image& image) {
  // Without these tags the page is no longer taken for MRC, which decides what a strip without
  // data means.
  return image.withoutTag(kSubfileTypeTag).withoutTag(kImageLayerTag);
}

// libtiff writes the first strip straight behind the header.
ByteString withStripStart(ByteString file, const ByteString& bytes) {
  // The header takes 8 bytes. The new bytes replace old ones, so the file's length, offsets and
  // strip sizes still hold. For T.6, 0x02 starts with the bits 0000001, which introduce an
  // extension.
  std::ranges::copy(bytes, file.begin() + 8);
  return file;
}

struct Case {
  const char* name;
  ByteString file;
  // What decodeAll returns. Opening the file and selecting its page must succeed in every case.
  QK_RESULT expected = kOk;
  // Differences in rounding between JPEG decoders call for 2; most other cases must match exactly.
  int tolerance = 0;  // Per sample, from libtiff's picture.
  // Left empty, it means that libtiff's picture is the one to match.
  Picture shown;      // For a page that libtiff refuses.
};

TEST(TiffPixels, APageShowsAsLibtiffShowsItOrAnswersWhyNot) {
  // Neither 17 nor 9 is a multiple of 8, so the JPEG blocks at the right and bottom are only
  // partly filled.
  const Picture photo = shading(17, 9, 3);
  // Much red with little green and blue, so that an unwanted colour conversion changes the result
  // plainly.
  const Picture solid = Picture::of(17, 9, 8, 3, [](int, int, int c) { return c ? 30 : 200; });
  const Picture samples = noise(17, 9, 8, 3);
  const Picture bits = blots(21, 9);
  const Picture gray = shading(40, 24);
  const Picture narrow = shading(20, 8);  // Two tiles across.
  const ByteString grayJpeg = encodeJpeg(gray);
  // Calls the page RGB whatever the stream holds, so the tag and the stream can disagree.
  const auto jpegOf = [](const Picture& picture, const JpegOptions& options) {
    return pageOf(codedImage(picture, Coding::kJpeg, {{encodeJpeg(picture, options)}})
                      .withTag(shortTag(kPhotometricTag, {PHOTOMETRIC_RGB})));
  };
  const auto grayJpegPage = [&](const ByteString& stream) {
    return pageOf(codedImage(gray, Coding::kJpeg, {{stream}}));
  };
  // An empty list leaves its tag out, and TIFF's default applies. The subsampling has to be
  // written even for 1 by 1, since its default is 2 by 2.
  const auto yCbCr = [](std::vector<float> luma, std::vector<float> reference) {
    // Captures by value, because the function runs after these parameters are gone.
    return Layout{PHOTOMETRIC_YCBCR, COMPRESSION_NONE, PLANARCONFIG_CONTIG, false, [=](TIFF* tiff) {
                    TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
                    if (!luma.empty()) TIFFSetField(tiff, TIFFTAG_YCBCRCOEFFICIENTS, luma.data());
                    if (!reference.empty()) {
                      TIFFSetField(tiff, TIFFTAG_REFERENCEBLACKWHITE, reference.data());
                    }
                  }};
  };
  // Made by the tests' own writer, which leaves just the given tags to describe the chroma: with
  // none, the default of 2 by 2 holds and the page is refused. In the case without a range, black
  // and white of Cb are both 9/1, so scaling by their difference would divide by 0.
  const auto rawYCbCr = [&](std::vector<Tag> tags) {
    Image image = imageOf(samples).withTag(shortTag(kPhotometricTag, {PHOTOMETRIC_YCBCR}));
    for (const Tag& tag : tags) image = image.withTag(tag);
    return pageOf(image);
  };
  const auto tiled = [](uint16_t photometric, uint16_t compression) {
    return Layout{photometric, compression, PLANARCONFIG_CONTIG, true};
  };
  // Black for bit 0 and white for bit 1; read backwards it gives the opposite polarity. The
  // ColorMap tag stores all reds, then greens, then blues, so 255, 0 three times over is white and
  // then black.
  const ByteString rgb = {0, 0, 0, 255, 255, 255};
  const auto flat = [](std::array<int, 3> color) {
    return Picture::of(17, 9, 8, 3, [=](int, int, int c) { return color.at(c); });
  };
  const Picture ink = noise(17, 9, 1);
  // One strip of no bytes, so no pixel can come from the stream.
  const Image emptyJpeg =
      codedImage(photo, Coding::kJpeg, {{}}).withTag(shortTag(kPhotometricTag, {PHOTOMETRIC_RGB}));
  const Image filled = emptyJpeg.withTag(shortTag(kFillColorTag, {30, 200, 90}));
  // What the layers must show where neither image has data: the background's fill colour where the
  // mask is clear, and black where it is set, the foreground having no fill colour.
  const Picture inked = Picture::of(17, 9, 8, 3, [&](int x, int y, int c) {
    return ink.at(x, y) ? 0 : flat({30, 200, 90}).at(x, y, c);
  });
  // A case that ends after its file must decode and equal libtiff's picture exactly. Where a JFIF
  // marker contradicts the RGB tag, the marker wins, so the stream's own decoding is the measure.
  const Case cases[] = {
      // Photometric RGB means R, G and B, whatever the JPEG components are numbered.
      {"RGB JPEG, components 0 to 2",
       jpegOf(photo, {.subsample = false, .rawComponents = true, .numberedFromZero = true}), kOk,
       2},
      {"one colour, components 0 to 2",
       jpegOf(solid, {.subsample = false, .rawComponents = true, .numberedFromZero = true}), kOk,
       2},
      {"YCbCr JPEG with a JFIF marker, called RGB", jpegOf(photo, {}), kOk, 0,
       decodeJpeg(encodeJpeg(photo))},
      {"RGB JPEG by libtiff", libtiffFile(photo, {PHOTOMETRIC_RGB, COMPRESSION_JPEG}), kOk, 2},
      {"YCbCr JPEG, components 0 to 2",
       pageOf(codedImage(photo, Coding::kJpeg, {{encodeJpeg(photo, {.numberedFromZero = true})}})),
       kOk, 2},
      {"YCbCr JPEG by libtiff",
       libtiffFile(photo, {PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, PLANARCONFIG_CONTIG, false,
                           [](TIFF* tiff) {
                             // Makes libtiff take RGB rows and convert them to YCbCr itself, so
                             // the rows can be written as for any other picture.
                             TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                           }}),
       kOk, 2},

      // A bitonal palette of black and white has a polarity.
      {"palette of black and white", pageOf(twoColors(bits, Coding::kRaw, rgb))},
      {"palette of white and black, T.6",
       pageOf(twoColors(bits, Coding::kT6, {rgb.rbegin(), rgb.rend()}))},
      {"palette of bytes", pageOf(twoColors(bits, Coding::kRaw, rgb)
                                      .withTag(shortTag(kColorMapTag, {255, 0, 255, 0, 255, 0})))},
      {"palette of red and blue", pageOf(twoColors(bits, Coding::kRaw, {255, 0, 0, 0, 0, 255})),
       kNoSupport},

      // Uncompressed YCbCr, as TIFF 6.0 section 21 converts it.
      {"YCbCr", libtiffFile(samples, yCbCr({}, {}))},
      {"YCbCr with its weights and range",
       libtiffFile(samples, yCbCr({0.2125F, 0.7154F, 0.0721F}, {16, 235, 128, 240, 128, 240}))},
      {"YCbCr with odd weights and range",
       libtiffFile(samples, yCbCr({0.3F, 0.59F, 0.11F}, {10.5F, 200, 100, 250, 140, 180.25F}))},
      {"YCbCr at half the chroma by default", rawYCbCr({}), kNoSupport},
      {"YCbCr at half the chroma across", rawYCbCr({shortTag(kSubsamplingTag, {2, 1})}),
       kNoSupport},
      {"YCbCr whose Cb has no range",
       rawYCbCr({shortTag(kSubsamplingTag, {1, 1}),
                 {kReferenceTag, Tag::kRational, {0, 1, 255, 1, 9, 1, 9, 1, 128, 1, 255, 1}}}),
       kBadFileFormat},

      // A JPEG strip of no bytes is damage, unless a fill colour or an MRC page gives it a colour.
      {"JPEG without data on a plain page", pageOf(plain(emptyJpeg)), kBadFileFormat},
      {"JPEG without data, with a fill colour", pageOf(plain(filled)), kOk, 0, flat({30, 200, 90})},
      {"JPEG without data, with DefaultImageColor",
       pageOf(plain(emptyJpeg.withTag(shortTag(kDefaultImageColorTag, {0, 128, 96})))), kOk, 0,
       flat({0, 0, 0})},
      {"JPEG without data in an MRC page", pageOf(emptyJpeg), kOk, 0, flat({255, 255, 255})},
      {"JPEG without data in the layers of an MRC page",
       documentOf({imageOf(ink), filled.inLayer(kBackground), emptyJpeg.inLayer(kForeground)})
           .write(),
       kOk, 0, inked},

      // Separate planes, and tiles side by side.
      {"planes", libtiffFile(samples, {PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_SEPARATE}),
       kNoSupport},
      {"planes of JPEG",
       libtiffFile(photo, {PHOTOMETRIC_RGB, COMPRESSION_JPEG, PLANARCONFIG_SEPARATE}), kNoSupport},
      {"gray tiles", libtiffFile(narrow, tiled(PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE)),
       kNoSupport},
      {"T.6 tiles",
       libtiffFile(blots(40, 24), tiled(PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)),
       kNoSupport},
      {"JPEG tiles", libtiffFile(narrow, tiled(PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG)),
       kNoSupport},

      // Damage answers as damage in every coding. In T.4, an EOL and then eight zeros, which begin
      // no
      // code.
      {"T.4 with a bad code",
       withStripStart(libtiffFile(bits, {PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3}),
                      {0x00, 0x10, 0x0F, 0xFF, 0xFF}),
       kBadFileFormat},
      {"T.4 2-D with a bad code",
       withStripStart(
           libtiffFile(bits,
                       {PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3, PLANARCONFIG_CONTIG, false,
                        [](TIFF* tiff) {
                          // In this mode a tag bit follows each EOL. The bytes 00 18 07 are thus
                          // the EOL 000000000001, the tag bit 1 for a row coded in one dimension,
                          // and then the eight zeros.
                          TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
                        }}),
           {0x00, 0x18, 0x07, 0xFF, 0xFF}),
       kBadFileFormat},
      {"T.6 with an extension code",
       withStripStart(libtiffFile(bits, {PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4}),
                      {0x02, 0xFF}),
       kBadFileFormat},

      // TIFF defines no Orientation 0, which is left as if it were absent.
      {"Orientation 0", pageOf(imageOf(samples).withTag(shortTag(kOrientationTag, {0})))},
      {"Orientation 3", pageOf(imageOf(samples).withTag(shortTag(kOrientationTag, {3}))),
       kNoSupport},

      // JPEG processes beyond sequential 8-bit Huffman coding.
      {"lossless JPEG", grayJpegPage(withFrame(grayJpeg, 0xC3)), kNoSupport},
      {"hierarchical JPEG", grayJpegPage(withFrame(grayJpeg, 0xC5)), kNoSupport},
      {"12-bit JPEG", grayJpegPage(withFrame(grayJpeg, 0xC1, 12)), kNoSupport},
      {"progressive JPEG", grayJpegPage(encodeJpeg(gray, {.coding = JpegCoding::kProgressive})),
       kNoSupport},
      {"arithmetic JPEG", grayJpegPage(encodeJpeg(gray, {.coding = JpegCoding::kArithmetic})),
       kNoSupport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so that a refused page leaves nothing behind for the next.
    Reader reader;
    ASSERT_EQ(reader.open(c.file), kOk);
    ASSERT_EQ(reader->SelectPage(0), kOk);
    const QK_RESULT decoded = reader.decodeAll();
    EXPECT_EQ(decoded, c.expected);
    // A refusal has no picture to compare, nor has a page that decoded against expectation, which
    // the line above has already reported.
    if (decoded != kOk || c.expected != kOk) continue;
    const Picture expected = c.shown.samples.empty() ? readByLibtiff(c.file) : c.shown;
    // An empty picture means that libtiff could not show the page either, and that the case has to
    // supply `shown`.
    ASSERT_NE(expected, Picture());
    EXPECT_LE(maxDifference(reader.render().picture, expected), c.tolerance);
  }
}

}  // namespace
}  // namespace mrc::test
