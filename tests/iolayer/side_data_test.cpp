// What a file holds beside its images: annotations, shared data, and the strips that name it.
#include "tests/iolayer/fixture.h"
#include "tests/support/token_encoder.h"

namespace mrc::test {
namespace {

using enum Container;

using Annotations = IoTest;
using SharedData = IoTest;
using Tokens = IoTest;
using Numbers = std::vector<uint32_t>;

// Writes small documents that carry annotations, shared blocks and token dictionaries, then checks
// that the IO_ calls find this side data again or refuse it with the right result. Damage cases
// start from a sound file: offsets are followed through it to the wanted field, and values are
// overwritten in a fresh copy for each case. The token tests also decode pixels, so a dictionary
// that is absent, cut short or left over from another page shows up in the picture or in the
// result. The fixture holds the open document, page and image, so each open or select changes what
// later calls work on.
const Picture kBlank(8, 8, 1);

// Copies a returned range into a vector of its element type, so that EXPECT_EQ can compare it with
// an expected vector.
template <typename Range>
auto copyOf(const Range& range) {
  return std::vector(range.begin(), range.end());
}

// Annotation i has i data bytes of value i, so number 0 has no data at all. The fourth value,
// 0x10000 + i, needs more than 16 bits, which catches a reader that narrows it.
Document annotated() {
  Document document = documentOf({imageOf(kBlank)});
  for (uint8_t i = 0; i < 5; ++i) {
    document.pages[0].annotations.push_back(
        {uint16_t(100 + i), {1, 2, 3, 0x10000U + i, 5}, ByteString(i, i)});
  }
  return document;
}

TEST_F(Annotations, ReadBackInAnyOrder) {
  Document stored = annotated();
  for (const Container container : kContainers) {
    for (const std::endian order : kByteOrders) {
      stored.wideAnnotations = order == std::endian::big;
      ASSERT_EQ(open(fileOf(stored, container, order)), kOk);
      EXPECT_EQ(page.property, 5);
      IoAnnotation info;
      // The numbers jump forwards and backwards, so a lookup that could only continue from the
      // previous one would fail.
      for (const uint32_t number : {3, 0, 4, 1}) {
        Annotation expected = stored.pages[0].annotations[number];
        // The fifth value comes back only from the wide form, and not even then from kQdcf2;
        // elsewhere it reads as 0 instead of 5.
        if (!stored.wideAnnotations || container == kQdcf2) expected.values[4] = 0;
        ASSERT_EQ(IO_GetAnnotationInfo(page.page, number, &info), kOk);
        EXPECT_EQ(info.kind, expected.kind);
        EXPECT_EQ(info.values, expected.values);
        ByteString data(info.dataSize);
        ASSERT_EQ(IO_GetAnnotationData(page.page, number, data), kOk);
        EXPECT_EQ(data, expected.data);
      }
      // Annotation 1 has one byte of data, so an empty buffer is too small for it.
      EXPECT_EQ(IO_GetAnnotationData(page.page, 1, {}), kInvalidParameter);
      EXPECT_EQ(IO_GetAnnotationInfo(page.page, 5, &info), kInvalidParameter);
    }
  }
}

TEST_F(Annotations, DamagedBlocksAreRefused) {
  for (const Container container : kLayeredContainers) {
    const Surgeon sound = {fileOf(annotated(), container)};
    const uint32_t header = sound.valueOf(sound.firstIfd(), 34730);
    const uint32_t block = sound.u32(header + 8);
    // A block here is a two-byte number, two entries of 32 bytes and the link to the next block.
    // Number 2 is therefore the first entry of the second block, and looking it up has to follow
    // this link.
    const uint32_t link = block + 2 + 2 * 32;
    const struct {
      uint32_t at;
      uint32_t value;
      IoResult result;
    } cases[] = {
        {header, 5, kInternalError},  // No entries per block.
        {block, 2, kInternalError},   // Out of order.
        {block + 2 + 32, 7, kCorrupt}, {link, block, kCorrupt},
        {link, 7, kCorrupt},           {sound.u32(link) + 2 + 24, 0, kCorrupt},  // No data.
    };
    for (const auto& c : cases) {
      Surgeon surgeon = sound;
      surgeon.set32(c.at, c.value);
      // Opening still succeeds, because the damage is noticed only when an annotation is asked
      // for.
      ASSERT_EQ(open(surgeon.file), kOk);
      IoAnnotation info;
      EXPECT_EQ(IO_GetAnnotationInfo(page.page, 2, &info), c.result) << &c - cases;
    }
  }
}

// The one strip refers to blocks 4 and 1, in that order. Block i holds i bytes of value i, so
// block 0 is empty and a mix-up of blocks shows in both size and content.
Document sharing() {
  Document document = documentOf({codedImage(kBlank, Coding::kJbig2, {{{7, 8, 9}, {4, 1}}})});
  for (uint8_t i = 0; i < 5; ++i) document.sharedData.emplace_back(i, i);
  return document;
}

TEST_F(SharedData, AStripLeadsToItsBlocks) {
  for (const std::endian order : kByteOrders) {
    ASSERT_EQ(openImage(fileOf(sharing(), kTiffFx, order)), kOk);
    EXPECT_EQ(image.compression, IoCompressionClass::kJbig2);
    IoBuffer strip;
    IoStripRefs refs;
    ASSERT_EQ(IO_ImageReadStart(image.image, 0), kOk);
    ASSERT_EQ(IO_CompressedReadStrip(image.image, {0, 8}, &strip), kOk);
    ASSERT_EQ(IO_GetStripDataRefs(image.image, strip.span(), &refs), kOk);
    EXPECT_EQ(copyOf(refs.numbers), (Numbers{4, 1}));
    EXPECT_EQ(copyOf(refs.payload), (ByteString{7, 8, 9}));

    IoSharedData shared;
    // Block 5 does not exist. The same call answers differently the second time, so the order of
    // these two lines matters, and the blocks that do exist must still be readable afterwards.
    EXPECT_EQ(IO_ReadSharedData(document, 5, &shared), kInternalError);
    EXPECT_EQ(IO_ReadSharedData(document, 5, &shared), kCorrupt);
    for (const uint8_t number : {4, 0, 2, 1}) {
      ASSERT_EQ(IO_ReadSharedData(document, number, &shared), kOk);
      EXPECT_EQ(copyOf(shared.data()), ByteString(number, number));
      EXPECT_EQ(shared.valueA, number);
    }

    IoImageStats stats;
    ASSERT_EQ(IO_GetImageStats(image.image, &stats), kOk);
    EXPECT_EQ(stats.storedBytes, strip.size());
    // Sizes follow the strip's own order, 4 then 1, and count five bytes in front of each block's
    // data: 4 + 5 = 9 and 1 + 5 = 6.
    EXPECT_EQ(copyOf(stats.sharedSizes), (Numbers{9, 6}));
  }
}

TEST_F(SharedData, APrefixHasOneOfTwoLayoutsAndNeverPassesItsStrip) {
  const struct {
    ByteString strip;
    uint32_t options;
    IoResult result;
    Numbers numbers;
    size_t payload;
  } cases[] = {
      {{0, 1, 0, 9, 0, 0, 0, 2, 0, 0, 0, 1, 1}, 0, kOk, {9}, 2},
      {{0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}, 0x40, kOk, {0}, 1},
      {{0, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 1}, 0x40, kOk, {0}, 2},
      {{0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}, 0, kCorrupt},
      {{0, 2, 0, 0, 0, 1, 0, 9, 0, 0, 0, 1, 1}, 0, kOk, {9}, 2},
      {{0, 13, 0, 0, 0, 1, 0, 9, 0, 0, 0, 1, 1}, 0, kOk, {9}, 2},
      {{0, 14, 0, 0, 0, 1, 0, 9, 0, 0, 0, 1, 1}, 0, kCorrupt},
      {{0, 2, 0, 0, 0, 2, 0, 9, 0, 0, 0, 1, 1}, 0, kCorrupt},
      {{0, 0, 0, 0, 0, 0}, 0, kInvalidParameter},
  };
  // The strips have 13 bytes apart from the last, so in otherwise equal rows a leading 13 is
  // accepted and 14 is corrupt. The second and fourth rows have the same bytes and differ only in
  // the option 0x40, which decides whether they are valid.
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    ASSERT_EQ(openImage(fileOf({imageOf(kBlank).withTag(longTag(436, {c.options}))})), kOk);
    IoStripRefs refs;
    // The strip comes from the table and not from the file; the opened image only supplies the
    // options in tag 436.
    ASSERT_EQ(IO_GetStripDataRefs(image.image, c.strip, &refs), c.result);
    if (c.result != kOk) continue;
    EXPECT_EQ(copyOf(refs.numbers), c.numbers);
    // The payload column is a length: the expected bytes are that many ones, taken from the end of
    // the strip.
    EXPECT_EQ(copyOf(refs.payload), ByteString(c.payload, 1));
  }
}

TEST_F(SharedData, DamagedDirectoriesAndBlocksAreRefused) {
  const Surgeon sound = {sharing().write()};
  const uint32_t tag = sound.fieldOf(sound.firstIfd(), 437);
  const uint32_t first = sound.u32(tag);
  // The directory is chained like the annotations, but with 16-byte entries, two to a block. Block
  // 2 thus comes first in the second part, after that part's two-byte number.
  const uint32_t entry = sound.u32(first + 2 + 2 * 16) + 2;  // That of block 2.
  // An item starts with a flag byte and a four-byte length. Writing 0x201 here sets the flag to 1
  // and leaves the length at 2, which is unsupported; 0xFFFFFF01 sets the same flag but also ruins
  // the length, and corrupt wins. So the length is checked before the flag.
  const uint32_t item = sound.u32(entry + 4);
  const struct {
    uint32_t at;
    uint32_t value;
    IoResult result;
  } cases[] = {
      {tag, 0, kOutOfSequence}, {first + 2 + 2 * 16, first, kCorrupt},
      {entry, 4, kCorrupt},     {entry, 0x7000'0000, kCorrupt},
      {entry + 8, 2, kCorrupt}, {item, 0x201, kUnsupported},
      {item + 1, 3, kCorrupt},  {item, 0xFFFF'FF01, kCorrupt},
  };
  IoSharedData shared;
  for (const auto& c : cases) {
    Surgeon surgeon = sound;
    surgeon.set32(c.at, c.value);
    ASSERT_EQ(open(surgeon.file), kOk);
    EXPECT_EQ(IO_ReadSharedData(document, 2, &shared), c.result) << &c - cases;
  }
  // With no directory at all the answer depends on the container: corrupt in TIFF-FX, unsupported
  // in QDCF.
  ASSERT_EQ(open(fileOf({imageOf(kBlank)})), kOk);
  EXPECT_EQ(IO_ReadSharedData(document, 0, &shared), kCorrupt);
  ASSERT_EQ(open(fileOf({imageOf(kBlank)}, kQdcf3)), kOk);
  EXPECT_EQ(IO_ReadSharedData(document, 0, &shared), kUnsupported);
}

// The directory is the document's, and stays for the pages after the one that names it; but an
// IFD that its page leaves out names nothing.
TEST_F(SharedData, OnlyAnImageThatItsPageKeepsNamesTheDirectory) {
  // Takes away the two tags that would mark the image as something other than a plain page.
  const auto plain = [](const Image& marked) { return marked.withoutTag(254).withoutTag(34732); };
  const Image mask = imageOf(kBlank);
  const Image gray = imageOf(noise(8, 8, 8)).inLayer(kBackground);
  const struct {
    const char* name;
    Image primary;
    Image subIfd;
    IoResult result;
  } cases[] = {
      {"a layer", mask, gray, kOk},
      {"a SubIFD of a plain page", plain(mask), plain(gray), kCorrupt},
      {"a preview", mask, gray.withTag(longTag(254, {1})).withoutTag(34732), kCorrupt},
      {"an image that is not read", mask, gray.withTag(shortTag(258, {16})), kCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document stored = {.pages = {{{c.primary, c.subIfd}}, {{mask}}}, .sharedData = {{1, 2}}};
    const Surgeon named = {stored.write()};
    // The offset is taken from a first write and put into the second, so the directory must land
    // at the same place in both files.
    const uint32_t directory = named.valueOf(named.firstIfd(), 437);
    stored.pages[0].images = {c.primary.withoutTag(437),
                              c.subIfd.withTag(longTag(437, {directory}))};
    ASSERT_EQ(open(stored.write()), kOk);
    // Page 1 names no directory itself, so the block can be read only if opening the first page
    // made the directory known to the document.
    ASSERT_EQ(select(1), kOk);
    IoSharedData shared;
    EXPECT_EQ(IO_ReadSharedData(document, 0, &shared), c.result);
  }
}

// Adds pages that share two dictionaries of their own.
void addTokenPages(Document& document, const std::vector<Picture>& pictures, int rowsPerStrip) {
  std::vector<Picture> strips;
  for (const Picture& picture : pictures) {
    for (int y = 0; y < picture.height; y += rowsPerStrip) {
      strips.push_back(picture.cropped(0, y, picture.width, rowsPerStrip));
    }
  }
  TokenText text = tokenise(strips);
  // Each strip is encoded with the height of the whole page, even when it covers only part of the
  // rows.
  for (TokenPage& strip : text.pages) strip.height = pictures[0].height;
  // The dictionaries are appended below, so their numbers start at the present count; a second
  // call on the same document gets 2 and 3 after 0 and 1.
  const uint32_t first = document.sharedData.size();
  const Numbers numbers = {first, first + 1};
  const TokenStreams streams = encodeTokens(text, {.dictionaryNumbers = numbers});

  for (const ByteString& dictionary : streams.dictionaries)
    document.sharedData.push_back(dictionary);
  // Streams are taken in the order in which the strips were cropped, picture by picture and top to
  // bottom; both loops must keep to it.
  auto stream = streams.pages.begin();
  for (const Picture& picture : pictures) {
    Image image = codedImage(picture, Coding::kToken, {}, rowsPerStrip);
    for (int y = 0; y < picture.height; y += rowsPerStrip)
      image.strips.push_back({*stream++, numbers});
    document.pages.push_back({{image}});
  }
}

TEST_F(Tokens, DictionariesAreLoadedOnlyWhenTheyChange) {
  const std::vector pictures = {blots(70, 40, 1), blots(70, 40, 2), blots(70, 40, 3)};
  for (const int rowsPerStrip : {40, 20}) {
    Document stored;
    addTokenPages(stored, {pictures[0], pictures[1]}, rowsPerStrip);
    addTokenPages(stored, {pictures[2]}, rowsPerStrip);
    for (const auto& [container, order] :
         {std::pair(kQdcf2, std::endian::big), {kQdcf3, std::endian::little}}) {
      ASSERT_EQ(open(fileOf(stored, container, order)), kOk);
      std::vector<bool> loaded;
      for (const int index : {0, 1, 2, 1}) {
        ASSERT_EQ(select(index), kOk);
        ASSERT_EQ(find(kMaskLayer), kOk);
        // Reset after the page and layer are found, so that only the reads of decoding are
        // counted.
        reads = 0;
        ASSERT_EQ(decode(0, index == 1 ? 7 : 0), kOk);
        EXPECT_EQ(pixels, pictures[index]);
        // A strip costs one read, so 40 rows cost one read or two; anything beyond that is a
        // dictionary being loaded.
        loaded.push_back(reads > 40 / rowsPerStrip);
      }
      // Page 1 shares the dictionaries of page 0 and loads nothing. Page 2 has its own, and they
      // replace the earlier pair, so going back to page 1 loads again.
      EXPECT_EQ(loaded, (std::vector{true, false, true, true}));
    }
  }
}

TEST_F(Tokens, AStripDrawsOnlyItsOwnRowsAndNothingWithoutDictionaries) {
  const Picture picture = blots(70, 40);
  Document stored = {kQdcf3};
  addTokenPages(stored, {picture}, 40);
  Image& halves = stored.pages[0].images[0];
  halves.rowsPerStrip = 20;
  // The second strip repeats the data of the first but names no dictionaries.
  halves.strips.push_back({halves.strips[0].data});
  ASSERT_EQ(openImage(stored.write()), kOk);

  const OwnedPixr raster = dirtyRaster();
  int32_t done = 0;
  ASSERT_EQ(IO_ImageReadStart(image.image, 0), kOk);
  // The strip without dictionaries is read first, before any have been loaded, and must still
  // succeed and leave its rows blank.
  for (const int row : {20, 0}) {
    ASSERT_EQ(IO_ImageReadStrip(image.image, {row, 20}, raster.get(), row, &done), kOk);
  }
  EXPECT_EQ(pictureOf(*raster), Picture::of(70, 40, 1, 1, [&](int x, int y, int) {
              return y < 20 && picture.at(x, y);
            }));
}

TEST_F(Tokens, AFailedDictionaryDoesNotSpoilLaterPages) {
  const Picture picture = blots(70, 40);
  Document stored = {kQdcf3};
  addTokenPages(stored, {picture, picture}, 40);
  // Block 2 becomes the first half of dictionary 0, and only the first page refers to it. The
  // second page keeps the sound pair and must decode as usual.
  stored.sharedData.push_back(stored.sharedData[0]);
  stored.sharedData[2].resize(stored.sharedData[2].size() / 2);
  stored.pages[0].images[0].strips[0].shared = {2};

  EXPECT_NE(read(stored.write()), kOk);
  ASSERT_EQ(select(1), kOk);
  ASSERT_EQ(find(kMaskLayer), kOk);
  ASSERT_EQ(decode(), kOk);
  EXPECT_EQ(pixels, picture);
}

// Unlike TIFF-FX's shared data, a dictionary's flag is checked before its length.
TEST_F(Tokens, ADictionarysFlagIsCheckedBeforeItsLength) {
  Document stored = {kQdcf3};
  addTokenPages(stored, {blots(70, 40)}, 40);
  const ByteString& dictionary = stored.sharedData[0];
  const auto length = static_cast<uint32_t>(dictionary.size());
  ByteString item = {0, 0, 0, 0, 0};
  store(&item[1], length);
  item.insert(item.end(), dictionary.begin(), dictionary.end());
  const ByteString file = stored.write();
  // Searching for flag, length and data together finds where the item lies without knowing the
  // file's layout.
  const auto found = std::search(file.begin(), file.end(), item.begin(), item.end());
  ASSERT_NE(found, file.end());
  const auto at = static_cast<uint32_t>(found - file.begin());

  const struct {
    uint8_t flag;
    uint32_t length;
    IoResult result;
  } cases[] = {
      {0, length, kOk},
      {1, length, kUnsupported},
      {0, length + 1, kCorrupt},
      {1, length + 1, kUnsupported},
  };
  // The first row writes back what was there and proves the position right. The last has both
  // faults, and unsupported shows that the flag was looked at first.
  for (const auto& c : cases) {
    Surgeon surgeon = {file};
    surgeon.file[at] = c.flag;
    surgeon.set32(at + 1, c.length);
    EXPECT_EQ(read(surgeon.file), c.result) << &c - cases;
  }
}

TEST_F(Tokens, APrefixMustFitItsStrip) {
  const std::pair<ByteString, IoResult> cases[] = {
      {{0, 0, 0, 0, 0}, kInvalidParameter},
      {{0, 0, 0, 0, 0, 0}, kCorrupt},
      {{0, 0, 0, 0, 0, 0, 0}, kOk},
      {{0, 1, 0, 0, 0, 0, 0}, kCorrupt},
      {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, kCorrupt},
      {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, kInternalError},  // There is no table to look in.
  };
  // With a zero count, six bytes are too few and seven will do. A count of one moves that limit by
  // the four bytes of a number: ten are corrupt, while eleven get as far as looking the number up.
  for (const auto& [strip, result] : cases) {
    const Image stored = codedImage(kBlank, Coding::kRaw, {{strip}});
    EXPECT_EQ(read(fileOf({stored.withTag(shortTag(259, {34673}))}, kQdcf3)), result)
        << strip.size();
  }
}

}  // namespace
}  // namespace mrc::test
