// Seeds for the decoders: small pictures, coded with each of the encoders' options.
#include "fuzz/seeds.h"
#include "tests/support/ccitt_encoder.h"
#include "tests/support/jbig2_encoder.h"
#include "tests/support/ld_encoder.h"
#include "tests/support/stroke_font.h"
#include "tests/support/token_encoder.h"
#include "tests/support/wavelet_encoder.h"

namespace mrc::fuzz {
namespace {

using namespace test;

// The casts keep only the low bits, so a picture must stay within 65535 columns and 255 rows; 9000
// x 3 still fits. The last number becomes lengths[0], which decodeRows takes as the size of its
// pieces, with 0 for no cutting.
CodecSettings settingsFor(const Picture& picture, int variant = 0, uint16_t pieceBytes = 0) {
  return {static_cast<uint16_t>(picture.width),
          static_cast<uint8_t>(picture.height),
          static_cast<uint8_t>(variant),
          {pieceBytes}};
}

// Dictionaries that import and withhold symbols, and the segments that are only read.
jbig2::Stream assortedSegments(const Picture& text) {
  const std::vector<Picture> symbols = {text.cropped(0, 0, 20, 9), text.cropped(20, 0, 37, 14)};
  jbig2::Stream stream;
  stream.add(jbig2::kProfiles, {0, 0, 0, 1, 0, 0, 0, 2});
  const uint32_t first = stream.addDictionary({symbols[0]});
  // Export runs take turns, starting with symbols held back. {1, 1} keeps symbols[0] in and lets
  // only symbols[1] out, so the next dictionary imports one symbol from each, and its {0, 2}
  // exports both in the order of the symbols vector.
  const uint32_t second = stream.addDictionary({symbols[0], symbols[1]}, {.exportRuns = {1, 1}});
  const uint32_t both =
      stream.addDictionary({}, {.imports = {first, second}, .exportRuns = {0, 2}});
  stream.addPage({text.width, text.height}, true);
  // One operator serves both to draw the symbols into the region and to draw the region on the
  // page. The first symbol sits at negative coordinates, so part of the drawing has to be clipped.
  for (const auto op : {jbig2::kAnd, jbig2::kXor, jbig2::kXnor}) {
    stream.addText({op, 3, 50, 20}, {both}, symbols, {{0, -5, -2}, {1, 30, 9}},
                   {.symbolOperator = op, .defaultPixel = true, .regionOperator = op});
  }
  stream.addGeneric(symbols[1]);
  stream.add(jbig2::kEndOfStripe, {0, 0, 0, 9});
  stream.add(jbig2::kEndOfPage);
  stream.add(jbig2::kEndOfFile);
  return stream;
}

// Each dictionary imports the one before it twice, and exports most of that again.
jbig2::Stream chainedDictionaries(const Picture& symbol) {
  jbig2::Stream stream;
  // Always the number of symbols that the last dictionary exports.
  uint32_t count = 2;
  uint32_t last = stream.addDictionary({symbol, symbol});
  // Two imports of count symbols and one new symbol make 2 * count + 1, which is also the sum of
  // the four runs. Two are held back, so count goes 2, 3, 5, 9, 17, 33 and the loop ends.
  for (; count < 30; count = 2 * count - 1) {
    last = stream.addDictionary({symbol},
                                {.imports = {last, last}, .exportRuns = {1, count, 1, count - 1}});
  }
  // The list must hold a picture for each of the 33 exported symbols, since the second instance
  // uses number 20.
  stream.addText({0, 0, 50, 20}, {last}, std::vector(count, symbol), {{0, 1, 1}, {20, 30, 9}});
  return stream;
}

}  // namespace

// Letters that come back, such as the a and n of "banana", give the symbol coders shapes to use
// again.
Picture smallText() {
  Picture text(70, 36, 1);
  const StrokeFont font = {.unit = 0.8, .penRadius = 0.8};
  font.draw(text, {-1, 13}, "a banana");
  font.draw(text, {6, 31}, "Bag, fan.");
  return text;
}

Seeds ccittSeeds() {
  // The rows have runs of 70, 970, 1870 and 2770 pixels. Runs above 63 need a make-up code, and
  // 2770 needs more than one, as the longest stands for 2560.
  const Picture longRuns =
      Picture::of(6000, 4, 1, 1, [](int x, int y, int) { return x / (900 * y + 70) % 2; });
  Seeds seeds;
  for (const Picture& picture : {blots(77, 20), noise(32, 6, 1), longRuns}) {
    const auto add = [&](ByteString data, int variant, uint16_t pieceBytes) {
      seeds.push_back(inputOf(std::move(data), settingsFor(picture, variant, pieceBytes)));
    };
    // Pieces of one byte cut the stream at every byte boundary.
    add(encodeT6(picture), 0, 1);
    add(encodeT6(picture, false), kCombine, 0);
    add(encodeT4(picture, {.rtc = true}), kT4, 3);
    add(encodeT4(picture, {.leadingEol = false}), kT4, 0);
    // With k set, one- and two-dimensional rows are mixed, and a tag bit behind each EOL tells
    // them apart. The variant must say so, because the target takes the format from there.
    add(encodeT4(picture, {.k = 4}), kT4 | kTagBits, 9);
    add(encodeT4(picture, {.k = 2, .fillBits = true}), kT4 | kTagBits | kAlignedEols, 2);
  }
  return seeds;
}

Seeds ldSeeds() {
  Seeds seeds;
  for (const Picture& picture : {ldHalftone(77, 20), ldHalftone(4000, 6), Picture(9000, 3, 1)}) {
    seeds.push_back(inputOf(encodeLd(picture), settingsFor(picture)));
    seeds.push_back(inputOf(encodeLd(picture), settingsFor(picture, 3, 2)));
  }
  return seeds;
}

Seeds tokenSeeds() {
  // The numbers {0, 1} agree with tokenTarget, which counts the dictionaries from 0 in the order
  // of their lengths.
  const TokenOptions options[] = {
      {},
      {.dictionaryNumbers = {0, 1}, .codeSet = 1, .rawBitmaps = true, .stripSize = 2},
      {.eofb = true, .stripSize = 4, .sOffset = 3, .sStepTable = 1, .stripStepTable = 1},
      {.firstSTable = 1, .sStepTable = 2, .stripStepTable = 2, .transposed = true},
  };
  Seeds seeds;
  for (const Picture& picture : {smallText(), blots(150, 60)}) {
    for (const TokenOptions& option : options) {
      const TokenStreams streams = encodeTokens(tokenise({picture}), option);
      CodecSettings settings = settingsFor(picture);
      BitWriter data;
      // Dictionaries go first, each with its length in the settings. The page has none, since the
      // target takes all that is left as the page.
      for (size_t i = 0; i < streams.dictionaries.size(); ++i) {
        settings.lengths[i] = streams.dictionaries[i].size();
        data.putBytes(streams.dictionaries[i]);
      }
      data.putBytes(streams.pages[0]);
      seeds.push_back(inputOf(data.bytes(), settings));
    }
  }
  return seeds;
}

Seeds waveletSeeds() {
  const WaveletOptions options[] = {
      {},
      {.levels = 1, .bands = 3, .passes = 3, .fillBytes = 2},
      {.levels = 5, .passes = 0},
      {.levels = 2, .bands = 2, .finestLevel = 1},
  };
  Seeds seeds;
  for (const Picture& picture : {shading(37, 33), shading(20, 26, 3), noise(9, 24, 8)}) {
    for (const WaveletOptions& option : options) {
      // The target builds its raster from the variant, so kColor has to match the picture's
      // channels.
      seeds.push_back(inputOf(encodeWavelet(picture, option),
                              settingsFor(picture, picture.channels > 1 ? kColor : 0)));
    }
  }
  return seeds;
}

Seeds jbig2Seeds() {
  using jbig2::Table;
  const Picture text = smallText();
  Seeds seeds = {inputOf(assortedSegments(text).write(), settingsFor(text)),
                 inputOf(chainedDictionaries(blots(5, 4)).write(), settingsFor(text))};
  // The remainders vary the options against each other. For i = 5 that means custom tables 7, 10
  // and 13 for the text, corner 1, not transposed, and strips of 1 << 2 = 4.
  for (int i = 0; i < 8; ++i) {
    const auto table = i < 4 ? Table::standard : Table::custom;
    const bool other = i % 2;
    const jbig2::Stream stream =
        jbig2::streamOf(text,
                        {.corner = static_cast<jbig2::Corner>(i % 4),
                         .transposed = i % 3 == 1,
                         .logStripSize = i / 2,
                         .firstS = table(6 + other),
                         .deltaS = table(8 + i % 3),
                         .deltaT = table(11 + i % 3)},
                        {other, table(4 + other), table(2 + other), table(1)});
    seeds.push_back(inputOf(stream.write(), settingsFor(text)));
  }
  return seeds;
}

}  // namespace mrc::fuzz
