// The fixture of the image object's tests: an instance that keeps account, and images as pictures.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "Mrc/src/qd/image.h"
#include "Mrc/src/qd/instance.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {

using enum QK_RESULT;
using enum PixelType;

// Tests pick from this list by index, 0 to 5, so a new type has to be added to their ranges as
// well.
inline constexpr std::array kPixelTypes = {kBitonal, kGray4, kGray8, kPalette4, kPalette8, kRgb};

inline Picture pictureOf(const mrc::Image& image) { return pictureOf(*image.raster()); }

inline Picture noiseOf(PixelType type, Size size, uint32_t seed = 1) {
  return type == kRgb ? noise(size.width, size.height, 8, 3, seed)
                      : noise(size.width, size.height, BitsPerPixelOfType(type), 1, seed);
}

// Fails any test that leaves a block behind.
class ImageTest : public ::testing::Test {
 protected:
  ImageTest() {
    // Static and constexpr, so that the lambdas below can use it without a capture. With a capture
    // they would not convert to function pointers.
    static constexpr auto of = [](void* context) { return static_cast<Allocator*>(context); };
    const MemoryFuncs funcs = {
        .context = &allocator_,
        .alloc = [](void* c, size_t size) { return of(c)->allocate(size); },
        .calloc = [](void* c, size_t n, size_t size) { return of(c)->allocateZeroed(n * size); },
        .realloc = [](void* c, void* block, size_t size) { return of(c)->reallocate(block, size); },
        .free = [](void* c, void* block) { of(c)->release(block); }};
    instance.emplace(&funcs);
    EXPECT_EQ(instance->GetStatus(), kOk);
  }

  ~ImageTest() override {
    // The instance has to go before the count, since it holds blocks itself. Images that are local
    // to a test are already gone by then, and they need the instance while they are released.
    instance.reset();
    EXPECT_EQ(memory.liveBlocks(), 0u) << "blocks leaked";
  }

  OwnedImage blank(PixelType type, Size size, uint32_t dpi = 300) {
    OwnedImage image;
    EXPECT_EQ(mrc::Image::Create(*instance, type, size, Resolution::fromDpi(dpi, dpi), &image),
              kOk);
    return image;
  }

  OwnedImage imageWith(PixelType type, const Picture& picture, uint32_t dpi = 300) {
    OwnedImage image = blank(type, {picture.width, picture.height}, dpi);
    for (int c = 0; c < picture.channels; ++c) {
      const PlaneView plane = image->plane(c);
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) plane.setPixel(x, y, picture.at(x, y, c));
      }
    }
    return image;
  }

  OwnedImage noisy(PixelType type, Size size, uint32_t dpi = 300) {
    // A new seed on each call, so that two images of one test differ.
    return imageWith(type, noiseOf(type, size, ++seed_), dpi);
  }

  // Runs `operation`, which gives a QK_RESULT and keeps nothing, once for each of its allocations
  // with that one refused.
  template <typename Operation>
  void expectCleanOutOfMemory(Operation operation) {
    for (int successes = 0;; ++successes) {
      // An operation with 3 allocations runs 4 times: with 0, 1 and 2 successes it must report
      // lack of memory, and with 3 the refusal is never reached, which ends the loop.
      memory.failAfter(successes);
      const QK_RESULT result = operation();
      const bool unhindered = memory.cancelFailure();
      ASSERT_EQ(result, unhindered ? kOk : kOutOfMemory) << successes;
      if (unhindered) return;
    }
  }

  // Must be declared before the members that use it. The allocator below is destroyed before the
  // instance member, which is why the destructor's body resets the instance.
  CountingAllocator memory;
  std::optional<Instance> instance;

 private:
  Allocator allocator_ = memory.allocator();
  uint32_t seed_ = 0;
};

}  // namespace mrc::test
