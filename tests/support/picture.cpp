// Making, comparing and printing pictures.
#include "tests/support/picture.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>

namespace mrc::test {

// Builds pictures from formulas or seeded random numbers, and crops, inverts, packs, compares and
// prints them. Cropping, inversion, noise and shading all go through Picture::of, which calls a
// sample function row by row, so each is one small lambda. Samples stay one byte each until
// packed() squeezes them to their real depth. Coordinates passed to at() are not checked, so a
// crop has to lie inside its picture.
Picture::Picture(int columns, int rows, int bits, int samplesPerPixel, uint8_t fill)
    : width(columns),
      height(rows),
      depth(bits),
      channels(samplesPerPixel),
      samples(static_cast<size_t>(columns) * rows * samplesPerPixel, fill) {}

Picture Picture::cropped(int x, int y, int columns, int rows) const {
  return of(columns, rows, depth, channels,
            [&](int dx, int dy, int c) { return at(x + dx, y + dy, c); });
}

Picture Picture::inverted() const {
  return of(width, height, depth, channels,
            [&](int x, int y, int c) { return maxValue() - at(x, y, c); });
}

ByteString Picture::packed() const {
  const size_t rowSamples = static_cast<size_t>(width) * channels;
  const size_t rowBytes = (rowSamples * depth + 7) / 8;
  ByteString bytes(rowBytes * height);
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < rowSamples; ++i) {
      const size_t bit = i * depth;
      // A sample must not straddle two bytes, so the depth has to divide 8. At depth 2, sample 5
      // starts at bit 10 and goes into byte 1, shifted left by 8 - 2 - 2 = 4.
      bytes[y * rowBytes + bit / 8] |= samples[y * rowSamples + i] << (8 - depth - bit % 8);
    }
  }
  return bytes;
}

std::ostream& operator<<(std::ostream& out, const Picture& picture) {
  constexpr int kShownRows = 12;
  constexpr int kShownSamples = 40;
  out << picture.width << " x " << picture.height << " x " << picture.channels << ", depth "
      << picture.depth;
  for (int y = 0; y < std::min(picture.height, kShownRows); ++y) {
    out << '\n';
    for (int i = 0; i < std::min(picture.width * picture.channels, kShownSamples); ++i) {
      out << ' ' << int{picture.at(i / picture.channels, y, i % picture.channels)};
    }
  }
  return out;
}

Picture noise(int width, int height, int depth, int channels, uint32_t seed) {
  std::mt19937 random(seed);
  // The top `depth` bits of a 32-bit draw give values from 0 to maxValue().
  return Picture::of(width, height, depth, channels,
                     [&](int, int, int) { return random() >> (32 - depth); });
}

Picture blots(int width, int height, uint32_t seed) {
  constexpr int kPixelsPerBlot = 150;
  constexpr int kLargestRadius = 7;
  Picture picture(width, height, 1);
  std::mt19937 random(seed);
  const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
  for (int left = (width * height + kPixelsPerBlot - 1) / kPixelsPerBlot; left > 0; --left) {
    const int cx = below(width), cy = below(height);
    const int rx = below(kLargestRadius + 1), ry = below(kLargestRadius + 1);
    for (int dy = -ry; dy <= ry; ++dy) {
      for (int dx = -rx; dx <= rx; ++dx) {
        // The ellipse equation multiplied out, so that a radius of 0 needs no division and gives a
        // straight stroke.
        const bool inside = dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
        // Flipping, not setting, turns overlaps white again.
        if (inside && picture.contains(cx + dx, cy + dy)) picture.at(cx + dx, cy + dy) ^= 1;
      }
    }
  }
  return picture;
}

Picture shading(int width, int height, int channels) {
  return Picture::of(width, height, 8, channels, [](int x, int y, int c) {
    // Stays within 110 of 128, from 18 to 238, so the conversion to a byte cannot wrap.
    return 128 + 60 * std::sin(x / 19.0 + c) + 50 * std::cos(y / 13.0 - 2 * c);
  });
}

int maxDifference(const Picture& a, const Picture& b) {
  // More than two bytes can differ by, so a wrong shape exceeds any tolerance up to 255.
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    largest = std::max(largest, std::abs(a.samples[i] - b.samples[i]));
  }
  return largest;
}

}  // namespace mrc::test
