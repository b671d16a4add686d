// The line converters, and conversion between rasters and bottom-up PC bitmaps.
#include "imagelib/core/pcconv.h"

#include <tmmintrin.h>

#include "base/cpu.h"
#include "imagelib/core/drawing.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// Moves pixels between rasters, whose words are little-endian, and bitmaps whose bytes run in
// pixel order from the bottom row up. The public entry points validate the raster and cut out the
// requested band, then a loop walks that band from its last row to its first while the bitmap
// pointer moves forward. One-channel lines go through a word-swapping converter chosen for the
// processor, colour lines through a converter that splits or interleaves three channels. The same
// loops serve both directions, with LineDirection deciding which side is written.
constexpr int32_t kColorBits = 24;

template <bool invert>
void swapWords(const uint8_t* from, uint8_t* to, int32_t words) {
  for (ptrdiff_t i = 0; i < ptrdiff_t{words} * kWordBytes; i += kWordBytes) {
    // Reading big-endian and storing natively reverses the bytes: 11 22 33 44 loads as 0x11223344
    // and is stored as 44 33 22 11. Each word is read before it is written, so converting a line
    // in place works.
    const uint32_t word = loadBig<uint32_t>(from + i);
    store(to + i, invert ? ~word : word);
  }
}

// Compiled for SSSE3 whatever the build's baseline, so it may be called only after hasSsse3() has
// said yes.
template <bool invert>
[[gnu::target("ssse3")]] void swapWordsSsse3(const uint8_t* from, uint8_t* to, int32_t words) {
  constexpr int32_t kStep = sizeof(__m128i) / kWordBytes;
  const __m128i order = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  // XOR with all ones complements a byte, and XOR with zero leaves it alone, so one loop serves
  // both variants.
  const __m128i flip = _mm_set1_epi8(invert ? -1 : 0);
  for (; words >= kStep; words -= kStep, from += sizeof order, to += sizeof order) {
    store(to, _mm_xor_si128(_mm_shuffle_epi8(load<__m128i>(from), order), flip));
  }
  // The loop takes four words at a time and leaves up to three; of 10 words, two rounds convert 8
  // and this call the last 2.
  swapWords<invert>(from, to, words);
}

// The converters of both directions share one signature, whose pixels are writable.
void pixelsIntoPlanes(uint8_t* pixels, const ChannelRows& channels, int32_t width) {
  ip_pixels24ToPlanes(pixels, channels, width);
}

ChannelConverter channelConverterFor(LineDirection direction) {
  return direction == LineDirection::kIntoRaster ? pixelsIntoPlanes : ip_planesToPixels24;
}

// A row count of 0 stands for the whole raster.
IpwResult bandOf(const PlaneView& plane, int32_t startRow, int32_t rows, PlaneView& band) {
  // With `rows` 0 the start row is ignored. Otherwise the band must fit: in a raster of 100 rows,
  // 20 rows from row 90 are refused because only 10 remain.
  if (rows != 0 && !plane.hasRows(startRow, rows)) return kOutOfBounds;
  band = rows == 0 ? plane : plane.band(startRow, rows);
  return kOk;
}

IpwResult convertBand(IPWState* state, const PIXR* pixr, bool invert, int32_t startRow,
                      int32_t rows, uint8_t* pc, LineDirection direction) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kAnyDepth, kOneChannel));
  IPW_REQUIRE(state, pc, kNullPointer);
  PlaneView band;
  IPW_STEP(state, bandOf(viewOf(*pixr), startRow, rows, band));
  ip_convertPCLines(pc, band, invert, direction);
  return kOk;
}

IpwResult convertColorBand(IPWState* state, const PIXR* pixr, int32_t startRow, int32_t rows,
                           uint8_t* pc, LineDirection direction) {
  IPW_STEP(state, checkFramedPixr(state, pixr, kDepth8, kThreeChannels));
  IPW_REQUIRE(state, pc, kNullPointer);
  ColorPlanes bands;
  // All three bands are checked before any line is converted, so a bad row range writes nothing.
  for (int32_t i = 0; i < kColorChannels; ++i) {
    IPW_STEP(state, bandOf(viewOf(*pixr, i), startRow, rows, bands[i]));
  }
  ip_convertPCColorLines(pc, bands, direction);
  return kOk;
}

}  // namespace

