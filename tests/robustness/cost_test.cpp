// What a file costs follows the bytes that it has, and not the sizes and counts that it claims.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "tests/Mrc/reader/fixture.h"
#include "tests/support/jbig2_encoder.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/ld_encoder.h"
#include "tests/support/surgeon.h"
#include "tests/support/token_encoder.h"

namespace mrc::test {
namespace {

using enum Coding;
using enum Container;

using CostTest = ReaderTest;

int64_t peakResidentBytes() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t{usage.ru_maxrss} * 1024;
}

// The image's strips as they are, under a claim of 128 MB.
Image inflated(Image image) {
  image.width = image.depth == 1 ? 32'000 : 4'000;
  image.height = 32'000;
  return image;
}

// A wavelet stream states the size of its picture in bytes 2 to 5.
Image declaringItsClaim(Image image) {
  ByteString& header = image.strips.at(0).data;
  header[2] = image.width & 0xFF;
  header[3] = image.width >> 8;
  header[4] = image.height & 0xFF;
  header[5] = image.height >> 8;
  return image;
}

TEST_F(CostTest, MemoryThatNoDataReachesStaysUntouched) {
  const Picture bits = blots(24, 18);
  const Picture gray = shading(24, 18);
  const auto strip = [&](Coding coding, Strip data) {
    return inflated(codedImage(bits, coding, {std::move(data)}));
  };
  const TokenStreams tokens = encodeTokens(tokenise({bits}), {.dictionaryNumbers = {0, 1, 2}});
  const ByteString eofb = {0x00, 0x10, 0x01};
  const Image label = imageOf(bits, kT6).inLayer(kMaskLayer);

  const struct {
    const char* name;
    Container container;
    std::vector<Image> images;
    bool decodes;
  } cases[] = {
      {"raw", kTiffFx, {inflated(imageOf(bits))}, false},
      {"T.6 that runs out", kTiffFx, {strip(kT6, {{0xFF, 0xFF}})}, false},
      {"early EOFB", kTiffFx, {strip(kT6, {eofb})}, true},
      {"empty TIFF-FX strip", kTiffFx, {strip(kT6, {})}, true},
      {"empty QDCF strip", kQdcf3, {strip(kT6, {})}, true},
      {"JPEG", kTiffFx, {inflated(imageOf(gray, kJpeg))}, false},
      {"wavelet", kQdcf3, {declaringItsClaim(inflated(imageOf(gray, kWavelet)))}, false},
      {"LD", kQdcf3, {inflated(imageOf(ldHalftone(24, 18), kLd))}, false},
      {"JBIG2", kTiffFx, {strip(kJbig2, {jbig2::streamOf(bits).write()})}, true},
      {"blank tokens", kQdcf3, {strip(kToken, {{0}})}, true},
      {"tokens that run out", kQdcf3, {strip(kToken, {{0xFF}, {0, 1, 2}})}, false},
      {"TIFF-FX layer", kTiffFx, {strip(kT6, {{0xFF}}), label}, false},
      {"QDCF layer", kQdcf3, {strip(kT6, {{0xFF}}), label}, false},
  };
  // A quarter of the claim. The address sanitizer touches an eighth of a block when it is freed.
  constexpr int64_t kMostGrowth = 32'000'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document document = {c.container, std::endian::little, {{c.images}}, tokens.dictionaries};
    select(document.write());
    const int64_t before = peakResidentBytes();
    EXPECT_EQ(reader.decodeAll() == kOk, c.decodes);
    reader->ReleaseLayerImages();
    EXPECT_LT(peakResidentBytes() - before, c.images.size() * kMostGrowth);
  }
  expectStillUsable();
}

class MeteredStream final : public IMrcStream {
 public:
  explicit MeteredStream(ByteString bytes) : stream_(std::move(bytes)) {}

  uint32_t Read(void* buffer, uint32_t count) override {
    bytesRead += count;
    return stream_.Read(buffer, count);
  }
  uint32_t Seek(uint32_t position) override { return stream_.Seek(position); }

  uint64_t bytesRead = 0;

 private:
  MemoryStream stream_;
};

// Each page has a mask and `items` further images. All name the same `sharedBytes` of the
// file as their ColorMap.
ByteString fileSharing(uint32_t sharedBytes, Container container, size_t pages, size_t items) {
  constexpr uint16_t kColorMap = 320;
  const Tag shared = {kColorMap, Tag::kShort, {8, 0}, sharedBytes / 2};  // The values: an offset.
  const Image image = imageOf(blots(8, 2)).withTag(shared);
  Page page = {{image}};
  page.images.resize(1 + items, image.inLayer(kItemLayer));
  ByteString file = Document{container, std::endian::little, {pages, page}}.write();
  file.resize(std::max<size_t>(file.size(), sharedBytes + 8));
  return file;
}

