// Seeds for the public interface: every coding in every container, and pages of several layers.
#include <mrc/reader.h>

#include "fuzz/seeds.h"
#include "tests/support/document.h"
#include "tests/support/jbig2_encoder.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/ld_encoder.h"
#include "tests/support/token_encoder.h"

namespace mrc::fuzz {
namespace {

using namespace test;
using enum Coding;
using enum Container;

// The zoom at which the target asks for the page's own size, as it scales by zoom / kOwnSize.
// Twice this must still fit in a uint8_t.
constexpr uint8_t kOwnSize = ReaderSettings::kOwnSize;
constexpr uint8_t kColorFormats[] = {kFormatBgr24, kFormatGray8, kFormatPalette8, kFormatGray4,
                                     kFormatPalette4};

Tag shortTag(uint16_t id, std::vector<uint32_t> values) { return {id, Tag::kShort, values}; }

Image paletteImage(int width, int height, int depth) {
  Image image = imageOf(noise(width, height, depth));
  // Three samples for each of the 2^depth entries: 48 for depth 4 and 768 for depth 8.
  image.palette = noise(3 << depth, 1, 8).samples;
  return image;
}

// The number of seeds so far decides the byte order, and in addViews the container too. A seed
// added early therefore changes the form of those behind it.
class Collection {
 public:
  // The byte orders take turns.
  void add(Document document, std::initializer_list<Container> containers,
           const ReaderSettings& settings = {}) {
    // The document is the function's own copy, so the caller's keeps its container and order.
    for (const Container container : containers) {
      document.container = container;
      document.order = seeds.size() % 2 ? std::endian::big : std::endian::little;
      seeds.push_back(inputOf(document.write(), settings));
    }
  }

  // In each format but the bitonal one, and at each size. The containers take turns.
  void addViews(const Document& document, std::initializer_list<uint8_t> zooms) {
    for (const uint8_t zoom : zooms) {
      for (const uint8_t format : kColorFormats) {
        // One seed in three is kQdcf3. As the byte order changes with every seed, six in a row
        // show both containers in both orders.
        add(document, {seeds.size() % 3 ? kTiffFx : kQdcf3}, {.zoom = zoom, .format = format});
      }
    }
  }

