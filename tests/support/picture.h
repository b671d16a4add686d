// Picture, a plain array of samples that tests state their expectations in.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace mrc::test {

using ByteString = std::vector<uint8_t>;

// One byte per sample, whatever the depth. In a bitonal picture 1 is black; colour is R, G, B.
struct Picture {
  Picture() = default;
  Picture(int columns, int rows, int bits, int samplesPerPixel = 1, uint8_t fill = 0);

  // A picture whose samples are sample(x, y, channel).
  template <typename Function>
  static Picture of(int columns, int rows, int bits, int samplesPerPixel, Function sample) {
    Picture picture(columns, rows, bits, samplesPerPixel);
    uint8_t* out = picture.samples.data();
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        for (int c = 0; c < samplesPerPixel; ++c) *out++ = static_cast<uint8_t>(sample(x, y, c));
      }
    }
    return picture;
  }

  uint8_t& at(int x, int y, int channel = 0) { return samples[index(x, y, channel)]; }
  uint8_t at(int x, int y, int channel = 0) const { return samples[index(x, y, channel)]; }
  bool contains(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
  int maxValue() const { return (1 << depth) - 1; }

  Picture cropped(int x, int y, int columns, int rows) const;
  Picture inverted() const;
  // Rows as files hold them: samples in order, most significant bits first, padded to whole bytes.
  ByteString packed() const;

  friend bool operator==(const Picture&, const Picture&) = default;

  int width = 0;
  int height = 0;
  int depth = 1;
  int channels = 1;
  ByteString samples;

 private:
  size_t index(int x, int y, int channel) const {
    return (static_cast<size_t>(y) * width + x) * channels + channel;
  }
};

// Prints the size and the top left corner.
std::ostream& operator<<(std::ostream& out, const Picture& picture);

// Every sample random; the same for the same seed.
Picture noise(int width, int height, int depth, int channels = 1, uint32_t seed = 1);
// Bitonal blots and strokes, with the runs and vertical coherence of a scanned page.
Picture blots(int width, int height, uint32_t seed = 1);
// Smooth 8-bit shading, which lossy codes keep well.
Picture shading(int width, int height, int channels = 1);

// The largest difference between corresponding samples; 256 for pictures of different shapes.
int maxDifference(const Picture& a, const Picture& b);

}  // namespace mrc::test
