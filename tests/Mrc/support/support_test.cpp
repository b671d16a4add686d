// Result codes, handles, error frames and row transfer.
#include <memory>

#include "Mrc/src/qd/instance.h"
#include "Mrc/src/support/api_object.h"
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

}  // namespace
}  // namespace mrc::test
