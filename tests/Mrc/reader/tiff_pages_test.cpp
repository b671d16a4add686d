// Which IFDs of a plain TIFF file are its pages and their images, held against what libtiff shows.
#include "base/bytes.h"
#include "tests/Mrc/reader/fixture.h"
#include "tests/Mrc/reader/libtiff_files.h"

namespace mrc::test {
namespace {

// A page that libtiff writes, with smaller pictures in its SubIFDs.
struct TiffPage {
  // Its depth also picks the coding: 1 bit is written as T.6 with white as 0, and other depths
  // uncompressed.
  Picture picture;
  int previews = 0;  // Each half as large as the one before.
  // Goes into each preview's own SubfileType. With 0 a preview claims to be a full image, so its
  // type no longer tells it from a page.
  uint32_t previewType = FILETYPE_REDUCEDIMAGE;
  int previewDepth = 0;  // That of the page, unless given.
  float position = 0;    // In inches across and down, which a plain page ignores.
};

// Appends one IFD to the file. If `subIfds` is not 0, libtiff takes that many of the next images
// written as this one's SubIFDs and leaves them out of the page chain, so the caller must write
// exactly that many straight afterwards.
void writeImage(TIFF* tiff, const Picture& picture, uint32_t subfileType, int subIfds,
                float position = 0) {
  const bool bitonal = picture.depth == 1;
  int photometric = bitonal ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  if (picture.channels == 3) photometric = PHOTOMETRIC_RGB;
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, subfileType);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, picture.depth);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, picture.channels);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, bitonal ? COMPRESSION_CCITTFAX4 : COMPRESSION_NONE);
  // Few enough rows that the pictures here span several strips: 7 rows make one strip of 4 and one
  // of 3.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
  // At 0 both tags stay absent, rather than being written with the value 0.
  if (position != 0) {
    TIFFSetField(tiff, TIFFTAG_XPOSITION, position);
    TIFFSetField(tiff, TIFFTAG_YPOSITION, position);
  }
  if (subIfds != 0) {
    // libtiff needs the count in advance and fills in the real offsets as the SubIFDs are written,
    // so zeros do for now.
    const std::vector<toff_t> placeholders(subIfds);
    TIFFSetField(tiff, TIFFTAG_SUBIFD, subIfds, placeholders.data());
  }
  ByteString rows = picture.packed();
  for (int y = 0; y < picture.height; ++y) {
    // The rows are of equal length, so the product divides evenly: 9 x 7 pixels of RGB pack into
    // 189 bytes, and row 2 starts at 2 * 189 / 7 = 54.
    EXPECT_EQ(TIFFWriteScanline(tiff, &rows[y * rows.size() / picture.height], y, 0), 1);
  }
  // Ends this IFD, so that the fields set next belong to a new one.
  EXPECT_EQ(TIFFWriteDirectory(tiff), 1);
}

ByteString writtenByLibtiff(const std::vector<TiffPage>& pages) {
  const MemoryTiff file;
  {
    // Lives in a scope of its own, so that libtiff is done with the file before its bytes are
    // taken.
    const TiffHandle tiff = file.open("w");
    for (const TiffPage& page : pages) {
      writeImage(tiff.get(), page.picture, 0, page.previews, page.position);
      Size size = {page.picture.width, page.picture.height};
      for (int i = 0; i < page.previews; ++i) {
        // Rounds up, so no side reaches 0: 9 x 7 gives 5 x 4, then 3 x 2.
        size = {(size.width + 1) / 2, (size.height + 1) / 2};
        const Picture& full = page.picture;
        const int depth = page.previewDepth ? page.previewDepth : full.depth;
        const Picture preview = noise(size.width, size.height, depth, full.channels, i + 2);
        writeImage(tiff.get(), preview, page.previewType, 0);
      }
    }
  }
  return file.bytes();
}

// Each page as TIFFReadRGBAImage gives it, as far as libtiff follows the chain.
std::vector<Picture> readByLibtiff(const ByteString& bytes) {
  // The handlers are global to libtiff and are not put back, so it stays silent for later tests in
  // the process too. Damaged files would otherwise fill the output with messages.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  const MemoryTiff file(bytes);
  const TiffHandle tiff = file.open("r");
  std::vector<Picture> pages;
  // Opening already reads the first IFD, so the body runs once before TIFFReadDirectory moves on.
  // A file that libtiff cannot open gives an empty list.
  for (bool more = tiff != nullptr; more; more = TIFFReadDirectory(tiff.get()) == 1) {
    const std::optional<Picture> page = libtiffPicture(tiff.get());
    EXPECT_TRUE(page);
    // An empty picture holds the place of a page that failed, so that later pages keep their
    // index.
    pages.push_back(page.value_or(Picture()));
  }
  return pages;
}