LineConverter ip_selectSwapLineFunc(bool invert) {
  if (hasSsse3()) return invert ? swapWordsSsse3<true> : swapWordsSsse3<false>;
  return invert ? swapWords<true> : swapWords<false>;
}

void copyBytesToLine(const uint8_t* bytes, int32_t count, uint8_t* line, bool invert) {
  const int32_t words = count / kWordBytes;
  ip_selectSwapLineFunc(invert)(bytes, line, words);
  const uint8_t flip = invert ? UINT8_MAX : 0;
  // The tail goes byte by byte so that nothing past `count` is written. For a count of 10, two
  // words are swapped whole, then bytes 8 and 9 land at line[11] and line[10], while line[8] and
  // line[9] keep their contents.
  for (int32_t i = words * kWordBytes; i < count; ++i) line[rasterByte(i)] = bytes[i] ^ flip;
}

IpwResult ip_getLineConverter(bool invert, LineDirection direction, bool color, LineConverter* line,
                              ChannelConverter* channels) {
  // Only the output that `color` selects has to be present. For colour, `invert` has no effect.
  if (color ? !channels : !line) return kInvalidParameter;
  if (color) {
    *channels = channelConverterFor(direction);
  } else {
    *line = ip_selectSwapLineFunc(invert);
  }
  return kOk;
}

IpwResult w_getPCLineConverter(IPWState* state, bool invert, LineDirection direction, bool color,
                               LineConverter* line, ChannelConverter* channels) {
  IPW_STEP(state, ip_getLineConverter(invert, direction, color, line, channels));
  return kOk;
}

void ip_convertPCLines(uint8_t* pc, const PlaneView& band, bool invert, LineDirection direction) {
  const LineConverter convert = ip_selectSwapLineFunc(invert);
  const int32_t words = band.wordsPerRow();
  // Bitmap rows advance by the words the pixels need, not by the raster's stride, which also
  // covers the frame. A 1-bit row of 100 pixels takes 4 words, or 16 bytes.
  for (int32_t y = band.height - 1; y >= 0; --y, pc += ptrdiff_t{words} * kWordBytes) {
    if (direction == LineDirection::kIntoRaster) {
      convert(pc, band.row(y), words);
    } else {
      convert(band.row(y), pc, words);
    }
  }
}

void ip_convertPCColorLines(uint8_t* pc, const ColorPlanes& bands, LineDirection direction) {
  const ChannelConverter convert = channelConverterFor(direction);
  const int32_t width = bands[0].width;
  for (int32_t y = bands[0].height - 1; y >= 0; --y) {
    convert(pc, {bands[0].row(y), bands[1].row(y), bands[2].row(y)}, width);
    // Skips the row's padding, which the converter leaves untouched. Five pixels fill 15 bytes,
    // and wordsFor(5, 24) gives 4 words, so the next row starts 16 bytes on.
    pc += wordsFor(width, kColorBits) * kWordBytes;
  }
}

IpwResult w_pixrToPC(IPWState* state, const PIXR* source, bool invert, int32_t startRow,
                     int32_t rows, uint8_t* pc) {
  return convertBand(state, source, invert, startRow, rows, pc, LineDirection::kOutOfRaster);
}

IpwResult w_colorPixrToPC(IPWState* state, const PIXR* source, int32_t startRow, int32_t rows,
                          uint8_t* pc) {
  return convertColorBand(state, source, startRow, rows, pc, LineDirection::kOutOfRaster);
}

// In this direction the bitmap is only read, so the casts are harmless.
IpwResult w_pcToPixr(IPWState* state, const uint8_t* pc, bool invert, int32_t startRow,
                     int32_t rows, PIXR* destination) {
  MRC_TRY(convertBand(state, destination, invert, startRow, rows, const_cast<uint8_t*>(pc),
                      LineDirection::kIntoRaster));
  // Lines are stored as whole words, so the bitmap's padding bits spill into the right-hand frame,
  // 28 of them for a 1-bit row of 100 pixels. Kernels count on a zero frame, hence this step after
  // the conversion. The colour path writes exactly `width` pixels and has no such spill.
  IPW_STEP(state, w_setFrameBits(state, destination, false));
  return kOk;
}

IpwResult w_pcToColorPixr(IPWState* state, const uint8_t* pc, int32_t startRow, int32_t rows,
                          PIXR* destination) {
  return convertColorBand(state, destination, startRow, rows, const_cast<uint8_t*>(pc),
                          LineDirection::kIntoRaster);
}

}  // namespace mrc
