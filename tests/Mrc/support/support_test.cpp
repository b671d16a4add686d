// Result codes, handles, error frames, row transfer and the raster pool.
#include <cstring>
#include <memory>

#include "Mrc/src/qd/instance.h"
#include "Mrc/src/support/api_object.h"
#include "Mrc/src/support/raster_pool.h"
#include "Mrc/src/support/row_transfer.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum QK_RESULT;

TEST(Results, ClassesEndWhereTheirRangesDo) {
  for (const int code : {-10000, -9999, -667, -666, -1, 0, 499, 500, 9999, 10000}) {
    EXPECT_EQ(IsSuccessCode(QK_RESULT{code}), code >= 0 && code != 10000) << code;
    EXPECT_EQ(isErrorCode(QK_RESULT{code}), code == -9999 || code == -667) << code;
  }
}

TEST(Results, LowerCodesTranslateByNumber) {
  using Pairs = std::initializer_list<std::pair<int, int>>;
  for (const auto& [from, to] : Pairs{{0, 0},
                                      {1, -1000},
                                      {2, -1012},
                                      {6, -1011},
                                      {14, -1014},
                                      {17, -4019},
                                      {18, -4017},
                                      {19, -4018},
                                      {20, -4019},
                                      {5000, 2}}) {
    EXPECT_EQ(IpwToResult(IpwResult{from}), QK_RESULT{to}) << from;
  }
  for (const auto& [from, to] : Pairs{{0, 0}, {1, -1000}, {2, -1012}, {6, -2004}, {23, -2000}}) {
    EXPECT_EQ(MapContainerResult(IoResult{from}), QK_RESULT{to}) << from;
  }
  for (const auto& [from, to] :
       Pairs{{-1000, -1000}, {-1001, -1001}, {-1011, -1011}, {-1003, -1012}, {500, -1012}}) {
    EXPECT_EQ(MapQdResult(QK_RESULT{from}), QK_RESULT{to}) << from;
  }
}

TEST(Handles, FindLivingObjectsAndAreNotReused) {
  struct Thing : HandleObject {};
  std::vector<std::unique_ptr<Thing>> things(5000);
  for (auto& thing : things) thing = std::make_unique<Thing>();
  const Handle first = things[0]->handle();
  for (size_t i = 0; i < things.size(); i += 3) things[i].reset();

  for (size_t i = 0; i < things.size(); ++i) {
    ASSERT_EQ(FindHandleObject(first + i), things[i].get()) << i;
  }
  EXPECT_EQ(Thing().handle(), first + things.size());
  EXPECT_EQ(findHandle<Instance>(first + 1), nullptr);
  EXPECT_EQ(FindHandleObject(kNoHandle), nullptr);
}

TEST(ErrorFrames, KeepTheFirstFailureOfTheirOwnCall) {
  Instance context(nullptr);
  ScopedFrame outer(&context);
  {
    const ScopedFrame inner(&context);
    EXPECT_EQ(context.SetStatus(kBadParam, 2), kBadParam);
    EXPECT_EQ(context.SetStatus(kOutOfMemory), kBadParam);
    EXPECT_EQ(context.frame()->argument, 2u);
  }
  OwnedApiObject1 converter(context);
  EXPECT_FALSE(converter.HasFailed());
  EXPECT_FALSE(converter.NotImplemented(1, 2, 3, 4));
  EXPECT_TRUE(converter.HasFailed());
  EXPECT_EQ(outer.Detach(), kNotImplemented);
  EXPECT_EQ(context.GetStatus(), kOk);
}

class RowTransferTest : public ImagelibTest {
 protected:
  // Puts rows into a blank raster, from its second row on.
  Picture put(const ByteString& bytes, size_t stride, const Picture& shape, uint32_t flags) {
    const OwnedPixr raster = rasterOf(shape);
    const SourceRows rows = {bytes.data(), stride, static_cast<int32_t>(bytes.size() / stride)};
    EXPECT_EQ(ApiContext::PutImageRows(rows, 1, raster.get(), flags), kOk);
    EXPECT_TRUE(surroundIsClear(*raster));
    return pictureOf(*raster);
  }
};