TEST_F(CostTest, IfdsMayShareAPaletteButDoNotCostTheirNumberTimesALargeArray) {
  constexpr uint32_t kPalette = 1536;
  constexpr uint32_t kLarge = 100'000;
  constexpr size_t kMany = 1000;
  for (const Container container : {kTiffFx, kQdcf2, kQdcf3}) {
    for (const auto& [pages, items] : {std::pair<size_t, size_t>{1, kMany}, {kMany, 0}}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(container) << ", " << pages);
      ASSERT_EQ(reader.open(fileSharing(kPalette, container, pages, items)), kOk);
      for (size_t i = 0; i < pages; ++i) ASSERT_EQ(reader->SelectPage(i), kOk);
      EXPECT_EQ(reader->GetLayerItemCount(kLayerFurtherItems), items);
      EXPECT_EQ(reader.decodeAll(), kOk);

      MeteredStream stream(fileSharing(kLarge, container, pages, items));
      uint16_t count = 0;
      QK_RESULT result = reader->Open(&stream, &count, 0);
      for (size_t i = 0; i < pages && result == kOk; ++i) result = reader->SelectPage(i);
      EXPECT_NE(result == kOk ? reader.decodeAll() : result, kOk);
      EXPECT_LT(stream.bytesRead, kMany * kLarge / 4);
      reader->CloseDocument();
    }
  }
}

constexpr uint32_t kStripOffset = 300'000;

// T.6 images with one row to a strip. Every strip is the same `stripBytes` at kStripOffset.
Document documentOfOneStrip(uint32_t stripBytes, int rows, size_t images) {
  const Image image = imageOf(Picture(8, rows, 1), kT6, 1)
                          .withTag({273, Tag::kLong, std::vector(rows, kStripOffset)})
                          .withTag({279, Tag::kLong, std::vector(rows, stripBytes)});
  return documentOf(std::vector(images, image));
}

