// The guarded allocator, and reading when memory runs out or the file is cut short or damaged.
#include <random>

#include "imagelib/codecs/jpeg/jdxapi.h"
#include "iolayer/src/guard.h"
#include "tests/iolayer/fixture.h"
#include "tests/support/ld_encoder.h"
#include "tests/support/token_encoder.h"

namespace mrc::test {
namespace {

TEST(Guard, CountsRoundedBytesAndTheirPeak) {
  GuardCounter counter;
  const Allocator memory = guardedAllocator(&counter);
  auto* block = static_cast<uint8_t*>(memory.allocateZeroed(5));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0U);
  // Sizes are rounded up: 5 counts as 8, and 2 as 4. The peak below is 12 because the old and the
  // new block exist side by side while `reallocate` copies.
  EXPECT_EQ(GuardBlockSize(block, &counter), 8U);
  block[0] = 7;
  block = static_cast<uint8_t*>(memory.reallocate(block, 2));
  EXPECT_EQ(ByteString(block, block + 2), (ByteString{7, 0}));
  EXPECT_EQ(GuardBytesInUse(counter), 4U);

  EXPECT_EQ(memory.allocate(0), nullptr);
  EXPECT_EQ(memory.allocate(UINT32_MAX), nullptr);
  // With a 64-bit size_t the product is 2 to the 64th plus 2, which would wrap to a request for 2
  // bytes, so the overflow has to be noticed.
  EXPECT_EQ(GuardCalloc(SIZE_MAX / 2 + 2, 2, 0, &counter), nullptr);
  GuardFree(nullptr, 0, &counter);
  memory.release(block);
  EXPECT_EQ(counter.current, 0U);
  EXPECT_EQ(counter.peak, 12U);
}

TEST(Guard, ADamagedBlockIsReportedAndKept) {
  GuardCounter counter;
  auto* block = static_cast<uint8_t*>(GuardAlloc(4, 0, &counter));
  // A block that fails the check is not released, so the count stays at 4 and the same block can
  // serve the next case.
  const auto complaint = [&](uint8_t* address) {
    testing::internal::CaptureStderr();
    GuardFree(address, 0, &counter);
    EXPECT_EQ(counter.current, 4U);
    return testing::internal::GetCapturedStderr();
  };
  const std::pair<int, std::string> cases[] = {
      {-8, "Memory corruption, memory before buffer invalid\n"},
      {-1, "Memory key corrupted, memory before buffer invalid\n"},
      {4, "Memory key corrupted, memory after buffer invalid\n"},
  };
  for (const auto& [at, text] : cases) {
    // One flipped bit is enough, and the same XOR mends it before the next case.
    block[at] ^= 4;
    EXPECT_EQ(complaint(block), text);
    block[at] ^= 4;
  }
  EXPECT_EQ(complaint(block + 1), "Invalid memory free, buffer is not long aligned\n");
  // Silence changes the message alone: the block is still kept.
  counter.quiet = true;
  EXPECT_EQ(complaint(block + 1), "");
  GuardFree(block, 0, &counter);
}

TEST(Guard, TheStreamLockPairAsksOnlyForAWord) {
  const uint32_t word = 0;
  EXPECT_EQ(GuardLockStream(&word), IoResult::kOk);
  EXPECT_EQ(GuardUnlockStream(&word), IoResult::kOk);
  EXPECT_EQ(GuardLockStream(nullptr), IoResult::kInternalError);
  EXPECT_EQ(GuardUnlockStream(nullptr), IoResult::kInternalError);
}

class Hardship : public IoTest {
 protected:
  // A little of everything that the container has.
  static ByteString sample(Container container) {
    const bool tiffFx = container == Container::kTiffFx;
    const Picture text = blots(40, 24);
    const Image item = imageOf(shading(16, 8), tiffFx ? Coding::kJpeg : Coding::kWavelet);
    // In TIFF-FX the color image starts at 30 on a page 40 wide and takes 6 * 3 = 18 page pixels,
    // so it overhangs and the cropping is exercised too. QDCF would reject that, hence its 0.
    Document stored = documentOf({
        imageOf(text, tiffFx ? Coding::kT4TwoDimensional : Coding::kT6, 16),
        imageOf(ldHalftone(24, 8), tiffFx ? Coding::kT6 : Coding::kLd),
        imageOf(noise(6, 4, 8, 3)).inLayer(kBackground, 100, {tiffFx ? 30 : 0, 0}),
        item.inLayer(kItemLayer).withMask(imageOf(blots(16, 8))),
    });
    stored.pages[0].annotations.resize(3);
    if (!tiffFx) {
      const TokenStreams tokens = encodeTokens(tokenise({text}));
      stored.sharedData = tokens.dictionaries;
      stored.pages[0].images.push_back(codedImage(text, Coding::kToken, {{tokens.pages[0], {0}}}));
    }
    return fileOf(stored, container);
  }

