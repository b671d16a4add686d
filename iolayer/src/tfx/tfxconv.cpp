// The post-processing of decoded rows, and its steps that are not about colour.
#include <array>

#include "imagelib/core/pcconv.h"
#include "iolayer/src/tfx/conversion.h"

namespace mrc {
namespace {

using enum IoResult;
using tiff::Band;

// Applies the steps chosen for a decoded band in place, and offers word and bit order helpers for
// rows. tfxPostProcessPixr fixes the order: inversion, separation into planes, colour conversion,
// interleaving and finally the word swap. Colour conversion thus sees separate planes if
// kDeinterleave was asked for. The steps are flags in one value, except the conversion, which is a
// number held in the bits of this mask.
constexpr PostProcessing kConversionField = 0xF000;

constexpr auto kReversedBits = [] {
  std::array<uint8_t, 256> table = {};
  // Each entry builds on that of half its index, so the loop must ascend: entry 3 is 0xC0, and
  // entry 6 is 0xC0 >> 1 = 0x60.
  for (size_t i = 1; i < table.size(); ++i) table[i] = table[i / 2] >> 1 | (i & 1) << 7;
  return table;
}();

void invert(const Band& band) {
  for (const PlaneView& plane : band.planes()) {
    const int32_t last = plane.wordsPerRow() - 1;
    for (int32_t y = 0; y < plane.height; ++y) {
      uint32_t* words = plane.words(y);
      for (int32_t i = 0; i < last; ++i) words[i] = ~words[i];
      // The last word is flipped under a mask, so that padding bits beyond the width keep their
      // value.
      words[last] ^= lastWordMask(plane.width, plane.depth);
    }
  }
}

void swapWords(const Band& band) {
  for (const PlaneView& plane : band.planes()) {
    for (int32_t y = 0; y < plane.height; ++y) {
      tfxSwapWords32(plane.row(y), plane.wordsPerRow() * kWordBytes);
    }
  }
}

// Gathers the samples in the one order, and lays them out again in the other.
IoResult rearrange(const TfxImage& image, const Band& band, PostProcessing step) {
  const auto [width, height] = band.first().size();
  const size_t channels = band.planes().size();
  // Bands without three channels of 8 bits have nothing to rearrange, which is no error.
  if (channels != kColorChannels || band.first().depth != 8) return kOk;
  const size_t pixels = static_cast<size_t>(width) * height;
  IoBuffer stream;
  // The samples go through a buffer because the band is both source and destination.
  MRC_TRY(tiff::allocated(stream.allocate(image.file.allocator(), pixels * channels)));

  for (size_t c = 0; c < channels; ++c) {
    for (size_t i = 0; i < pixels; ++i) {
      // With 4 pixels, sample 1 of plane 2 goes to 1 * 3 + 2 = 5 for kInterleave and to 2 * 4 + 1
      // = 9 otherwise.
      stream[step == kInterleave ? i * channels + c : c * pixels + i] =
          band.planes()[c].pixel(i % width, i / width);
    }
  }
  return step == kInterleave ? copyRawRows(stream.span(), band)
                             : splitRawPixels(stream.span(), band);
}

IoResult convertColor(const TfxImage& image, const Band& band, PostProcessing conversion) {
  if (conversion == kFromYCbCr && band.planes().size() == kColorChannels) {
    const std::span<const PlaneView> planes = band.planes();
    return tfxYCbCrToRgbChannels({planes[0], planes[1], planes[2]}, image.tags);
  }
  if (conversion < kToCieLab || conversion > kFromItuLab) return kOk;
  const bool toLab = conversion < kFromCieLab;
  // The codes to Lab precede those from Lab, in the same order of variants and kToCieLab apart.
  // Taking off kToItuLab therefore maps kFromCieLab to the same quotient as kToCieLab.
  const auto variant = static_cast<LabVariant>((conversion - (toLab ? 0 : kToItuLab)) / kToCieLab);
  const LabDecode decode = variant == LabVariant::kItu ? image.tags.decode.span() : LabDecode();
  return (toLab ? tfxRgbToLabPixr : tfxLabToRgbPixr)(band, variant, decode);
}

}  // namespace

IoResult tfxPostProcessPixr(const TfxImage& image, const Band& band, PostProcessing steps) {
  const auto changeLayout = [&](PostProcessing step) {
    if ((steps & step) == 0) return kOk;
    MRC_TRY(rearrange(image, band, step));
    if (steps & kStreamOrder) swapWords(band);
    // Cleared so that a second layout change, or the last line of the function, does not swap the
    // same words back.
    steps &= ~kStreamOrder;
    return kOk;
  };
  if (steps & kInvert) invert(band);
  MRC_TRY(changeLayout(kDeinterleave));
  MRC_TRY(convertColor(image, band, steps & kConversionField));
  MRC_TRY(changeLayout(kInterleave));
  if (steps & (kStreamOrder | kSwapWords)) swapWords(band);
  return kOk;
}

void tfxSwapWords32(uint8_t* row, int32_t bytes) {
  // Works in place on whole words, so the row must have room for its last word even when bytes
  // ends inside it.
  if (bytes > 0) ip_selectSwapLineFunc(false)(row, row, static_cast<int32_t>(wordsFor(bytes, 8)));
}

void tfxReverseBitOrder(MutableBytes data) {
  for (uint8_t& byte : data) byte = kReversedBits[byte];
}

void tfxPackRowBytes(const uint8_t* source, int32_t stride, const PlaneView& destination) {
  const LineConverter convert = ip_selectSwapLineFunc(false);
  for (int32_t y = 0; y < destination.height; ++y, source += stride) {
    // The count follows from stride and not from the destination's width, so each destination row
    // must hold that many words.
    convert(source, destination.row(y), static_cast<int32_t>(wordsFor(stride, 8)));
  }
}

}  // namespace mrc
