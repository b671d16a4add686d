// Selecting and blending one line, a mask word at a time.
#include "imagelib/ops/combine_lines.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "base/cpu.h"
#include "imagelib/core/plane.h"
#include "imagelib/ops/expansion_table.h"

namespace mrc {
namespace {

// In place of an absent image: a line with the same value in every byte.
template <uint8_t value>
struct Solid {
  // Adding an offset changes nothing, so the kernels can step through an absent image with the
  // same expressions they use for a pointer.
  Solid operator+(ptrdiff_t) const { return {}; }
};
constexpr Solid<0xFF> kWhite;
constexpr Solid<0x00> kBlack;

// A count below sizeof(T) leaves the remaining bytes zero, which lets the tail of a line be loaded
// without reading past its last word.
template <typename T>
T fetch(const uint8_t* line, size_t bytes = sizeof(T)) {
  T pixels = {};
  std::memcpy(&pixels, line, bytes);
  return pixels;
}

template <typename T, uint8_t value>
T fetch(Solid<value>, size_t = 0) {
  T pixels;
  std::memset(&pixels, value, sizeof pixels);
  return pixels;
}

// Selection.

// For each byte of a 1-bit mask, its eight pixels at `depth` bits as they lie in memory.
template <int32_t depth>
constexpr auto kInk = [] {
  std::array<uint64_t, kExpansionEntries> table = {};
  for (uint32_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = expandedWord(byte, 1, depth, 0);
    // Eight pixels of 8 bits need two words. The one made with index 1 goes to the low half of the
    // entry, which lies first in memory.
    if (depth == 8) table[byte] = table[byte] << kWordBits | expandedWord(byte, 1, depth, 1);
  }
  return table;
}();

using SixteenBytes = uint64_t __attribute__((vector_size(16)));

// All ones in each pixel whose bit is set among the 16 of `bits`.
template <int32_t depth>
auto inkOf(uint32_t bits) {
  // The top bit of `bits` is the leftmost pixel. At 4 bits the left pixels fill the low word, but
  // at 2 bits all 16 share one word and the left ones take its high half.
  const uint64_t left = kInk<depth>[bits >> 8];
  const uint64_t right = kInk<depth>[bits & 0xFF];
  if constexpr (depth == 8) return SixteenBytes{left, right};
  if constexpr (depth == 4) return left | right << kWordBits;
  if constexpr (depth == 2) return static_cast<uint32_t>(left << 16 | right);
}

// Both images are loaded before the store, so `out` may be the same line as either of them.
template <typename T>
void selectPixels(auto background, auto foreground, T ink, uint8_t* out) {
  store(out, (fetch<T>(background) & ~ink) | (fetch<T>(foreground) & ink));
}

// The 32 bytes of 8-bit pixels that one mask word rules, by wide vectors. Byte j holds pixel j ^ 3,
// whose mask bit lies in the word's byte 3 - j / 8 as loaded from memory.
constexpr int32_t kWideBytes = kWordBits;

struct WideInk {
  std::array<uint8_t, kWideBytes> byteOf;
  std::array<uint8_t, kWideBytes> bitOf;
};

constexpr WideInk kWideInk = [] {
  WideInk ink = {};
  for (int32_t j = 0; j < kWideBytes; ++j) {
    // Byte 0 holds pixel 3, so its bit is 31 - 3 = 28: byte 3 of the word, value 1 << 4 = 16. Byte
    // 31 holds pixel 28 and has bit 3: byte 0, value 8.
    const auto bit = static_cast<int32_t>(kWordBits - 1 - rasterByte(j));
    ink.byteOf[j] = static_cast<uint8_t>(bit / 8);
    ink.bitOf[j] = static_cast<uint8_t>(1 << bit % 8);
  }
  return ink;
}();

[[gnu::target("avx2")]] __m256i wideOf(const uint8_t* line) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line));
}
template <uint8_t value>
[[gnu::target("avx2")]] __m256i wideOf(Solid<value>) {
  return _mm256_set1_epi8(static_cast<char>(value));
}