using TiffPages = ReaderTest;

// The pages differ in size, and in depth or channels, so one shown in place of another cannot pass
// for it.
const std::vector<TiffPage> kThreePages = {
    {noise(9, 7, 8, 3)}, {noise(6, 5, 8, 1, 2)}, {blots(40, 10)}};

// Damage to the link of an IFD, or with `from` -1 to the header's link to the first.
struct Relink {
  // Counts along the page chain from 0.
  int from = 0;
  // Works out the new link from the offsets of the sound file's IFDs and from its size.
  uint32_t (*to)(const std::vector<uint32_t>& ifds, uint32_t fileSize) = nullptr;
  // How many pages are still reached. With 0 the file must fail to open.
  size_t pages = 0;
};

// Follows the links from the header's, at byte 4, until one is 0. Nothing here stops a loop or
// checks an offset against the file's size, so call it before the damage is done.
std::vector<uint32_t> pageIfdsOf(const ByteString& file) {
  std::vector<uint32_t> ifds;
  for (uint32_t ifd = load<uint32_t>(&file[4]); ifd != 0;) {
    ifds.push_back(ifd);
    ifd = load<uint32_t>(&file[ifd + 2 + 12 * load<uint16_t>(&file[ifd])]);
  }
  return ifds;
}

// An IFD is a count of 2 bytes, entries of 12 bytes and then the link: one at offset 100 with 10
// entries has its link at 100 + 2 + 120 = 222.
uint32_t linkOf(const ByteString& file, uint32_t ifd) {
  return ifd + 2 + 12 * load<uint16_t>(&file[ifd]);
}

ByteString relinked(ByteString file, const Relink& relink) {
  constexpr uint32_t kFirstLink = 4;
  const std::vector<uint32_t> ifds = pageIfdsOf(file);
  const uint32_t from = relink.from < 0 ? 0 : ifds[relink.from];
  const uint32_t link = relink.from < 0 ? kFirstLink : linkOf(file, from);
  store(&file[link], relink.to(ifds, static_cast<uint32_t>(file.size())));
  return file;
}

// The last page's IFD moved to the end of the file, which ends `kept` bytes into its link.
ByteString cutInLastLink(ByteString file, uint32_t kept) {
  const std::vector<uint32_t> ifds = pageIfdsOf(file);
  const uint32_t last = ifds.back();
  file.resize(file.size() + file.size() % 2);  // An IFD begins on a word boundary.
  const auto moved = static_cast<uint32_t>(file.size());
  // Count, entries and the first `kept` bytes of the link. It is copied out first, because growing
  // `file` may move the bytes it comes from.
  const ByteString ifd(file.begin() + last, file.begin() + linkOf(file, last) + kept);
  file.insert(file.end(), ifd.begin(), ifd.end());
  store(&file[linkOf(file, ifds.end()[-2])], moved);
  return file;
}

// Reads each page, and one more, as libtiff reads them.
void expectPagesAsLibtiffHasThem(Reader& reader, const ByteString& file, size_t pages) {
  const std::vector<Picture> shown = readByLibtiff(file);
  // Checks the test's own number against libtiff before the reader is judged by it.
  ASSERT_EQ(shown.size(), pages);
  if (pages == 0) {
    EXPECT_EQ(reader.open(file), QK_RESULT::kInternalError);
    return;
  }
  ASSERT_EQ(reader.open(file), QK_RESULT::kOk);
  ASSERT_EQ(reader.pageCount(), pages);
  for (uint32_t index = 0; index < pages; ++index) {
    ASSERT_EQ(reader->SelectPage(index), QK_RESULT::kOk);
    ASSERT_EQ(reader.decodeAll(), QK_RESULT::kOk);
    EXPECT_EQ(reader.render().picture, shown[index]) << index;
  }
  // One past the last page is refused, even though the damaged link still holds an offset.
  EXPECT_EQ(reader->SelectPage(pages), QK_RESULT::kInternalError);
}

TEST_F(TiffPages, AChainOfPagesEndsWhereItLoopsOrLeavesTheFile) {
  // A link back to an IFD already visited adds no page, nor does one outside the file, so the
  // pages up to the damaged one remain: `from` + 1 of them. UINT32_MAX - 1 is even, as an IFD's
  // offset should be, but adding the 2 bytes of the count wraps to 0 in 32 bits.
  const Relink cases[] = {
      {2, [](const auto& ifds, uint32_t) { return ifds[0]; }, 3},
      {2, [](const auto& ifds, uint32_t) { return ifds[1]; }, 3},
      {1, [](const auto& ifds, uint32_t) { return ifds[1]; }, 2},
      {0, [](const auto& ifds, uint32_t) { return ifds[0]; }, 1},
      {2, [](const auto&, uint32_t size) { return size; }, 3},
      {1, [](const auto&, uint32_t size) { return size - 4; }, 2},  // Its entries lie beyond.
      {1, [](const auto&, uint32_t) { return UINT32_MAX - 1; }, 2},
      {-1, [](const auto&, uint32_t size) { return size + 100; }, 0},
  };
  const ByteString sound = writtenByLibtiff(kThreePages);
  for (const Relink& relink : cases) {
    SCOPED_TRACE(&relink - cases);
    expectPagesAsLibtiffHasThem(reader, relinked(sound, relink), relink.pages);
  }
  // A file that ends inside the last link, after whole entries, ends the chain there.
  for (uint32_t kept = 0; kept <= 4; ++kept) {
    SCOPED_TRACE(kept);
    expectPagesAsLibtiffHasThem(reader, cutInLastLink(sound, kept), 3);
  }
}

