// Recognising files, and reading their pages, tags, directories and chains.
#include "iolayer/src/tag_queries.h"
#include "iolayer/src/tfx/tfxread.h"
#include "tests/iolayer/fixture.h"

namespace mrc::test {
namespace {

using enum Container;

using Structure = IoTest;

// Checks how files of each container are recognised and how their pages, tags and linked
// directories are read, including where each kind of damage is noticed: on opening, on selecting a
// page or on a later query. Most tests write a document through the fixture, alter a few bytes or
// tags, and compare result codes. The same input often runs through TIFF-FX and QDCF, because the
// two differ in strictness and in which error they return. The fixture's open, select and find
// must come in that order, and its read counter shows what a step costs.
const Image kText = imageOf(blots(24, 12), Coding::kT6);

// The width is the page's index plus one, so a test can tell from the image size which page it has
// reached.
Document pagesOfGrowingWidth(int count) {
  Document document;
  for (int i = 0; i < count; ++i) document.pages.push_back({{imageOf(Picture(i + 1, 1, 1))}});
  return document;
}

TEST_F(Structure, TheFirstBytesTellTheContainer) {
  // Alters one byte of a sound file. In QDCF files byte 18 or 19 decides the version; a value that
  // is not recognised leaves a plain TIFF-FX file, whereas a broken byte-order mark or TIFF number
  // leaves nothing.
  const auto changed = [](Container container, size_t at, uint8_t value) {
    ByteString file = fileOf({kText}, container);
    file[at] = value;
    return file;
  };
  const struct {
    ByteString file;
    IoDocType type;
    int version;
    int subVersion = 0;
  } cases[] = {
      {fileOf({kText}), IoDocType::kTiffFx, 7},
      {fileOf({kText}, kQdcf2), IoDocType::kQdcf2, 2},
      {changed(kQdcf3, 19, 7), IoDocType::kQdcf3, 3, 7},
      {changed(kQdcf2, 19, 1), IoDocType::kTiffFx, 7},
      {changed(kQdcf3, 18, 4), IoDocType::kTiffFx, 7},
      {changed(kQdcf3, 1, 'M'), IoDocType::kNone, 0},
      {changed(kTiffFx, 2, 43), IoDocType::kNone, 0},
      {{'I', 'I', 42, 0}, IoDocType::kNone, 0},
  };
  for (const auto& c : cases) {
    IoFormat format;
    // The query succeeds even for a file it does not recognise and reports kNone; only opening
    // such a file is an error.
    ASSERT_EQ(IO_IsMrc(instance, streamOver(c.file), &format), kOk);
    EXPECT_EQ(format.type, c.type) << &c - cases;
    EXPECT_EQ(format.version.version, c.version);
    EXPECT_EQ(format.version.subVersion, c.subVersion);
    EXPECT_EQ(open(c.file), c.type == IoDocType::kNone ? kInvalidParameter : kOk);
  }
}

TEST_F(Structure, HandlesAreCheckedAndStable) {
  ASSERT_EQ(openImage(fileOf({kText})), kOk);
  const IoPage* const pageHandle = page.page;
  IoImage* const imageHandle = image.image;
  // The document has one page, so -1, the last page, selects the same one again. The handles must
  // keep their addresses, or pointers held by a caller would dangle.
  ASSERT_EQ(select(-1), kOk);
  ASSERT_EQ(find(kMaskLayer), kOk);
  EXPECT_EQ(page.page, pageHandle);
  EXPECT_EQ(image.image, imageHandle);

  IoImage stranger;
  // Only the magic number is set at first, which gives a warning. Once self points at another
  // image the handle is refused outright, as a null one is.
  stranger.magic = 0x54465800;
  EXPECT_EQ(IO_ImageReadStart(&stranger, 0), kWarning);
  stranger.self = imageHandle;
  EXPECT_EQ(IO_ImageReadStart(&stranger, 0), kInvalidParameter);
  EXPECT_EQ(IO_ImageReadStart(nullptr, 0), kInvalidParameter);
}

TEST_F(Structure, CallsMustComeInOrderAndFitTheStrips) {
  for (const Container container : kContainers) {
    const Image stored = imageOf(blots(24, 20), Coding::kT6, 8);
    const ByteString file = fileOf({stored}, container);
    close();
    IoFormat format;
    // Opened with the bare call and not through the fixture: a page cannot be selected directly
    // after it.
    ASSERT_EQ(IO_OpenDocumentRead(instance, streamOver(file), &format, &document), kOk);
    EXPECT_EQ(select(0), kOutOfSequence);
    ASSERT_EQ(openImage(file), kOk);

    IoBuffer strip;
    int32_t done = 0;
    const OwnedPixr raster = dirtyRaster();
    // Reading and finishing both need a start first, and a second start without a finish is
    // refused as well.
    EXPECT_EQ(IO_CompressedReadStrip(image.image, {0, 8}, &strip), kOutOfSequence);
    EXPECT_EQ(IO_ImageReadStrip(image.image, {0, 8}, raster.get(), 0, &done), kOutOfSequence);
    EXPECT_EQ(IO_ImageReadFinish(image.image), kOutOfSequence);
    ASSERT_EQ(IO_ImageReadStart(image.image, 0), kOk);
    EXPECT_EQ(IO_ImageReadStart(image.image, 0), kOutOfSequence);

    // Eight rows placed at row 13 would end at 21, one more than the image's 20.
    EXPECT_EQ(IO_ImageReadStrip(image.image, {0, 8}, raster.get(), 13, &done), kInvalidParameter);
    // A request must match one strip exactly: {0, 7} ends too early and {4, 8} starts inside a
    // strip. The last strip has only the remaining rows, 20 - 16 = 4.
    EXPECT_EQ(IO_CompressedReadStrip(image.image, {0, 7}, &strip), kInvalidParameter);
    EXPECT_EQ(IO_CompressedReadStrip(image.image, {4, 8}, &strip), kInvalidParameter);
    ASSERT_EQ(IO_CompressedReadStrip(image.image, {16, 4}, &strip), kOk);
    EXPECT_EQ(ByteString(strip.begin(), strip.end()), stored.strips[2].data);
    EXPECT_EQ(IO_FreeBuffer(instance, &strip), kOk);
    // Freeing also clears the caller's pointer.
    EXPECT_EQ(strip.data(), nullptr);
  }
}

TEST_F(Structure, APageCostsTheSameWhereverItIs) {
  for (const Container container : kContainers) {
    ASSERT_EQ(open(fileOf(pagesOfGrowingWidth(101), container, std::endian::big)), kOk);
    EXPECT_EQ(docInfo.pageCount, 101);
    ASSERT_EQ(select(-1), kOk);
    ASSERT_EQ(find(kMaskLayer), kOk);
    EXPECT_EQ(image.size.width, 101);

    std::vector<int> costs;
    for (const int index : {99, 1, 50}) {
      // The count covers the selection alone, since finding the layer comes after it is recorded.
      // The pages lie near the end, near the start and in the middle, so a walk along the chain
      // would give unequal costs.
      reads = 0;
      ASSERT_EQ(select(index), kOk);
      costs.push_back(reads);
      ASSERT_EQ(find(kMaskLayer), kOk);
      EXPECT_EQ(image.size.width, index + 1);
    }
    EXPECT_EQ(costs, std::vector(3, costs[0]));
    // Indexes run from 0 to 100, so 101 is out of range; the containers report that differently.
    EXPECT_EQ(select(101), container == kTiffFx ? kInternalError : kInvalidParameter);
  }
}

// An empty TIFF-FX document opens and simply has no current page, while an empty QDCF document is
// refused.
TEST_F(Structure, ADocumentMayHaveNoPages) {
  EXPECT_EQ(open(fileOf(Document(), kTiffFx)), kOk);
  EXPECT_EQ(page.page, nullptr);
  EXPECT_EQ(open(fileOf(Document(), kQdcf3)), kInvalidParameter);
  EXPECT_EQ(docInfo.pageCount, 0);
}

TEST_F(Structure, MorePagesThanCanBeCountedAreCorrupt) {
  const auto chainOfEmptyIfds = [](uint32_t count) {
    Surgeon surgeon = {fileOf({kText})};
    uint32_t link = surgeon.linkOf(surgeon.firstIfd());
    // An empty IFD takes six bytes: a two-byte count of zero and a four-byte link. The bytes added
    // here are zero, so only the links need to be written, and the last one stays 0 and ends the
    // chain.
    surgeon.file.resize(surgeon.file.size() + 6 * count);
    // The next IFD starts right after this link, at link + 4, and its own link lies two bytes
    // further on, at link + 6.
    for (; count > 0; --count, link += 6) surgeon.set32(link, link + 4);
    return surgeon.file;
  };
  // Together with the original page this makes 65535 pages, the most that 16 bits can count; one
  // more is corrupt.
  EXPECT_EQ(open(chainOfEmptyIfds(65534)), kOk);
  EXPECT_EQ(open(chainOfEmptyIfds(65535)), kCorrupt);
}

// Halves round up: 597 / 2 = 298.5 gives 299. Unit 3 is the centimetre, so 80 becomes 80 * 2.54 =
// 203.2 and then 203 in TIFF-FX, while QDCF ignores the unit. A zero numerator or denominator
// gives 300. In the last row, adding half the denominator before dividing would overflow 32 bits.
TEST_F(Structure, ResolutionsAreRoundedToDotsPerInch) {
  const struct {
    std::vector<uint32_t> rational;
    uint32_t unit;
    uint32_t tiffFx;
    uint32_t qdcf;
  } cases[] = {{{599, 2}, 2, 300, 300}, {{597, 2}, 2, 299, 299},
               {{80, 1}, 3, 203, 80},   {{5, 0}, 2, 300, 300},
               {{0, 1}, 2, 300, 300},   {{UINT32_MAX, 21474836}, 2, 200, 200}};
  for (const auto& c : cases) {
    const Image stored =
        kText.withTag({282, Tag::kRational, c.rational}).withTag(shortTag(296, {c.unit}));
    ASSERT_EQ(openImage(fileOf({stored})), kOk);
    EXPECT_EQ(image.resolution.x, c.tiffFx) << &c - cases;
    ASSERT_EQ(openImage(fileOf({stored}, kQdcf3)), kOk);
    EXPECT_EQ(image.resolution.x, c.qdcf) << &c - cases;
  }
}

// The first value of a tag counts, so the height is 9 and not 8 or 7. The width 40000 would turn
// negative in a signed 16-bit number, and a huge RowsPerStrip is cut down to the height.
TEST_F(Structure, NarrowValuesAreWidenedAndSurplusOnesIgnored) {
  const Image stored = kText.withTag(shortTag(256, {40000}))
                           .withTag({257, Tag::kByte, {9, 8, 7}})
                           .withTag(longTag(278, std::vector<uint32_t>(500, UINT32_MAX)));
  for (const Container container : kContainers) {
    for (const std::endian order : kByteOrders) {
      ASSERT_EQ(openImage(fileOf(documentOf({stored}), container, order)), kOk);
      EXPECT_EQ(image.size, (Size{40000, 9}));
      EXPECT_EQ(image.rowsPerStrip, 9);
    }
  }
}

TEST_F(Structure, TagsAreCheckedBeforeTheyAreBelieved) {
  // An invalid field type matters only for a tag that is used, so 9999 passes where 278 fails.
  // 0x10001 would look like compression 1 if it were cut to 16 bits. The last two rows claim too
  // many values: 0x10000000 longs merely run past the end of the file, but the byte size of
  // 0x40000001 longs wraps round to 4 in 32 bits and has to be caught before reading.
  const struct {
    Tag tag;
    IoResult tiffFx;
    // Rows without a third result expect QDCF to accept what TIFF-FX refuses.
    IoResult qdcf = kOk;
  } cases[] = {
      {{278, 0, {1}}, kCorrupt},
      {{278, 14, {1}}, kCorrupt},
      {{9999, 14, {1}}, kOk},
      {longTag(259, {0x10001}), kUnsupported},
      {shortTag(270, {'a', 'b', 'c'}), kUnsupported},
      {shortTag(266, {3}), kUnsupported},
      {shortTag(531, {2}), kUnsupported},
      {longTag(279, {1, 2}), kCorrupt, kCorrupt},
      {longTag(320, {1, 2}), kCorrupt, kCorrupt},
      {longTag(320, {}), kOk, kCorrupt},
      {shortTag(320, std::vector<uint32_t>(47)), kOk, kCorrupt},  // TIFF-FX gray has no map.
      {{433, Tag::kSignedRational, std::vector<uint32_t>(8, 1)}, kCorrupt},
      {{433, Tag::kRational, std::vector<uint32_t>(12, 1)}, kCorrupt},
      {shortTag(434, {1, 2}), kCorrupt},
      {shortTag(34700, {1, 2}), kCorrupt},
      {longTag(34732, {1, 1, 1}), kCorrupt},
      {longTag(34732, {1, 0}), kCorrupt},
      {longTag(34732, {2, 1}), kCorrupt},
      {longTag(34732, {5, 1}), kCorrupt},
      {longTag(34733, {0, 1, 65536}), kOk, kCorrupt},
      {longTag(34733, {60000, 1, 60000}), kOk, kCorrupt},
      {longTag(34730, {8, 8}), kCorrupt, kCorrupt},
      {longTag(256, {0}), kCorrupt, kCorrupt},
      {longTag(257, {0x8000'0000}), kCorrupt, kCorrupt},
      {{286, Tag::kRational, {UINT32_MAX, 1}}, kCorrupt, kCorrupt},
      {{330, Tag::kLong, {8, 8}, 0x1000'0000}, kReadError, kReadError},
      {{330, Tag::kLong, {8, 8}, 0x4000'0001}, kCorrupt, kCorrupt},
  };
  for (const auto& c : cases) {
    // With four bits per pixel a colour map has 3 * 16 = 48 values, so the table's 47 are one too
    // few.
    const Image stored = imageOf(noise(4, 4, 4)).withTag(c.tag);
    EXPECT_EQ(open(fileOf({stored})), c.tiffFx) << &c - cases;
    EXPECT_EQ(open(fileOf({stored}, kQdcf3)), c.qdcf) << &c - cases;
  }
}

TEST_F(Structure, TheLaterOfTwoEntriesOfATagCounts) {
  for (const Container container : kContainers) {
    Surgeon surgeon = {fileOf({imageOf(noise(4, 4, 8)).withTag(shortTag(9999, {4}))}, container)};
    // Renames the extra entry to BitsPerSample, so the IFD says 8 first and 4 later. The result
    // kGray4 shows that the later one is used.
    surgeon.set16(surgeon.entryOf(surgeon.firstIfd(), 9999), 258);
    ASSERT_EQ(openImage(surgeon.file), kOk);
    EXPECT_EQ(image.type, IoImageType::kGray4);
  }
}

TEST_F(Structure, AChainThatLoopsIsCorruptUnlessItIsThatOfThePages) {
  // Follows the links to the last IFD and points its link back at the first. The surgeon is taken
  // by value, so the caller's file stays sound; the chain passed in must end, or the walk never
  // would.
  const auto loop = [](Surgeon surgeon, uint32_t first) {
    uint32_t last = first;
    while (surgeon.u32(surgeon.linkOf(last)) != 0) last = surgeon.u32(surgeon.linkOf(last));
    surgeon.set32(surgeon.linkOf(last), first);
    return surgeon.file;
  };
  const auto loopAt = [&](const Surgeon& surgeon, uint16_t tag) {
    return loop(surgeon, surgeon.valueOf(surgeon.firstIfd(), tag));
  };
  const Surgeon pages = {pagesOfGrowingWidth(40).write()};
  // For pages the loop just ends the chain, and each page is counted once.
  ASSERT_EQ(open(loop(pages, pages.firstIfd())), kOk);
  EXPECT_EQ(docInfo.pageCount, 40);

  const std::vector layers = {kText, kText.inLayer(kItemLayer), kText.inLayer(kItemLayer)};
  EXPECT_EQ(open(loopAt({fileOf(layers)}, 330)), kCorrupt);
  EXPECT_EQ(open(loopAt({fileOf(layers, kQdcf2)}, 330)), kCorrupt);
  // QDCF 3 does not notice the loop on opening, only when a layer is looked for.
  ASSERT_EQ(open(loopAt({fileOf(layers, kQdcf3)}, 330)), kOk);
  EXPECT_EQ(find(kItemLayer), kCorrupt);

  // Masks, too, are followed only on request, so the image opens and the mask query fails.
  ASSERT_EQ(openImage(loopAt({fileOf({kText.withMask(kText).withMask(kText)})}, 34694)), kOk);
  EXPECT_EQ(IO_GetTfxMaskInfo(image.image, 0, &image), kCorrupt);

  Surgeon global = {Document{.pages = {{{kText}}}, .property = 1}.write()};
  EXPECT_EQ(open(loopAt(global, 400)), kCorrupt);
  // The loop above was made in a copy, so this file is still sound. Here the tag points at the
  // page's own IFD, which is refused as well.
  global.set32(global.fieldOf(global.firstIfd(), 400), global.firstIfd());
  EXPECT_EQ(open(global.file), kCorrupt);
}

TEST_F(Structure, QdcfDirectoriesContinueAHundredTimes) {
  const auto continued = [](int times) {
    // The header takes 20 bytes and the entry count two, and each entry six: a two-byte kind and a
    // four-byte offset. This is thus the second entry.
    constexpr uint32_t kDocumentTableEntry = 20 + 2 + 6;
    Surgeon surgeon = {fileOf({kText}, kQdcf3)};
    uint32_t entry = kDocumentTableEntry;
    for (; times > 0; --times) {
      const uint32_t next = surgeon.file.size();
      // The entry turns into a continuation that points to a new directory at the end of the file.
      // That directory has eight bytes, a count of one and a single entry, which the next round
      // turns into a continuation in its turn.
      surgeon.set16(entry, 4);
      surgeon.set32(entry + 2, next);
      surgeon.file.resize(next + 8);
      surgeon.set16(next, 1);
      entry = next + 2;
    }
    return surgeon.file;
  };
  EXPECT_EQ(open(continued(100)), kOk);
  EXPECT_EQ(open(continued(101)), kInvalidParameter);
}

TEST_F(Structure, AQdcfPageTableMustHoldWhatItCounts) {
  const Surgeon sound = {fileOf(pagesOfGrowingWidth(5), kQdcf3)};
  const uint32_t table = sound.u32(20 + 2 + 2);
  // A page block is a two-byte number, two entries of five bytes and then the link, which is why
  // the link is at block + 12 and the first IFD's offset at block + 3.
  const uint32_t block = sound.u32(table + 6);
  const auto selectLast = [&](uint32_t at, uint32_t value) {
    Surgeon surgeon = sound;
    surgeon.set32(at, value);
    // The expected result may come from opening or from selecting the last page.
    MRC_TRY(open(surgeon.file));
    return select(-1);
  };
  EXPECT_EQ(selectLast(table, 5), kCorrupt);           // No entries per block.
  EXPECT_EQ(selectLast(table, 0x2'0009), kCorrupt);    // Nine pages.
  EXPECT_EQ(selectLast(block + 3, 20), kCorrupt);      // An IFD in the signature.
  EXPECT_EQ(selectLast(block + 12, block), kCorrupt);  // A loop.
  // A chain that ends too early gives a different result from one that is damaged.
  EXPECT_EQ(selectLast(block + 12, 0), kInvalidParameter);
}

TEST_F(Structure, DocumentPropertiesAreReported) {
  std::optional<int32_t> property;
  std::optional<Bytes> table;
  for (const Container container : kContainers) {
    Document stored = documentOf({kText});
    ASSERT_EQ(open(fileOf(stored, container)), kOk);
    ASSERT_EQ(IO_GetDocProperty(document, &property), kOk);
    // Without a stored property TIFF-FX reports none, while QDCF reports 0.
    EXPECT_EQ(property, container == kTiffFx ? std::nullopt : std::optional(0));

    stored.property = 8;
    stored.table = {1, 2, 3};
    ASSERT_EQ(open(fileOf(stored, container, std::endian::big)), kOk);
    ASSERT_EQ(IO_GetDocProperty(document, &property), kOk);
    // A stored 8 is reported as 7 in every container.
    EXPECT_EQ(property, 7);
    ASSERT_EQ(IO_GetDocTable(document, &table), kOk);
    EXPECT_EQ(table.value_or(Bytes()).size(), container == kTiffFx ? 0U : 3U);
  }
}

TEST_F(Structure, OnlyTiffFxReportsTheTagsItHas) {
  const Image stored = kText.withTag({315, Tag::kAscii, {'a', 0}})
                           .withTag({316, Tag::kAscii, {'h', 'o', 's', 't', 0}});
  std::optional<uint16_t> number;
  std::optional<std::span<const char>> text;
  ASSERT_EQ(openImage(fileOf({stored})), kOk);
  ASSERT_EQ(IO_GetCompressionTag(image.image, &number), kOk);
  EXPECT_EQ(number, 4);
  ASSERT_EQ(IO_GetFillOrder(image.image, &number), kOk);
  // The call succeeds for an absent tag, but it must empty the optional, which still holds 4 from
  // the query before.
  EXPECT_FALSE(number);
  ASSERT_EQ(IO_GetArtist(image.image, &text), kOk);
  EXPECT_STREQ(text.value().data(), "host");

  ASSERT_EQ(openImage(fileOf({stored}, kQdcf3)), kOk);
  ASSERT_EQ(IO_GetCompressionTag(image.image, &number), kOk);
  EXPECT_FALSE(number);
  EXPECT_EQ(IO_GetPhotometric(nullptr, &number), kInvalidParameter);
}

TEST_F(Structure, TheFirstPageDecidesTheProfile) {
  const auto fax = [](int width, int dpi, uint32_t profile) {
    return imageOf(Picture(width, 3, 1)).inLayer(0, dpi).withTag(longTag(402, {profile}));
  };
  const Image gray = imageOf(Picture(1, 1, 8));
  const struct {
    std::vector<Image> images;
    bool shares;
    int pageClass;
    IoResult classified = kOk;
    IoResult primaryInfo = kOk;
  } cases[] = {
      {{fax(1728, 200, 1)}, false, 6},
      {{fax(1730, 200, 1)}, false, 6, kOk, kOutsideProfile},
      {{fax(3072, 300, 99)}, false, 7},
      {{fax(1730, 204, 2)}, false, 15},
      {{fax(1728, 200, 4)}, false, 9, kOk, kWarning},
      {{fax(1728, 200, 2), gray.inLayer(kBackground, 100)}, false, 11},
      {{fax(1728, 200, 2)}, true, 12},
      {{fax(1728, 600, 6)}, true, 18},
      {{fax(1728, 200, 3)}, true, 8, kInternalError},
      {{gray.inLayer(kBackground, 100)}, false, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    Document stored = documentOf(c.images);
    // The flag converts to a size of 0 or 1, so a sharing document gets one empty block; its
    // presence alone changes the class, as from 11 or 15 to 12 for profile 2.
    stored.sharedData.resize(c.shares);
    ASSERT_EQ(open(stored.write()), kOk);
    IoDocType pageClass = {};
    EXPECT_EQ(TFX_ClassifyPage(static_cast<TfxDocument&>(*document), &pageClass), c.classified);
    // Compared even where classifying fails: profile 3 with shared data gives an error and still
    // sets class 8.
    EXPECT_EQ(static_cast<int>(pageClass), c.pageClass);
    // The static casts are valid only because these documents are written as TIFF-FX.
    auto& first = static_cast<TfxPage&>(*page.page);
    EXPECT_EQ(TFX_GetImageInfo(first, first.primary.desc.layer, 0, &image), c.primaryInfo);
  }
}

}  // namespace
}  // namespace mrc::test