TEST_F(RowTransferTest, FlagsChooseOrderPolarityAndDirection) {
  const ByteString bytes = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
  const Picture gray(3, 3, 8);
  const Picture color(1, 3, 8, 3);
  const struct {
    Picture shape;
    uint32_t flags;
    ByteString expected;
  } cases[] = {
      {gray, kPutByteStream, {0, 0, 0, 1, 2, 3, 11, 12, 13}},
      {gray, 0, {0, 0, 0, 4, 3, 2, 14, 13, 12}},
      {gray, kPutInverted, {0, 0, 0, 251, 252, 253, 241, 242, 243}},
      {gray, kPutByteStream | kPutInverted, {0, 0, 0, 254, 253, 252, 244, 243, 242}},
      {gray, kPutByteStream | kPutBottomUp, {11, 12, 13, 1, 2, 3, 0, 0, 0}},
      {color, kPutByteStream | kPutInverted, {0, 0, 0, 1, 2, 3, 11, 12, 13}},
      {color, kPutByteStream | kPutBgr, {0, 0, 0, 3, 2, 1, 13, 12, 11}},
  };
  for (const auto& [shape, flags, expected] : cases) {
    EXPECT_EQ(put(bytes, 8, shape, flags).samples, expected) << flags;
  }
}

TEST_F(RowTransferTest, RowsThatDoNotFitAreRefused) {
  const OwnedPixr raster = rasterOf(Picture(2, 3, 8, 3));
  const ByteString bytes(32);
  EXPECT_EQ(ApiContext::PutImageRows({bytes.data(), 8, 3}, 1, raster.get(), 0), kBadParam);
  EXPECT_EQ(ApiContext::PutImageRows({bytes.data(), 5, 1}, 0, raster.get(), 0), kBadParam);
  EXPECT_EQ(ApiContext::PutImageRows({bytes.data(), 8, 0}, 0, raster.get(), 0), kBadParam);
}

TEST(RowTransfer, AShortTailIsReversedAsAGroup) {
  ByteString bytes = {1, 2, 3, 4, 5, 6, 7};
  SwapBytesInWords(bytes);
  EXPECT_EQ(bytes, (ByteString{4, 3, 2, 1, 7, 6, 5}));
}

// The C runtime's heap, counting the blocks that it has out and has handed out.
class CountedHeap {
 public:
  const Allocator& allocator() const { return allocator_; }
  int64_t liveBlocks() const { return blocks_; }
  int64_t blocksTaken() const { return taken_; }

 private:
  static CountedHeap& of(void* user) { return *static_cast<CountedHeap*>(user); }
  static void* counted(void* block, void* user) {
    if (block) {
      ++of(user).blocks_;
      ++of(user).taken_;
    }
    return block;
  }

  Allocator allocator_ = {
      [](size_t size, uint32_t, void* user) { return counted(std::malloc(size), user); },
      [](size_t count, size_t size, uint32_t, void* user) {
        return counted(std::calloc(count, size), user);
      },
      [](void* block, size_t size, uint32_t, void*) { return std::realloc(block, size); },
      [](void* block, uint32_t, void* user) {
        --of(user).blocks_;
        std::free(block);
      },
      this};
  int64_t blocks_ = 0;
  int64_t taken_ = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

class RasterPoolTest : public ::testing::Test {
 protected:
  static constexpr size_t kLarge = RasterPool::kLargeBlock;
  // Large enough that the C runtime maps it afresh, so that it comes with no pages yet.
  static constexpr size_t kClaim = 256 << 20;

  // Written all through, as a decoded raster is.
  static void* written(RasterPool& from, size_t size, uint8_t value = 0xA5) {
    void* block = from.allocate(size, false);
    if (block) std::memset(block, value, size);
    return block;
  }
  void* written(size_t size, uint8_t value = 0xA5) { return written(pool, size, value); }

