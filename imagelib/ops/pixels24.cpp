// Interleaving three channel lines into 24-bit pixels, and splitting such pixels again.
#include <tmmintrin.h>

#include "base/cpu.h"
#include "imagelib/core/ops_services.h"

namespace mrc {
namespace {

constexpr int kStep = sizeof(__m128i);  // Pixels: one vector per channel, three interleaved.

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

// Converts whole steps and answers how many pixels they cover.
template <bool interleave, typename Byte>
[[gnu::target("ssse3")]] ptrdiff_t convertSteps(Byte* pixels, ChannelRows channels, int32_t width) {
  static constexpr Shuffles kShuffles = makeShuffles(interleave);
  ptrdiff_t x = 0;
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
        store(packed + i * kStep, out);
      } else {
        store(channels[i] + x, out);
      }
    }
  }
  return x;
}

}  // namespace

void ip_planesToPixels24(uint8_t* pixels, const ChannelRows& channels, int32_t width) {
  for (ptrdiff_t x = hasSsse3() ? convertSteps<true>(pixels, channels, width) : 0; x < width; ++x) {
    for (int c = 0; c < kColorChannels; ++c) pixels[pixelByte(x, c)] = channels[c][rasterByte(x)];
  }
}

void ip_pixels24ToPlanes(const uint8_t* pixels, const ChannelRows& channels, int32_t width) {
  for (ptrdiff_t x = hasSsse3() ? convertSteps<false>(pixels, channels, width) : 0; x < width;
       ++x) {
    for (int c = 0; c < kColorChannels; ++c) channels[c][rasterByte(x)] = pixels[pixelByte(x, c)];
  }
}

}  // namespace mrc