TEST_F(CostTest, StripsMayShareTheirDataButDoNotCostTheirNumberTimesALargeBlock) {
  constexpr int kMany = 1000;
  for (const Container container : kLayeredContainers) {
    for (const auto& [rows, images] : {std::pair{kMany, 1}, {1, kMany}}) {
      for (const uint32_t stripBytes : {100, 100'000}) {
        Document document = documentOfOneStrip(stripBytes, rows, images);
        document.container = container;
        ByteString file = document.write();
        file.resize(kStripOffset + stripBytes, 0xFF);
        EXPECT_EQ(reader.load(file), stripBytes == 100 ? kOk : kBadFileFormat) << rows;
      }
    }
  }
}

TEST_F(CostTest, JpegTablesAreSharedButDoNotCostALargeBlockForEachStrip) {
  constexpr int kStrips = 2000;
  const AbbreviatedJpeg jpeg = encodeAbbreviatedJpeg(shading(8, 1));
  const Image image =
      codedImage(Picture(8, kStrips, 8), kJpeg, std::vector(kStrips, Strip{jpeg.image}), 1);
  for (const uint32_t commentBytes : {2000, 60'000}) {
    std::vector<uint32_t> comment = {0xFF, 0xFE, commentBytes >> 8, commentBytes & 0xFF};
    comment.resize(2 + commentBytes);
    Tag tables = {347, Tag::kUndefined, {jpeg.tables.begin(), jpeg.tables.end()}};
    tables.values.insert(tables.values.begin() + 2, comment.begin(), comment.end());
    EXPECT_EQ(reader.load(documentOf({image.withTag(tables)}).write()),
              commentBytes == 2000 ? kOk : kBadFileFormat);
  }
}

TEST_F(CostTest, AStripCannotNameOneLargeSharedBlockWithoutEnd) {
  const Picture bits = blots(24, 18);
  const std::vector<uint32_t> again(1000, 0);
  const ByteString noSymbols = encodeTokens(tokenise({Picture(8, 8, 1)}), {}).dictionaries.at(0);
  for (const Coding coding : {kJbig2, kToken}) {
    Document document = documentOf({codedImage(bits, coding, {{{0}, again}})});
    document.container = coding == kJbig2 ? kTiffFx : kQdcf3;
    document.sharedData = {noSymbols};
    document.sharedData[0].resize(100'000);
    EXPECT_EQ(reader.load(document.write()), coding == kJbig2 ? kOutOfMemory : kBadFileFormat);
  }
}

// Page 0 is JBIG2 text that names one dictionary `namings` times. Page 1 is a raw image whose
// strip lies after every structure, followed by `padding` bytes that end the file.
ByteString fileNamingADictionary(const jbig2::Stream& text, const Picture& like, size_t namings,
                                 Size tail, size_t padding = 0) {
  const Image first = codedImage(like, kJbig2, {{text.write(1), std::vector(namings, 0u)}});
  const int tailBytes = tail.width / 8 * tail.height;
  const auto write = [&](uint32_t tailOffset) {
    const Image last = codedImage(Picture(tail.width, tail.height, 1), kRaw, {{{0}}})
                           .withTag({273, Tag::kLong, {tailOffset}})
                           .withTag({279, Tag::kLong, {uint32_t(tailBytes)}});
    return Document{.pages = {{{first}}, {{last}}}, .sharedData = {text.write(0, 0)}}.write();
  };
  ByteString file = write(write(0).size());
  file.resize(file.size() + tailBytes + padding, 0x5A);
  return file;
}

TEST_F(CostTest, WhatAPageMayNameIsInProportionToTheWholeFileWhateverWasReadBefore) {
  // Two large symbols kept raw, so that the dictionary is cheap to decode however often it comes.
  const Picture text = Picture::of(1000, 400, 1, 1, [](int x, int y, int) {
    return y >= 2 && y < 398 && x % 500 >= 20 && x % 500 < 420;
  });
  const jbig2::Stream stream = jbig2::streamOf(text, {}, {.rawBitmaps = true});
  const Size tail = {800, 400};
  const uint64_t dictionary = stream.write(0, 0).size();
  const uint64_t payload = stream.write(1).size();
  const uint64_t tailBytes = tail.width / 8 * tail.height;

  // The stream needs every byte of the file, the tail's included. Each naming also adds its
  // number to the file.
  constexpr uint64_t kOnTrust = 4 << 20;
  constexpr uint64_t kReadings = 64;
  const auto allowed = [](uint64_t fileBytes) { return kOnTrust + kReadings * fileBytes; };
  const uint64_t unnamed = fileNamingADictionary(stream, text, 0, tail).size();
  const uint64_t perNaming = dictionary - kReadings * sizeof(uint32_t);
  const size_t namings = (allowed(unnamed) - payload) / perNaming + 1;
  const uint64_t streamBytes = namings * dictionary + payload;
  const uint64_t fileBytes = (streamBytes - kOnTrust + kReadings - 1) / kReadings;
  const size_t padding = fileBytes - fileNamingADictionary(stream, text, namings, tail).size();
  const ByteString file = fileNamingADictionary(stream, text, namings, tail, padding);
  ASSERT_GT(streamBytes, allowed(file.size() - 1));
  ASSERT_LE(streamBytes, allowed(file.size()));
  ASSERT_GT(streamBytes, allowed(file.size() - padding - tailBytes));

  Reader fresh;
  ASSERT_EQ(fresh.open(file), kOk);
  ASSERT_EQ(fresh->SelectPage(0), kOk);
  EXPECT_EQ(fresh->DecodeLayerItem(kLayerMask, 0), kOk);
  EXPECT_EQ(fresh.render({.format = kFormatBitonal}).picture, text);

  ASSERT_EQ(reader.load(file, 1), kOk);
  ASSERT_EQ(reader->SelectPage(0), kOk);
  EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, 0), kOk);
  EXPECT_EQ(reader.render({.format = kFormatBitonal}).picture, text);

  // A stream that fails while the size is learnt does not make the file smaller for later calls.
  for (int successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    Reader failing;
    ASSERT_EQ(failing.open(file), kOk);
    ASSERT_EQ(failing->SelectPage(0), kOk);
    failing.stream().failAfter(successes);
    const QK_RESULT first = failing->DecodeLayerItem(kLayerMask, 0);
    if (failing.stream().cancelFailure()) {
      EXPECT_EQ(first, kOk);
      break;
    }
    EXPECT_EQ(failing->DecodeLayerItem(kLayerMask, 0), kOk);
  }
}

TEST_F(CostTest, APageThatFailsAgainAndAgainCostsTheOthersNothing) {
  const Tag large = {320, Tag::kShort, std::vector<uint32_t>(50'000)};
  const Image sound = imageOf(blots(8, 2)).withTag(large);
  const Image broken = sound.withTag({34732, Tag::kLong, {0, 0}});
  ASSERT_EQ(reader.open(Document{.pages = {{{sound}}, {{broken}}, {{sound}}}}.write()), kOk);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(reader->SelectPage(1), kInternalError);
  EXPECT_EQ(reader->SelectPage(2), kOk);
}

// Nothing marks the first page as MRC, and its SubIFDs tag holds what `offsets` makes of where its
// SubIFD and that one's strip lie. A second page follows.
ByteString plainPageNaming(const Picture& picture, const Image& subIfd,
                           std::vector<uint32_t> (*offsets)(uint32_t ifd, uint32_t strip)) {
  const auto plain = [](const Image& image) { return image.withoutTag(254).withoutTag(34732); };
  Document document = {
      .pages = {{{plain(imageOf(picture)), plain(subIfd)}}, {{imageOf(blots(8, 2))}}}};
  const Surgeon written = {document.write()};
  const uint32_t ifd = written.valueOf(written.firstIfd(), 330);
  Image& primary = document.pages[0].images[0];
  primary = primary.withTag({330, Tag::kLong, offsets(ifd, written.valueOf(ifd, 273))});
  return document.write();
}

// Looking for the marks of layers reads each IFD once, and no more than a little in all.
TEST_F(CostTest, APlainPageIsItsImageWhateverItsSubIfdsCost) {
  constexpr uint32_t kMostBytesBeyondTheFile = 2 << 20;
  // Where a run of 0x01 ends in zeros, an IFD begins at each byte with 257 entries and no link.
  constexpr int kRun = 3000;
  const Picture overlapping =
      Picture::of(kRun + 12 * 257 + 6, 1, 8, 1, [](int x, int, int) { return x < kRun ? 1 : 0; });
  const struct {
    const char* name;
    Image subIfd;
    std::vector<uint32_t> (*offsets)(uint32_t ifd, uint32_t strip);
  } cases[] = {
      {"one SubIFD 65,000 times", imageOf(noise(8, 4, 8)),
       [](uint32_t ifd, uint32_t) { return std::vector(65'000, ifd); }},
      {"one SubIFD of 4,096 strips 400 times", imageOf(Picture(8, 4096, 1), kRaw, 1),
       [](uint32_t ifd, uint32_t) { return std::vector(400, ifd); }},
      {"SubIFDs that overlap", imageOf(overlapping),
       [](uint32_t, uint32_t strip) {
         std::vector<uint32_t> offsets(kRun - 1);
         for (uint32_t i = 0; i < offsets.size(); ++i) offsets[i] = strip + i;
         return offsets;
       }},
  };
  const Picture picture = noise(16, 12, 8, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteString file = plainPageNaming(picture, c.subIfd, c.offsets);
    MeteredStream stream(file);
    uint16_t count = 0;
    EXPECT_EQ(reader->Open(&stream, &count, 0), kOk);
    EXPECT_EQ(reader->SelectPage(0), kOk);
    EXPECT_EQ(reader.decodeAll(), kOk);
    EXPECT_EQ(reader.render().picture, picture);
    EXPECT_EQ(reader->SelectPage(1), kOk);
    EXPECT_LT(stream.bytesRead, file.size() + kMostBytesBeyondTheFile);
    reader->CloseDocument();
  }
}

// However large the IFDs, the look for marks reads no more than it may, and stops before one that
// would take it further.
TEST_F(CostTest, TheLookForMarksReadsAtMostAMebibyte) {
  constexpr uint64_t kMostLookedAt = 1 << 20;
  // In a run of 0xFF, an IFD of 65,535 entries begins every 12 bytes, where an entry ends: four
  // make 3 MB. Zeros after the run end their chains.
  constexpr int kRun = 2 + 12 * 65'535;
  const Image large =
      imageOf(Picture::of(kRun + 64, 1, 8, 1, [](int x, int, int) { return x < kRun ? 255 : 0; }));
  const Picture picture = noise(16, 12, 8, 3);
  const auto bytesRead = [&](std::vector<uint32_t> (*offsets)(uint32_t ifd, uint32_t strip)) {
    MeteredStream stream(plainPageNaming(picture, large, offsets));
    uint16_t count = 0;
    EXPECT_EQ(reader->Open(&stream, &count, 0), kOk);
    EXPECT_EQ(reader->SelectPage(0), kOk);
    EXPECT_EQ(reader.decodeAll(), kOk);
    EXPECT_EQ(reader.render().picture, picture);
    reader->CloseDocument();
    return stream.bytesRead;
  };
  const uint64_t alone = bytesRead([](uint32_t, uint32_t) { return std::vector<uint32_t>{0}; });
  const uint64_t looking = bytesRead([](uint32_t, uint32_t strip) {
    return std::vector<uint32_t>{strip, strip + 12, strip + 24, strip + 36};
  });
  EXPECT_GT(looking, alone + kRun);
  EXPECT_LE(looking, alone + kMostLookedAt);
}

}  // namespace
}  // namespace mrc::test