  CountedHeap heap;
  RasterPool pool{heap.allocator()};
};

TEST_F(RasterPoolTest, AWrittenBlockServesTheNextRasterOfAboutItsSize) {
  void* first = written(4 * kLarge);
  pool.release(first);
  auto* again = static_cast<uint8_t*>(pool.allocate(4 * kLarge - kLarge / 4, true));
  EXPECT_EQ(again, first);
  EXPECT_TRUE(std::all_of(again, again + 4 * kLarge - kLarge / 4, [](uint8_t b) { return !b; }));
  pool.release(again);

  // Half the size would waste too much of it.
  pool.release(written(2 * kLarge));
  EXPECT_EQ(pool.keptBytes(), 2 * kLarge);
}

TEST_F(RasterPoolTest, KeepsNoMoreThanWasInUseAtOnce) {
  pool.release(written(kLarge));
  void* larger = written(3 * kLarge);
  EXPECT_EQ(pool.keptBytes(), 0u);
  EXPECT_EQ(heap.liveBlocks(), 1);

  pool.release(larger);
  void* two[] = {written(kLarge), written(kLarge)};
  EXPECT_EQ(pool.keptBytes() + pool.bytesInUse(), 2 * kLarge);
  for (void* block : two) pool.release(block);
  EXPECT_EQ(heap.liveBlocks(), 2);
}

TEST_F(RasterPoolTest, CountsSmallBlocksInUseAgainstWhatIsKept) {
  pool.release(written(2 * kLarge));
  void* small[] = {written(kLarge / 2), written(kLarge / 2), written(kLarge / 2)};
  EXPECT_EQ(pool.keptBytes(), 0u);
  EXPECT_EQ(pool.bytesInUse(), 3 * kLarge / 2);
  for (void* block : small) pool.release(block);
  EXPECT_EQ(pool.bytesInUse(), 0u);
}

TEST_F(RasterPoolTest, LeavesSmallAndUnwrittenBlocksToTheHeap) {
  pool.release(written(kLarge - 1));
  EXPECT_EQ(heap.liveBlocks(), 0);
  void* claimed = pool.allocate(kClaim, true);
  ASSERT_NE(claimed, nullptr);
  pool.release(claimed);
  EXPECT_EQ(heap.liveBlocks(), 0);
}

TEST_F(RasterPoolTest, KeepsNoMoreThanWasWrittenAtOnce) {
  // A file can claim a huge plane and leave it blank while its other planes are read.
  void* claimed = pool.allocate(kClaim, true);
  ASSERT_NE(claimed, nullptr);
  pool.release(written(16 * kLarge));
  pool.release(claimed);
  // Later pages that shrink, too unlike in size for one to serve the next.
  for (const size_t blocks : {8, 4, 2, 1}) pool.release(written(blocks * kLarge));
  EXPECT_LE(pool.keptBytes(), 16 * kLarge);
}

TEST_F(RasterPoolTest, APlaneClaimedBlankOnEveryPageLeavesTheOthersTheirBlocks) {
  // As a flat layer stored without data claims its plane on each page, beside three it writes.
  constexpr size_t kPlane = 64 * kLarge;
  for (const bool blankGoesFirst : {true, false}) {
    SCOPED_TRACE(blankGoesFirst ? "the blank plane goes back first" : "it goes back last");
    RasterPool pages(heap.allocator());
    const auto blocksForPage = [&] {
      const int64_t before = heap.blocksTaken();
      void* claimed = pages.allocate(kClaim, true);
      EXPECT_NE(claimed, nullptr);
      void* planes[] = {written(pages, kPlane), written(pages, kPlane), written(pages, kPlane)};
      if (blankGoesFirst) pages.release(claimed);
      for (void* plane : planes) pages.release(plane);
      if (!blankGoesFirst) pages.release(claimed);
      return heap.blocksTaken() - before;
    };
    std::vector<int64_t> taken;
    for (int page = 1; page <= 5; ++page) taken.push_back(blocksForPage());
    EXPECT_EQ(taken, (std::vector<int64_t>{4, 1, 1, 1, 1}));
    EXPECT_EQ(pages.keptBytes(), 3 * kPlane);
  }
}

TEST_F(RasterPoolTest, KeepsNoMoreThanWasInUseAtOnceWhenAPlaneOfTheBlankOnesSizeIsWritten) {
  constexpr size_t kMiB = 1 << 20;
  void* claimed = pool.allocate(64 * kMiB, true);
  ASSERT_NE(claimed, nullptr);
  pool.release(claimed);
  ASSERT_EQ(pool.keptBytes(), 0u) << "the blank plane was kept";
  // Each page clears and writes one plane, a little larger than the last, so that none serves the
  // next, and each within an eighth of the blank plane's size.
  for (size_t size = 56 * kMiB; size <= 61 * kMiB; size += kMiB) {
    void* plane = pool.allocate(size, true);
    ASSERT_NE(plane, nullptr);
    std::memset(plane, 0xA5, size);
    pool.release(plane);
    EXPECT_LE(pool.keptBytes(), size) << size / kMiB << " MiB";
  }
}

void poke(void* at) { *static_cast<volatile uint8_t*>(at) = 0; }
uint8_t peek(const void* at) { return *static_cast<const volatile uint8_t*>(at); }

TEST_F(RasterPoolTest, TheSanitizerSeesOnlyTheBytesAskedFor) {
  if (!kAddressSanitizer) GTEST_SKIP() << "needs the address sanitizer";
  auto* fresh = static_cast<uint8_t*>(pool.allocate(kLarge / 2, false));
  EXPECT_DEATH(poke(fresh - 1), "use-after-poison");
  pool.release(fresh);

  pool.release(written(2 * kLarge));
  constexpr size_t kRequest = 2 * kLarge - kLarge / 8;
  auto* reused = static_cast<uint8_t*>(pool.allocate(kRequest, false));
  ASSERT_EQ(pool.keptBytes(), 0u);
  peek(reused + kRequest - 1);
  EXPECT_DEATH(peek(reused + kRequest), "use-after-poison");
  EXPECT_DEATH(poke(reused - 1), "use-after-poison");
  pool.release(reused);
}

TEST_F(RasterPoolTest, GrowsABlockWithItsContent) {
  auto* block = static_cast<uint8_t*>(written(kLarge / 2, 7));
  block = static_cast<uint8_t*>(pool.reallocate(block, 2 * kLarge));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(std::all_of(block, block + kLarge / 2, [](uint8_t b) { return b == 7; }));
  EXPECT_EQ(pool.bytesInUse(), 2 * kLarge);
  std::memset(block, 7, 2 * kLarge);
  pool.release(block);
  EXPECT_EQ(pool.keptBytes(), 2 * kLarge);
}

TEST_F(RasterPoolTest, TakesBackOnlyItsOwnBlocks) {
  RasterPool other(heap.allocator());
  other.release(written(kLarge));
  EXPECT_EQ(other.keptBytes(), 0u);
  EXPECT_EQ(pool.keptBytes(), kLarge);
  EXPECT_EQ(pool.bytesInUse(), 0u);
}

TEST(RasterPools, HoldABoundedNumberOfBlocksAndGiveThemBackAtTheEnd) {
  CountedHeap heap;
  {
    RasterPool pool(heap.allocator());
    std::vector<void*> blocks;
    for (int i = 0; i < RasterPool::kKeptBlocks + 3; ++i) {
      blocks.push_back(pool.allocate(RasterPool::kLargeBlock, false));
      std::memset(blocks.back(), 1, RasterPool::kLargeBlock);
    }
    for (void* block : blocks) pool.release(block);
    EXPECT_EQ(heap.liveBlocks(), RasterPool::kKeptBlocks);
  }
  EXPECT_EQ(heap.liveBlocks(), 0);
}

}  // namespace
}  // namespace mrc::test
