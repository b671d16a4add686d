// The library state, its pools, its lists and its error texts.
#include <cerrno>
#include <cstring>

#include "imagelib/core/ipw_state.h"
#include "jb2/src/libadt/list.h"
#include "jb2/src/liberr/hbx_sm_alloc.h"
#include "tests/jb2/fixture.h"

namespace mrc::test {
namespace {

using enum HbxResult;
using Jb2State = Jb2Test;

// The first two calls pass a handler and so account for the two reports; the third has neither a
// handler nor a place for its result.
TEST_F(Jb2State, IncompleteProcedureSetsAreRefusedAndReported) {
  Allocator noRealloc = kHeap;
  noRealloc.realloc = nullptr;
  const HbxPoolFuncs noFree = {.alloc = hbxSmAlloc};
  HbxState* made = nullptr;
  EXPECT_EQ(HbxState_create({.memory = &noRealloc, .handler = handler()}, &made), kNullPointer);
  EXPECT_EQ(HbxState_create({.pool = &noFree, .handler = handler()}, &made), kNullPointer);
  EXPECT_EQ(HbxState_create({}, nullptr), kNullPointer);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(reports, std::vector(2, kEndOfData));
}

// Creation is retried with one more allocation allowed each time, until a run needs no more than
// it is allowed. Whatever point the failure hits, destroying must succeed and the count of live
// blocks must come back to where it began.
TEST_F(Jb2State, AHalfBuiltStateLeavesNothingBehind) {
  const size_t before = memory.liveBlocks();
  for (int successes = 0;; ++successes) {
    HbxState* made = nullptr;
    memory.failAfter(successes);
    const HbxResult result =
        HbxState_create({&memory.allocator(), nullptr, handler(), true, true}, &made);
    // True when the limit was never reached, so this one value decides both the result to expect
    // and when to stop.
    const bool unhindered = memory.cancelFailure();
    ASSERT_EQ(result, unhindered ? kOk : kOutOfMemory);
    if (unhindered) {
      // Cleared so that just these two messages are compared. The two inner states exist for
      // certain only after an unhindered creation, hence the condition.
      reports.clear();
      i_reportMessage(made->ipwState->error, "one");
      i_reportMessage(made->inPlaceIpwState->error, "two");
      EXPECT_EQ(reports, (std::vector<std::string>{"10002 one", "10002 two"}));
    }
    // Runs after a failed creation too, where it must still return kOk.
    EXPECT_EQ(HbxState_destroy(&made), kOk);
    ASSERT_EQ(memory.liveBlocks(), before);
    if (unhindered) break;
  }
}

// Blocks are told apart by address: neighbours in one chunk lie exactly one block size apart,
// which shows the class that really served a request.
TEST_F(Jb2State, PoolsServeAChunkAtATimeAndNeverOrphanAClassInUse) {
  const auto take = [&](int32_t sizeClass) {
    void* block = nullptr;
    EXPECT_EQ(state->pool.alloc(state->pool.context, sizeClass, &block), kOk);
    return static_cast<char*>(block);
  };
  const size_t before = memory.liveBlocks();
  char* first = take(2);
  // Class 2 is served with blocks of class 3's size, so block i lies i such sizes after the first.
  // All 1000 come from one chunk, which is why the live count rises by just one.
  for (int i = 1; i < 1000; ++i) ASSERT_EQ(take(2), first + i * hbxSmClassSize(3));
  EXPECT_EQ(memory.liveBlocks(), before + 1);

  ASSERT_EQ(HbxState_setPoolClasses(state, 0), kOk);
  // The block was taken as class 2 but goes back as class 3, the class that served it. With the
  // pool classes set to 0, a request for class 0 still finds it there.
  state->pool.free(state->pool.context, 3, first);
  EXPECT_EQ(take(0), first);
  char* large = take(4);
  // A request for class 4 takes up a block of class 7's size, so the next block of class 7 follows
  // directly. Class 8 is out of range.
  EXPECT_EQ(take(7), large + hbxSmClassSize(7));
  EXPECT_EQ(hbxSmClassSize(8), -1);
}

TEST_F(Jb2State, ListsLinkBothWays) {
  OwnedList list;
  ASSERT_EQ(listCreate(*state, list), kOk);
  std::string letters = "abcd";
  AdtList::Node* b = nullptr;
  ASSERT_EQ(listAppend(*list, &letters[1], &b), kOk);
  // Inserting goes after the given node, so d and then c after b make b, c, d. A null node means
  // the front, which puts a first. Between them the calls cover a new tail, a middle node and a
  // new head.
  ASSERT_EQ(listInsert(*list, b, &letters[3]), kOk);
  ASSERT_EQ(listInsert(*list, b, &letters[2]), kOk);
  ASSERT_EQ(listInsert(*list, nullptr, &letters[0]), kOk);

  std::string seen;
  for (auto* node = list->head; node; node = node->next) seen += *static_cast<char*>(node->data);
  // The walk back from the tail checks the previous links, which the forward walk does not touch.
  for (auto* node = list->tail; node; node = node->previous)
    seen += *static_cast<char*>(node->data);
  EXPECT_EQ(seen, "abcddcba");
  EXPECT_EQ(list->count, 4);
}

TEST(Jb2ErrorText, EachRangeEndsWithItsLastText) {
  // Codes from 12000 are missing here because their text comes from strerror, checked at the end
  // with ENOENT.
  const std::pair<int32_t, std::string> lastOfRange[] = {
      {37, "Channels required to be equal"},
      {122, "Pointer to pIPState was NULL"},
      {1006, "PIXR: Invalid colormap"},
      {2008, "TIFF strip not filled"},
      {3035, "Tgrid: Illegal glyph block dimensions"},
      {4004, "Internal error encountered, bummer"},
      {5001, "Not enough points"},
      {7006, "Too much data"},
      {10015, "Jpeg6b : File IO Error. "},
      {11023, "Qdc: File format/data is corrupted"},
      {13999, "Win32 error"},
  };
  for (const auto& [code, text] : lastOfRange) {
    EXPECT_EQ(hbxErrorText(code), text);
    EXPECT_STREQ(hbxErrorText(code + 1), "Invalid error code") << code;
  }
  EXPECT_STREQ(hbxErrorText(-1), "Undefined error");
  EXPECT_STREQ(hbxErrorText(INT32_MIN), "Invalid error code");
  EXPECT_STREQ(hbxErrorText(12000 + ENOENT), std::strerror(ENOENT));
}

}  // namespace
}  // namespace mrc::test
