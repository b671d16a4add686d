// Rectangle records and their lists.
#include "imagelib/core/rect.h"

#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;

class RectTest : public ImagelibTest {
 protected:
  // What `operation` hands out for `source`, or nothing when it answers kInvalidParameter.
  template <typename Operation, typename Argument>
  std::optional<Box> derive(Operation operation, Box source, Argument argument) {
    const RectRec record = {source};
    RectRec* made = nullptr;
    const IpwResult result = operation(state, &record, argument, &made);
    // A refusal must leave `made` null, and w_freeRect must accept that below.
    EXPECT_EQ(result, made ? kOk : kInvalidParameter);
    const std::optional<Box> box = made ? std::optional<Box>(*made) : std::nullopt;
    EXPECT_EQ(w_freeRect(state, &made), kOk);
    return box;
  }
};

TEST_F(RectTest, GrowsScalesAndClips) {
  // Growth is split between both sides: 2 more in height move the top from 10 to 9. A width of 4 -
  // 10 would be negative, so one pixel remains in the middle, at column 12.
  EXPECT_EQ(derive(w_growRect, {10, 10, 4, 4}, Size{-10, 2}), (Box{12, 9, 1, 6}));
  // The offset is applied before the scale, and halves round away from zero: (-5 + 2) * 0.5 = -1.5
  // gives -2, and the width of 1.5 gives 2.
  EXPECT_EQ(derive(w_offsetScaleRect, {3, -5, 3, 1}, RectTransform{{0, 2}, 0.5f, 0.5f}),
            (Box{2, -2, 2, 1}));
  EXPECT_EQ(derive(w_offsetScaleRect, {0, 0, 3, 3}, RectTransform{{}, 0.1f, 0}), (Box{0, 0, 1, 1}));
  EXPECT_FALSE(derive(w_offsetScaleRect, {0, 0, 3, 3}, RectTransform{{}, -1, 1}));
  EXPECT_FALSE(derive(w_offsetScaleRect, {9, 0, 3, 3}, RectTransform{{}, 1e9f, 1}));
  EXPECT_EQ(derive(w_clipRectToSize, {-5, 95, 10, INT32_MAX}, Size{100, 100}), (Box{0, 95, 5, 5}));
  EXPECT_EQ(derive(w_clipRectToSize, {200, 10, 5, 5}, Size{100, 100}), (Box{99, 10, 0, 0}));
  EXPECT_FALSE(derive(w_clipRectToSize, {0, 0, 5, 5}, Size{0, 100}));
}

TEST_F(RectTest, CombinesAndMapsWithoutWrapping) {
  const OwnedPixr pixr = blank({50, 50, 1});
  const RectRec a = {{10, 10, 20, 20}}, b = {{40, 5, 5, 10}}, wide = {{9, 0, INT32_MAX, 1}};
  RectRec out;
  ASSERT_EQ(w_rectBoundingBox(state, &a, &b, &out), kOk);
  EXPECT_EQ(out, (Box{10, 5, 35, 25}));
  // The columns do not meet, since `a` ends at 30 and `b` starts at 40. The answer is still kOk,
  // with a width of 0.
  ASSERT_EQ(w_rectIntersection(state, &a, &b, &out), kOk);
  EXPECT_EQ(out, (Box{40, 10, 0, 5}));
  // A page of 100 maps onto 50 pixels, so 10 becomes 5 and 20 becomes 10; the margin of 2 on each
  // side then makes them 3 and 14.
  ASSERT_EQ(w_mapRectToPixr(state, &a, {100, 100}, &out, pixr.get(), 2), kOk);
  EXPECT_EQ(out, (Box{3, 3, 14, 14}));
  EXPECT_EQ(w_mapRectToPixr(state, &a, {0, 100}, &out, pixr.get(), 2), kInvalidParameter);
  EXPECT_EQ(w_mapRectToPixr(state, nullptr, {1, 1}, &out, pixr.get(), 2), kNullPointer);

  bool inside = false;
  ASSERT_EQ(w_isRectInsidePixr(state, pixr.get(), &a, &inside), kOk);
  EXPECT_TRUE(inside);
  ASSERT_EQ(w_isRectInsidePixr(state, pixr.get(), &wide, &inside), kOk);
  EXPECT_FALSE(inside);
}

TEST_F(RectTest, ListsStayLinkedAsRecordsLeave) {
  std::array<RectRec*, 4> records = {};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(w_createRect(state, {i, 0, 1, 1}, &records[i]), kOk);
    if (i > 0) (records[i]->prev = records[i - 1])->next = records[i];
  }
  RectRec* head = records[0];
  // w_unlinkRect also frees the record, or the fixture would find two blocks left, and it moves
  // `head` on when the first record leaves. Records 1 and 3 remain, linked to each other.
  ASSERT_EQ(w_unlinkRect(state, records[2], &head), kOk);
  ASSERT_EQ(w_unlinkRect(state, records[0], &head), kOk);
  ASSERT_EQ(w_offsetScaleRectList(state, {{10, 0}}, head), kOk);
  EXPECT_EQ(head->prev, nullptr);
  EXPECT_EQ(head->next->prev, head);
  EXPECT_EQ(head->next->x, 13);
  ASSERT_EQ(w_freeRectList(state, &head), kOk);
  EXPECT_EQ(head, nullptr);
}

}  // namespace
}  // namespace mrc::test