// Answers the bytes done, which are whole mask words' worth.
[[gnu::target("avx2")]] ptrdiff_t selectWideWords(auto background, auto foreground,
                                                  const uint8_t* mask, uint8_t* out,
                                                  ptrdiff_t bytes) {
  const __m256i byteOf = wideOf(kWideInk.byteOf.data());
  const __m256i bitOf = wideOf(kWideInk.bitOf.data());
  ptrdiff_t at = 0;
  for (; at + kWideBytes <= bytes; at += kWideBytes, mask += kWordBytes) {
    // The shuffle works within each 16-byte half of the vector, so the mask word is repeated
    // throughout for both halves to find all four mask bytes.
    const __m256i word = _mm256_set1_epi32(load<int32_t>(mask));
    const __m256i ink = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(word, byteOf) & bitOf, bitOf);
    const __m256i pixels = (wideOf(background + at) & ~ink) | (wideOf(foreground + at) & ink);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), pixels);
  }
  return at;
}

template <int32_t depth>
void selectLine(auto background, auto foreground, const uint8_t* mask, uint8_t* out,
                int32_t width) {
  using Half = decltype(inkOf<depth>(0));
  constexpr ptrdiff_t kHalf = sizeof(Half);
  // The output bytes that full mask words rule. For a width of 70 at 8 bits that is 70 / 32 * 2 *
  // 16 = 64, and the last 6 pixels are left to the tail.
  const ptrdiff_t wholeBytes = ptrdiff_t{width} / kWordBits * 2 * kHalf;

  ptrdiff_t at = 0;
  // The check must come before the call, as that function is compiled for AVX2. `wholeBytes` is a
  // multiple of 32 here, so the loop below then has nothing left to do.
  if (depth == 8 && hasAvx2()) {
    at = selectWideWords(background, foreground, mask, out, wholeBytes);
    mask += at / kWideBytes * kWordBytes;
  }
  for (; at < wholeBytes; at += 2 * kHalf, mask += kWordBytes) {
    const auto bits = load<uint32_t>(mask);
    if (bits == 0) [[likely]] {  // Most of a page has no ink.
      store(out + at, fetch<Half>(background + at));
      store(out + at + kHalf, fetch<Half>(background + at + kHalf));
    } else {
      const ptrdiff_t right = at + kHalf;
      selectPixels(background + at, foreground + at, inkOf<depth>(bits >> 16), out + at);
      selectPixels(background + right, foreground + right, inkOf<depth>(bits & 0xFFFF),
                   out + right);
    }
  }
  if (width % kWordBits == 0) return;

  const auto bits = load<uint32_t>(mask);
  // Side by side, the halves are the ink of 32 pixels in memory order, used a word at a time. At
  // width 70 and 8 bits the tail writes bytes 64 to 71, and then pixels 70 and 71 are zeroed.
  const Half halves[] = {inkOf<depth>(bits >> 16), inkOf<depth>(bits & 0xFFFF)};
  const auto* ink = reinterpret_cast<const uint8_t*>(halves);
  for (; at < wordsFor(width, depth) * kWordBytes; at += kWordBytes, ink += kWordBytes) {
    selectPixels(background + at, foreground + at, load<uint32_t>(ink), out + at);
  }
  clearBeyondWidth(out, width, depth);
}

// Blending.

constexpr int32_t kGroup = 8;           // The pixels of one mask word.
constexpr int32_t kBlock = 2 * kGroup;  // The pixels that are blended at once.

// Each lane holds the two pixels of one mask byte, or else a value for just one of them.
using Lanes = uint16_t __attribute__((vector_size(kBlock)));

// Each image's share of a blended pixel, with eight bits of fraction.
Lanes gray4bppWhiteBlend(Lanes weights) { return 17 * weights << 8; }
// The lanes are 16 bits wide and wrap, but the largest product is 17 * 15 * 255 = 65025, which
// fits. Each lane must therefore hold a single pixel's value here, not a pair.
Lanes gray4bppBgBlend(Lanes weights, Lanes values) { return 17 * weights * values; }
Lanes gray4bppFgBlend(Lanes weights, Lanes values) { return (255 - 17 * weights) * values; }

