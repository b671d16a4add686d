// Interleaving three channel lines into 24-bit pixels, and splitting such pixels again.
#include <immintrin.h>

#include "base/cpu.h"
#include "imagelib/core/ops_services.h"

namespace mrc {
namespace {

constexpr int kStep = sizeof(__m128i);  // Pixels: one vector per channel, three interleaved.
constexpr int kCacheLine = 64;

// A store waits for its cache line, which a row of pixels that is out of the cache has to fetch.
// Fetching the next row's lines while this row is made hides that wait.
void fetchForWriting(const uint8_t* pixels) {
  constexpr int kWrite = 1;
  constexpr int kKeep = 3;
  __builtin_prefetch(pixels, kWrite, kKeep);
}

constexpr ptrdiff_t pixelByte(ptrdiff_t x, int channel) {
  return kColorChannels * x + (kColorChannels - 1 - channel);
}

// shuffles[to][from] picks what output vector `to` takes from input vector `from`.
using Shuffle = std::array<int8_t, kStep>;
using Shuffles = std::array<std::array<Shuffle, kColorChannels>, kColorChannels>;

constexpr Shuffles makeShuffles(bool interleave) {
  constexpr int8_t kNothing = -1;
  Shuffles shuffles;
  for (auto& output : shuffles) {
    for (Shuffle& shuffle : output) shuffle.fill(kNothing);
  }
  for (int channel = 0; channel < kColorChannels; ++channel) {
    for (int x = 0; x < kStep; ++x) {
      const ptrdiff_t planar = channel * kStep + rasterByte(x);
      const ptrdiff_t to = interleave ? pixelByte(x, channel) : planar;
      const ptrdiff_t from = interleave ? planar : pixelByte(x, channel);
      shuffles[to / kStep][from / kStep][to % kStep] = static_cast<int8_t>(from % kStep);
    }
  }
  return shuffles;
}

// Converts whole steps from `x` on and answers how many pixels they cover. Interleaving, it fetches
// the pixels' memory `ahead` bytes further on.
template <bool interleave, typename Byte>
[[gnu::target("ssse3")]] ptrdiff_t convertSteps(Byte* pixels, ChannelRows channels, int32_t width,
                                                ptrdiff_t x, ptrdiff_t ahead) {
  static constexpr Shuffles kShuffles = makeShuffles(interleave);
  for (; x + kStep <= width; x += kStep) {
    Byte* packed = pixels + kColorChannels * x;
    __m128i in[kColorChannels];
#pragma GCC unroll 3
    for (int i = 0; i < kColorChannels; ++i) {
      in[i] = load<__m128i>(interleave ? channels[i] + x : packed + i * kStep);
    }
#pragma GCC unroll 3
    for (int i = 0; i < kColorChannels; ++i) {
      const __m128i out = _mm_shuffle_epi8(in[0], load<__m128i>(&kShuffles[i][0])) |
                          _mm_shuffle_epi8(in[1], load<__m128i>(&kShuffles[i][1])) |
                          _mm_shuffle_epi8(in[2], load<__m128i>(&kShuffles[i][2]));
      if constexpr (interleave) {
        if (i == 0) fetchForWriting(packed + ahead);
        store(packed + i * kStep, out);
      } else {
        store(channels[i] + x, out);
      }
    }
  }
  return x;
}

// Two steps at once, one in each half of a wide vector, by the same shuffles. A channel's wide
// vector holds both steps' pixels already; the pixels' vectors are regrouped so that each half
// comes from one step: (A0 A1) (A2 B0) (B1 B2) in memory against (A0 B0) (A1 B1) (A2 B2).
constexpr int kWideStep = 2 * kStep;

template <int first, int second>
[[gnu::target("avx2")]] __m256i halves(__m256i a, __m256i b) {
  // Halves 0 and 1 are a's, 2 and 3 b's.
  return _mm256_permute2x128_si256(a, b, first | second << 4);
}

[[gnu::target("avx2")]] __m256i loadWide(const uint8_t* from) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

[[gnu::target("avx2")]] void storeWide(uint8_t* to, __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value);
}

template <bool interleave, typename Byte>
[[gnu::target("avx2")]] ptrdiff_t convertWideSteps(Byte* pixels, ChannelRows channels,
                                                   int32_t width, ptrdiff_t ahead) {
  static constexpr Shuffles kShuffles = makeShuffles(interleave);
  __m256i shuffles[kColorChannels][kColorChannels];
  for (int to = 0; to < kColorChannels; ++to) {
    for (int from = 0; from < kColorChannels; ++from) {
      shuffles[to][from] = _mm256_broadcastsi128_si256(load<__m128i>(&kShuffles[to][from]));
    }
  }
  ptrdiff_t x = 0;
  for (; x + kWideStep <= width; x += kWideStep) {
    Byte* packed = pixels + kColorChannels * x;
    __m256i in[kColorChannels];
    if constexpr (interleave) {
#pragma GCC unroll 3
      for (int i = 0; i < kColorChannels; ++i) in[i] = loadWide(channels[i] + x);
    } else {
      const __m256i parts[] = {loadWide(packed), loadWide(packed + kWideStep),
                               loadWide(packed + 2 * kWideStep)};
      in[0] = halves<0, 3>(parts[0], parts[1]);
      in[1] = halves<1, 2>(parts[0], parts[2]);
      in[2] = halves<0, 3>(parts[1], parts[2]);
    }
    __m256i out[kColorChannels];
#pragma GCC unroll 3
    for (int i = 0; i < kColorChannels; ++i) {
      out[i] = _mm256_shuffle_epi8(in[0], shuffles[i][0]) |
               _mm256_shuffle_epi8(in[1], shuffles[i][1]) |
               _mm256_shuffle_epi8(in[2], shuffles[i][2]);
    }
    if constexpr (interleave) {
      // A step's 96 bytes start in one line or two, and its last line is where the next step
      // starts, so fetching each 64 bytes of it reaches every line.
      for (int offset = 0; offset < kColorChannels * kWideStep; offset += kCacheLine) {
        fetchForWriting(packed + ahead + offset);
      }
      storeWide(packed, halves<0, 2>(out[0], out[1]));
      storeWide(packed + kWideStep, halves<0, 3>(out[2], out[0]));
      storeWide(packed + 2 * kWideStep, halves<1, 3>(out[1], out[2]));
    } else {
#pragma GCC unroll 3
      for (int i = 0; i < kColorChannels; ++i) storeWide(channels[i] + x, out[i]);
    }
  }
  return x;
}

template <bool interleave, typename Byte>
ptrdiff_t convertVectors(Byte* pixels, ChannelRows channels, int32_t width, ptrdiff_t ahead = 0) {
  const ptrdiff_t x = hasAvx2() ? convertWideSteps<interleave>(pixels, channels, width, ahead) : 0;
  return hasSsse3() ? convertSteps<interleave>(pixels, channels, width, x, ahead) : x;
}

}  // namespace

void ip_planesToPixels24(uint8_t* pixels, const ChannelRows& channels, int32_t width) {
  ip_planesToPixels24Ahead(pixels, channels, width, 0);
}

void ip_planesToPixels24Ahead(uint8_t* pixels, const ChannelRows& channels, int32_t width,
                              ptrdiff_t ahead) {
  for (ptrdiff_t x = convertVectors<true>(pixels, channels, width, ahead); x < width; ++x) {
    for (int c = 0; c < kColorChannels; ++c) pixels[pixelByte(x, c)] = channels[c][rasterByte(x)];
  }
}

void ip_pixels24ToPlanes(const uint8_t* pixels, const ChannelRows& channels, int32_t width) {
  for (ptrdiff_t x = convertVectors<false>(pixels, channels, width); x < width; ++x) {
    for (int c = 0; c < kColorChannels; ++c) channels[c][rasterByte(x)] = pixels[pixelByte(x, c)];
  }
}

}  // namespace mrc