  // Gives the pixels of every image, and of the mask layer as a whole.
  IoResult readAll(const ByteString& file, std::vector<Picture>* pictures) {
    MRC_TRY(open(file));
    for (uint32_t layer = 1; layer <= page.layerCounts.size(); ++layer) {
      for (uint32_t index = 0; index < page.layerCounts[layer - 1]; ++index) {
        MRC_TRY(find(layer, index));
        // A damaged header can claim a huge picture, and this keeps such rounds short. The product
        // is taken in 64 bits because that of two 32-bit sizes can overflow.
        if (image.storedWidth * int64_t{image.size.height} > 10000) return kAborted;
        MRC_TRY(decode(0, 5));
        pictures->push_back(pixels);
      }
    }
    MRC_TRY(decodeLayer(kMaskLayer));
    pictures->push_back(pixels);
    IoAnnotation annotation;
    return IO_GetAnnotationInfo(page.page, 2, &annotation);
  }
};

TEST_F(Hardship, EachRefusedAllocationIsReportedAndLeaksNothing) {
  CountingAllocator scarce;
  for (const Container container : kContainers) {
    const ByteString file = sample(container);
    // Each round lets one more allocation succeed before one is refused, until a round runs
    // through without a refusal. The refusal thus moves step by step through the whole sequence of
    // allocations.
    for (int successes = 0;; ++successes) {
      ASSERT_EQ(IO_SetMallocFuncs(instance, scarce.allocator()), kOk);
      scarce.failAfter(successes);
      std::vector<Picture> pictures;
      const IoResult result = readAll(file, &pictures);
      const bool unhindered = scarce.cancelFailure();
      const bool exhausted =
          result == kOutOfMemory || result == tiff::fromLibrary(kJdxNoErrorBlock);
      EXPECT_TRUE(unhindered ? result == kOk : exhausted) << successes;

      // The instance ends before the blocks are counted, as it may still hold some. The check
      // stands before the `break`, so the undisturbed round is tested for leaks too.
      endInstance();
      ASSERT_EQ(IO_InitInstance(&instance), kOk);
      ASSERT_EQ(scarce.liveBlocks(), 0U) << successes;
      if (unhindered) break;
    }
  }
}

TEST_F(Hardship, ACutFileFailsOrReadsTheSame) {
  for (const Container container : kContainers) {
    const ByteString file = sample(container);
    std::vector<Picture> whole;
    ASSERT_EQ(readAll(file, &whole), kOk);
    for (size_t size = 0; size < file.size(); size += 3) {
      std::vector<Picture> cut;
      // A cut may hit bytes that no read needs, so success is allowed, but only with the same
      // pictures.
      EXPECT_TRUE(readAll({file.begin(), file.begin() + size}, &cut) != kOk || cut == whole)
          << size;
    }
  }
}

// What this asserts is up to the sanitizers and the fixture.
TEST_F(Hardship, DamagedBytesDoNoHarm) {
  std::mt19937 random(1);
  for (const Container container : kContainers) {
    const ByteString sound = sample(container);
    for (int round = 0; round < 400; ++round) {
      ByteString file = sound;
      // The fixed seed repeats the same damage in each run. A shift of more than 24 leaves fewer
      // than 8 bits, so small values turn up more often than in evenly spread bytes.
      for (int i = 0; i < 3; ++i) file[random() % file.size()] = random() >> random() % 32;
      std::vector<Picture> pictures;
      static_cast<void>(readAll(file, &pictures));
    }
  }
}

}  // namespace
}  // namespace mrc::test