template <bool hasBackground>
Lanes blendPixels(Lanes background, Lanes foreground, Lanes weights) {
  // Weight 8 with background 200 and foreground 100 gives 136 * 200 >> 8 = 106 and 119 * 100 >> 8
  // = 46, so 152. The white form yields exactly 17 times the weight, here 136, where a background
  // image of 255 would yield 135.
  const Lanes behind =
      hasBackground ? gray4bppBgBlend(weights, background) : gray4bppWhiteBlend(weights);
  return (behind >> 8) + (gray4bppFgBlend(weights, foreground) >> 8);
}

template <bool hasBackground>
Lanes blendBlock(Lanes background, Lanes foreground, uint64_t maskWords) {
  const __m128i mask = _mm_cvtsi64_si128(static_cast<int64_t>(maskWords));
  // The left half of a mask word lies second in memory, but the word of pixels it rules lies first.
  const auto pairs = std::bit_cast<Lanes>(
      _mm_shuffle_epi32(_mm_unpacklo_epi8(mask, _mm_setzero_si128()), _MM_SHUFFLE(2, 3, 0, 1)));
  // One flag for each word of pixels, doubled because a mask word rules two of them. It is set
  // only if all eight weights are 15. Blending such a group would darken it: 255 * 200 >> 8 is
  // 199.
  const auto untouched =
      std::bit_cast<Lanes>(_mm_cmpeq_epi32(_mm_unpacklo_epi32(mask, mask), _mm_set1_epi32(-1)));
  // The higher byte of a lane is the pixel further left, whose weight is the high four bits of the
  // mask byte. Blended values stay below 256, so the two join without overlap.
  const Lanes left = blendPixels<hasBackground>(background >> 8, foreground >> 8, pairs >> 4);
  const Lanes right = blendPixels<hasBackground>(background & 0xFF, foreground & 0xFF, pairs & 0xF);
  return (background & untouched) | ((left << 8 | right) & ~untouched);
}

template <typename Background>
void blendLine(Background background, auto foreground, const uint8_t* mask, uint8_t* out,
               int32_t width) {
  constexpr auto kBlend = blendBlock<std::is_pointer_v<Background>>;
  constexpr uint64_t kAllBackground = ~uint64_t{0};
  const int32_t rest = width % kBlock;

  ptrdiff_t at = 0;
  for (; at < width - rest; at += kBlock, mask += sizeof(uint64_t)) {
    const auto words = load<uint64_t>(mask);
    auto pixels = fetch<Lanes>(background + at);
    if (words != kAllBackground) [[unlikely]] {
      pixels = kBlend(pixels, fetch<Lanes>(foreground + at), words);
    }
    store(out + at, pixels);
  }
  if (rest == 0) return;

  // Weights beyond the width count as 0, so a group that the width cuts is always blended.
  std::array<uint32_t, 2> words = {load<uint32_t>(mask), 0};
  // Up to 8 remaining pixels have just one mask word, and a second load could leave the line.
  if (rest > kGroup) words[1] = load<uint32_t>(mask + kWordBytes);
  words[(rest - 1) / kGroup] &= lastWordMask(rest, 4);
  // For 10 remaining pixels this is 12, so three words are read from each image and written. The
  // final call then zeroes the two bytes beyond the width.
  const size_t bytes = roundUp(rest, kWordBytes);
  const Lanes last = kBlend(fetch<Lanes>(background + at, bytes),
                            fetch<Lanes>(foreground + at, bytes), std::bit_cast<uint64_t>(words));
  std::memcpy(out + at, &last, bytes);
  clearBeyondWidth(out, width, 8);
}

}  // namespace