  Seeds seeds;
};

void addCodings(Collection& all) {
  const Picture bits = blots(45, 20);
  for (const Image& image :
       {imageOf(bits), imageOf(bits, kT6, 8), imageOf(noise(9, 6, 4)), imageOf(noise(9, 6, 8)),
        imageOf(noise(9, 6, 8, 3), kRaw, 4), paletteImage(9, 6, 4), paletteImage(9, 6, 8),
        imageOf(shading(20, 18), kJpeg), imageOf(shading(20, 24, 3), kJpeg, 16)}) {
    all.add(documentOf({image}), {kTiffFx, kQdcf2, kQdcf3});
  }
  // These codings go only into the two Qdcf containers, and the T.4 ones below only into TIFF,
  // with bitonal output.
  for (const Image& image :
       {imageOf(ldHalftone(45, 20), kLd, 8), imageOf(shading(20, 18), kWavelet),
        imageOf(shading(20, 24, 3), kWavelet, 12)}) {
    all.add(documentOf({image}), {kQdcf2, kQdcf3});
  }
  for (const Coding coding : {kT4, kT4TwoDimensional}) {
    all.add(documentOf({imageOf(bits, coding, 12)}), {kTiffFx}, {.format = kFormatBitonal});
  }
  // Turns the strip into a single tile by replacing the strip offsets (273) and byte counts (279)
  // with tile tags. Its 48 columns take 6 bytes a row, and 20 rows make the 120 bytes of tag 325.
  // The offset 8 is the first byte behind a TIFF header. All four numbers depend on the size of
  // the picture.
  const Image tiled = imageOf(bits)
                          .withoutTag(273)
                          .withoutTag(279)
                          .withTag(shortTag(322, {48}))
                          .withTag(shortTag(323, {20}))
                          .withTag(shortTag(324, {8}))
                          .withTag(shortTag(325, {120}));
  all.add(documentOf({tiled}), {kTiffFx, kQdcf3});
  const Picture photo = shading(17, 9, 3);
  // With a scan for each component, no pixel has all its colours until the last scan is read.
  const ByteString scans = encodeJpeg(photo, {.coding = JpegCoding::kScanPerComponent});
  all.add(documentOf({codedImage(photo, kJpeg, {{scans}})}), {kTiffFx});
}

void addSharedData(Collection& all) {
  const Picture text = smallText();
  const jbig2::Stream stream = jbig2::streamOf(text);
  // The coded stream is split: one part is the strip's own data, the other is entry 0 of the
  // shared data, which the strip names with {0}.
  Document jbig2 = documentOf({codedImage(text, kJbig2, {{stream.write(1), {0}}})});
  jbig2.sharedData = {stream.write(0, 0)};
  // The same container twice gives both byte orders, since add changes the order with each seed.
  all.add(jbig2, {kTiffFx, kTiffFx});

  const TokenStreams streams = encodeTokens(tokenise({text}), {.dictionaryNumbers = {0, 1, 2}});
  // The strip's list, the encoder's numbers and the order of the shared data must agree.
  const Image tokens = codedImage(text, kToken, {{streams.pages[0], {0, 1, 2}}});
  Document document = documentOf({tokens});
  document.sharedData = streams.dictionaries;
  all.add(document, {kQdcf2, kQdcf3});

  // Only the images are replaced. The shared dictionaries stay in the document, because the token
  // image, now in the mask layer, still needs them.
  document.pages[0].images = {imageOf(text, kT6), tokens.inLayer(kMaskLayer),
                              imageOf(ldHalftone(40, 16), kLd).inLayer(kMaskLayer, 300, {9, 5})};
  all.add(document, {kQdcf3});
}

void addTiffFxTags(Collection& all) {
  // Two strips of 10 rows, which the seed with tag 559 states as a list of row counts in place of
  // tag 278.
  const Image bits = imageOf(blots(45, 20), kT6, 10);
  const Image gray = imageOf(noise(9, 6, 8));
  const Image color = imageOf(noise(9, 6, 8, 3));
  // A strip without any bytes, so its pixels can't come from coded data. Tag 434 in one of the
  // seeds gives a colour.
  const Image empty = codedImage(Picture(9, 6, 8, 3), kRaw, {{}});
  const Picture photo = shading(17, 9, 3);
  // The stream comes without its tables; they travel in tag 347, and the image can't be decoded
  // without them.
  const AbbreviatedJpeg jpeg = encodeAbbreviatedJpeg(photo);
  const Tag ituLab = shortTag(262, {10});
  // Numerators and denominators by turns, giving a lowest and a highest value for each channel: 0
  // to 100, 0 to 90 and 0 to 100.
  const Tag ranges = {433, Tag::kSignedRational, {0, 1, 100, 1, 0, 1, 90, 1, 0, 1, 100, 1}};
  // Most change tags and leave the pixels alone. Compression 5 and 32773 name LZW and PackBits
  // over raw data, which suits the target's codec, as it copies its input unchanged.
  for (const Image& image : {
           bits.withTag(shortTag(262, {1})).withTag(shortTag(296, {3})),
           bits.withoutTag(278).withTag(shortTag(559, {10, 10})),
           imageOf(blots(45, 20)).withTag(shortTag(266, {2})),
           gray.withTag(shortTag(259, {5})),  // For the host's codec, as is the next.
           color.withTag(shortTag(259, {32773})),
           gray.withTag(ituLab).withTag({433, Tag::kSignedRational, {20, 1, 70, 1}}),
           color.withTag(shortTag(262, {6}))
               .withTag(shortTag(530, {1, 1}))
               .withTag({270, Tag::kAscii, {'a', 'b', 0}}),
           color.withTag(shortTag(262, {8})),
           color.withTag(shortTag(262, {9})),
           color.withTag(ituLab).withTag(ranges),
           imageOf(photo, kJpeg).withTag(ituLab).withTag(shortTag(530, {2, 2})),
           codedImage(photo, kJpeg, {{jpeg.image}})
               .withTag({347, Tag::kUndefined, {jpeg.tables.begin(), jpeg.tables.end()}}),
           empty.withTag(shortTag(434, {255, 128, 96})),
           empty.withTag(ituLab).withTag(shortTag(34700, {1, 2, 3})),
       }) {
    all.add(documentOf({image}), {kTiffFx});
  }
}

void addPagesAndAnnotations(Collection& all) {
  const Annotation note = {3, {1, 2, 3, 4}, {'n', 'o', 't', 'e'}};
  // An empty annotation stands between two full ones, so a reader has to step over it to find the
  // third.
  const Page page = {{imageOf(blots(16, 4), kT6)}, {note, {}, note}};
  Document document = {.pages = {page, {{imageOf(noise(4, 4, 8))}}, page}, .table = {1, 2, 3}};
  document.property = 2;
  all.add(document, {kTiffFx, kQdcf2, kQdcf3});
  // The same pages once more, with the other form of annotations.
  document.wideAnnotations = false;
  all.add(document, {kTiffFx, kQdcf3});
}

void addLayers(Collection& all) {
  const Image mask = imageOf(blots(48, 72), kT6);
  const Image color = imageOf(noise(8, 12, 8, 3));
  const Image gray = imageOf(noise(8, 12, 8));
  const Image label = imageOf(blots(24, 24), kT6);
  // A picture of 8 x 12 at 50 covers as much as one of 48 x 72 at 300, so both colour layers fill
  // the page.
  const Document page =
      documentOf({mask, color.inLayer(kBackground, 50), gray.inLayer(kForeground, 50)});
  all.addViews(page, {kOwnSize, kOwnSize / 3, 17, 2 * kOwnSize});
  // The output is a window of 30 x 60, written from the bottom up, 7 rows a call, with a stride 3
  // bytes below the usual one.
  all.add(page, {kTiffFx},
          {.clip = {5, 9, 30, 60}, .strideExcess = -3, .bottomUp = 1, .rowsPerCall = 7});
  all.add(page, {kTiffFx}, {.zoom = kOwnSize / 6, .mode = kModeSmoothAll});
  all.add(page, {kQdcf3}, {.zoom = 0});
  for (const uint8_t flags : {kRenderBackground, kRenderForeground}) {
    all.add(page, {kTiffFx}, {.flags = flags});
    all.add(page, {kTiffFx}, {.zoom = 17, .flags = flags});
  }
  // With zoom 0 the target takes the width and height as given, up to 40 times the page. 1500 x
  // 2000 is within 1920 x 2880, and the clip delivers just 40 x 70 of it.
  all.add(page, {kTiffFx}, {.width = 1500, .height = 2000, .clip = {9, 9, 40, 70}, .zoom = 0});

  // At 100 the 8 x 12 pictures cover only 24 x 36 of the page, so parts of it have no background
  // or no foreground.
  all.addViews(documentOf({mask, color.inLayer(kBackground, 100, {6, 12}),
                           paletteImage(8, 12, 8).inLayer(kForeground, 100, {21, 33}),
                           label.inLayer(kMaskLayer, 300, {9, 40})}),
               {kOwnSize});
  all.addViews(documentOf({mask, color.inLayer(kItemLayer, 100, {21, 33}),
                           label.inLayer(kItemLayer, 300, {6, 3}),
                           paletteImage(8, 12, 4).inLayer(kItemLayer, 150)}),
               {kOwnSize, kOwnSize / 3});
  all.addViews(documentOf({mask, paletteImage(8, 12, 8).inLayer(kBackground, 50),
                           paletteImage(16, 24, 8).inLayer(kForeground, 100)}),
               {kOwnSize, 17});
  Document lengthened = page;
  // The item is as large as the page but starts 3 lower, so it reaches beyond the page's foot.
  lengthened.pages[0].images.push_back(color.inLayer(kItemLayer, 50, {0, 3}));
  all.addViews(lengthened, {kOwnSize, kOwnSize / 3});
}

void addMaskedItems(Collection& all) {
  const Image page = imageOf(blots(48, 72), kT6);
  const Image cutOut = imageOf(blots(8, 12));
  // The last item is bitonal and has itself as its mask. The mask is as large as each item, 8 x
  // 12.
  for (const Image& item : {imageOf(noise(8, 12, 8, 3)), imageOf(noise(8, 12, 8)), cutOut}) {
    const Document masked =
        documentOf({page, item.inLayer(kItemLayer, 300, {3, 6}).withMask(cutOut)});
    all.add(masked, {kTiffFx, kQdcf2, kQdcf3});
    all.add(masked, {kQdcf3}, {.zoom = kOwnSize / 3});
  }
}

void addScaledImages(Collection& all) {
  const Document bits = documentOf({imageOf(blots(72, 72), kT6)});
  all.addViews(bits, {kOwnSize / 8, kOwnSize / 4, kOwnSize / 2, 17, 31});
  // The views leave out bitonal output, so it is asked for here.
  for (const uint8_t zoom : {48, 61, 72, 96, 192}) {
    all.add(bits, {kTiffFx}, {.zoom = zoom, .format = kFormatBitonal});
  }
  for (const Image& image : {imageOf(noise(16, 16, 4)), imageOf(noise(16, 16, 8)),
                             imageOf(noise(16, 8, 8, 3)), paletteImage(16, 16, 4)}) {
    all.addViews(documentOf({image}), {kOwnSize / 2, 31});
  }
}

}  // namespace

// The order of the calls matters, since each seed's place decides its byte order and, in views,
// its container.
Seeds readerSeeds() {
  Collection all;
  addCodings(all);
  addSharedData(all);
  addTiffFxTags(all);
  addPagesAndAnnotations(all);
  addLayers(all);
  addMaskedItems(all);
  addScaledImages(all);
  return all.seeds;
}

}  // namespace mrc::fuzz