TEST_F(TiffPages, AStreamThatFailsIsNoEndOfThePages) {
  const ByteString file = writtenByLibtiff(kThreePages);
  // Lets the stream succeed once more in each round, so that the failure falls on every step of
  // opening in turn, until a round passes without one.
  for (int successes = 0;; ++successes) {
    // Keeps the test from running forever if the failure never stops occurring.
    ASSERT_LT(successes, 1000);
    const FailingOpen open(*reader, file, successes);
    reader->CloseDocument();
    if (open.failed) {
      // A failure may be reported or may leave all three pages found, but must not pass for a
      // shorter document.
      EXPECT_TRUE(open.result == kInternalError || open.pages == 3) << successes;
      continue;
    }
    EXPECT_EQ(open.result, kOk);
    EXPECT_EQ(open.pages, 3);
    break;
  }
}

TEST_F(TiffPages, APageThatCannotBeReadAnswersWhenSelectedAndTheOthersShow) {
  const Picture unreadable = noise(6, 5, 2);  // Gray of 2 bits.
  const Picture text = blots(40, 10);
  const std::vector<TiffPage> cases[] = {
      {{unreadable}, {text}},
      {{text}, {unreadable}},
      {{unreadable}, {unreadable}, {text}},
  };
  for (const std::vector<TiffPage>& pages : cases) {
    SCOPED_TRACE(&pages - cases);
    const ByteString file = writtenByLibtiff(pages);
    const std::vector<Picture> shown = readByLibtiff(file);
    ASSERT_EQ(reader.open(file), kOk);
    ASSERT_EQ(reader.pageCount(), pages.size());
    for (uint32_t index = 0; index < pages.size(); ++index) {
      // Depth 2 is what marks the unreadable page in these cases, the text being of depth 1.
      if (pages[index].picture.depth == unreadable.depth) {
        EXPECT_EQ(reader->SelectPage(index), kInternalError) << index;
        continue;
      }
      ASSERT_EQ(reader->SelectPage(index), kOk);
      ASSERT_EQ(reader.decodeAll(), kOk);
      EXPECT_EQ(reader.render().picture, shown[index]) << index;
    }
  }
  // With no readable page at all, opening itself fails.
  EXPECT_EQ(reader.open(writtenByLibtiff({{unreadable}, {unreadable}})), kInternalError);
}

// Only a page that its first IFD marks as MRC has layers.
TEST_F(TiffPages, APlainPageIsItsOwnImageWhereverItsPositionAndWhateverItsSubIfds) {
  // Previews that claim to be full images, or an 8-bit one under a bitonal page, resemble the
  // layers of an MRC page. Each case must still come out as one item.
  const TiffPage cases[] = {
      {noise(16, 12, 8, 3), 1},
      {noise(16, 12, 8), 2},
      {blots(64, 20), 1},
      {noise(16, 12, 8, 3), 1, 0},
      {blots(64, 20), 1, 0, 8},
      {blots(64, 20), 0, 0, 0, 0.05F},
      {noise(16, 12, 8, 3), 1, 0, 0, 0.05F},
  };
  for (const TiffPage& stored : cases) {
    SCOPED_TRACE(&stored - cases);
    const ByteString file = writtenByLibtiff({stored});
    ASSERT_EQ(reader.load(file), kOk);
    uint32_t items = 0;
    // Runs up to and including the last kind of layer, so a preview taken for an item of any layer
    // raises the sum above 1.
    for (uint32_t layer = 0; layer <= kLayerFurtherItems; ++layer) {
      items += reader->GetLayerItemCount(layer);
    }
    EXPECT_EQ(items, 1u);
    // The position must not enlarge the page: an offset of 0.05 inches adds nothing to the stored
    // width and height.
    EXPECT_EQ(reader.pageSize(), (Size{stored.picture.width, stored.picture.height}));
    EXPECT_EQ(reader.render().picture, readByLibtiff(file).at(0));
  }
}

}  // namespace
}  // namespace mrc::test