void ip_selectLine(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                   int32_t maskDepth, uint8_t* out, int32_t width) {
  // Every depth other than 1 goes to the 4-bit kernels, so the caller has to pass 1 or 4.
  const bool binary = maskDepth == 1;
  if (background && foreground) {
    (binary ? ip_grayBinarySelLine : ip_gray4bppSelLine)(background, foreground, mask, out, width);
  } else if (background) {
    (binary ? ip_grayBinarySelLineNoFG : ip_gray4bppSelLineNoFG)(background, mask, out, width);
  } else if (foreground) {
    (binary ? ip_grayBinarySelLineNoBG : ip_gray4bppSelLineNoBG)(foreground, mask, out, width);
  } else {
    (binary ? ip_grayBinarySelLineNoFGNoBG : ip_gray4bppSelLineNoFGNoBG)(mask, out, width);
  }
}

void ip_grayBinarySelLine(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                          uint8_t* out, int32_t width) {
  selectLine<8>(background, foreground, mask, out, width);
}
void ip_grayBinarySelLineNoFG(const uint8_t* background, const uint8_t* mask, uint8_t* out,
                              int32_t width) {
  selectLine<8>(background, kBlack, mask, out, width);
}
void ip_grayBinarySelLineNoBG(const uint8_t* foreground, const uint8_t* mask, uint8_t* out,
                              int32_t width) {
  selectLine<8>(kWhite, foreground, mask, out, width);
}
void ip_grayBinarySelLineNoFGNoBG(const uint8_t* mask, uint8_t* out, int32_t width) {
  selectLine<8>(kWhite, kBlack, mask, out, width);
}

void ip_gray4bppSelLine(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                        uint8_t* out, int32_t width) {
  blendLine(background, foreground, mask, out, width);
}
void ip_gray4bppSelLineNoFG(const uint8_t* background, const uint8_t* mask, uint8_t* out,
                            int32_t width) {
  blendLine(background, kBlack, mask, out, width);
}
void ip_gray4bppSelLineNoBG(const uint8_t* foreground, const uint8_t* mask, uint8_t* out,
                            int32_t width) {
  blendLine(kWhite, foreground, mask, out, width);
}
// Each pixel becomes 17 times its weight, such as 136 for 8. Weight 15 gives 255 whether its group
// is blended or copied, so here the grouping has no effect.
void ip_gray4bppSelLineNoFGNoBG(const uint8_t* mask, uint8_t* out, int32_t width) {
  blendLine(kWhite, kBlack, mask, out, width);
}

// The 4 bits in this name are the pixels', whereas in the gray4bpp kernels they are the mask's.
void ip_selectLine4bpp(const uint8_t* background, const uint8_t* foreground, const uint8_t* mask,
                       uint8_t* out, int32_t width) {
  selectLine<4>(background, foreground, mask, out, width);
}

// The image plays the background and black the foreground, so an all-clear mask word just copies
// the image.
void ip_blackenMaskLine2bpp(const uint8_t* image, const uint8_t* mask, uint8_t* out,
                            int32_t width) {
  selectLine<2>(image, kBlack, mask, out, width);
}
void ip_blackenMaskLine4bpp(const uint8_t* image, const uint8_t* mask, uint8_t* out,
                            int32_t width) {
  selectLine<4>(image, kBlack, mask, out, width);
}
void ip_blackenMaskLine8bpp(const uint8_t* image, const uint8_t* mask, uint8_t* out,
                            int32_t width) {
  selectLine<8>(image, kBlack, mask, out, width);
}

// Now the image is the foreground, kept by set bits. Clear bits take white, which is all ones at
// each of the three depths.
void ip_whitenOutsideMaskLine2bpp(const uint8_t* image, const uint8_t* mask, uint8_t* out,
                                  int32_t width) {
  selectLine<2>(kWhite, image, mask, out, width);
}
void ip_whitenOutsideMaskLine4bpp(const uint8_t* image, const uint8_t* mask, uint8_t* out,
                                  int32_t width) {
  selectLine<4>(kWhite, image, mask, out, width);
}
void ip_whitenOutsideMaskLine8bpp(const uint8_t* image, const uint8_t* mask, uint8_t* out,
                                  int32_t width) {
  selectLine<8>(kWhite, image, mask, out, width);
}

}  // namespace mrc
