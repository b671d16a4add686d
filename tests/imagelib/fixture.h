// The fixture of the image library's tests: a state that keeps account, and rasters as pictures.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "imagelib/core/pixr.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/picture.h"

namespace mrc {

inline void PrintTo(IpwResult result, std::ostream* out) { *out << static_cast<int>(result); }

}  // namespace mrc

namespace mrc::test {

inline constexpr Resolution k300Dpi = Resolution::fromDpi(300, 300);

inline Picture pictureOf(const PlaneView& plane) {
  return Picture::of(plane.width, plane.height, plane.depth, 1,
                     [&](int x, int y, int) { return plane.pixel(x, y); });
}

inline Picture pictureOf(const PIXR& pixr) {
  const PixrShape shape = shapeOf(pixr);
  std::vector<PlaneView> planes;
  for (int c = 0; c < shape.channels; ++c) planes.push_back(viewOf(pixr, c));
  return Picture::of(shape.width, shape.height, shape.depth, shape.channels,
                     [&](int x, int y, int c) { return planes[c].pixel(x, y); });
}

// Whether everything around the image is zero: the frame, and the padding of each line.
inline bool surroundIsClear(const PIXR& pixr) {
  for (int c = 0; c < pixr.channelCount; ++c) {
    const PlaneView plane = viewOf(pixr, c);
    const int right = static_cast<int>(plane.stride * 8 / plane.depth) - plane.frame;
    for (int y = -plane.frame; y < plane.height + plane.frame; ++y) {
      for (int x = -plane.frame; x < right; ++x) {
        if (!boxOf(plane.size()).contains({x, y, 1, 1}) && plane.pixel(x, y)) return false;
      }
    }
  }
  return true;
}

// Fails any test that leaves a block behind. Lines are padded to 4 bytes, as in the reader.
class ImagelibTest : public ::testing::Test {
 protected:
  ImagelibTest() {
    const auto record = [](void* user, const char* text) {
      static_cast<ImagelibTest*>(user)->reports.emplace_back(text);
    };
    EXPECT_EQ(
        w_createIPWState(memory.allocator(), memory.allocator(), {record, this}, {}, owner_.slot()),
        IpwResult::kOk);
    state = owner_.get();
    state->useMmx = false;
  }

  ~ImagelibTest() override {
    owner_.reset();
    EXPECT_EQ(memory.liveBlocks(), 0u) << "blocks leaked";
  }

  OwnedPixr blank(const PixrShape& shape) {
    OwnedPixr pixr(state);
    EXPECT_EQ(w_createPixrChannels(state, shape, pixr.slot()), IpwResult::kOk);
    return pixr;
  }

  OwnedPixr rasterOf(const Picture& picture, Resolution resolution = k300Dpi,
                     int32_t frame = kFrame) {
    OwnedPixr pixr =
        blank({picture.width, picture.height, picture.depth, resolution, frame, picture.channels,
               picture.channels == 1 ? ColorModel::kOneChannel : ColorModel::kRgb});
    for (int c = 0; c < picture.channels; ++c) {
      const PlaneView plane = viewOf(*pixr, c);
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) plane.setPixel(x, y, picture.at(x, y, c));
      }
    }
    return pixr;
  }

  // Runs `operation`, which gives an IpwResult and keeps nothing, once for each of its allocations
  // with that one refused.
  template <typename Operation>
  void expectCleanOutOfMemory(Operation operation) {
    for (int successes = 0;; ++successes) {
      const size_t before = memory.liveBlocks();
      memory.failAfter(successes);
      const IpwResult result = operation();
      const bool unhindered = memory.cancelFailure();
      ASSERT_EQ(result, unhindered ? IpwResult::kOk : IpwResult::kOutOfMemory) << successes;
      ASSERT_EQ(memory.liveBlocks(), before) << "after refusing allocation " << successes;
      if (unhindered) return;
    }
  }

  CountingAllocator memory;
  std::vector<std::string> reports;
  IPWState* state = nullptr;

 private:
  OwnedState owner_;
};

}  // namespace mrc::test
