// The library state: its life, its memory sets, yielding and error reports.
#include "imagelib/core/drawing.h"
#include "imagelib/core/properties.h"
#include "imagelib/ops/strel.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using StateTest = ImagelibTest;

TEST_F(StateTest, CreationCleansUpAfterEveryRefusedAllocation) {
  expectCleanOutOfMemory([&] {
    OwnedState other;
    return w_createIPWState(memory.allocator(), memory.allocator(), {}, {}, other.slot());
  });
  EXPECT_EQ(state->strelManager->shared->attachedStates, 1u);
  EXPECT_EQ(w_createIPWState({}, {}, {}, {}, &state), kInvalidParameter);
}

TEST(State, TheSharedManagerOutlivesTheMemoryOfTheStateThatMadeIt) {
  CountingAllocator memory;
  OwnedState first, second;
  ASSERT_EQ(w_createIPWState({}, memory.allocator(), {}, {}, first.slot()), kOk);
  ASSERT_EQ(w_createIPWState({}, {}, {}, {}, second.slot()), kOk);
  first.reset();
  EXPECT_EQ(memory.liveBlocks(), 0u);
}

TEST(State, CanLiveInTheCallersMemoryWithPixelsFromTheFirstSet) {
  CountingAllocator pixels;
  size_t size = 0;
  ASSERT_EQ(i_getIPWStateSize(&size), kOk);
  IPWState state;
  EXPECT_EQ(i_initIPWState(&state, pixels.allocator(), {}, {}, {}, size - 1), kInvalidParameter);
  ASSERT_EQ(i_initIPWState(&state, pixels.allocator(), {}, {}, {}, size), kOk);
  OwnedPixr pixr(&state);
  ASSERT_EQ(w_createPixrChannels(&state, {.depth = 8, .channels = 3}, pixr.slot()), kOk);
  EXPECT_EQ(pixels.liveBlocks(), 3u);
}

TEST_F(StateTest, TheYieldProcedureRunsEveryIntervalAndCanRefuseAStep) {
  int calls = 0;
  const auto abortAtSecondCall = [](void* user) {
    return ++*static_cast<int*>(user) == 2 ? 14 : 0;
  };
  ASSERT_EQ(w_setIPWStateYield(state, {3, abortAtSecondCall, &calls}), kOk);
  for (int step = 1; step <= 7; ++step) {
    EXPECT_EQ(w_setIPWStateClearDest(state, step == 6), step == 6 ? kAborted : kOk);
    EXPECT_EQ(calls, step / 3);
    EXPECT_FALSE(state->clearDest);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].ends_with(" Error: 14\n"));
}

TEST_F(StateTest, EachWrapperOnTheWayOutReportsUnderItsOwnUnit) {
  w_reportError(state, "src\\props3", 130, kOutOfMemory);
  w_reportError(state, std::string(200, 'x').c_str(), 1, kOutOfMemory);
  EXPECT_EQ(w_rasterop(state, nullptr, {}, kRopSet), kPixrNull);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0], "--DOVivu Error-- File:src\\props3 Line:130 Error: 1\n");
  EXPECT_EQ(reports[1].size(), 99u);
  EXPECT_TRUE(reports[2].starts_with("--DOVivu Error-- File:src\\props2 Line:"));
  EXPECT_TRUE(reports[3].starts_with("--DOVivu Error-- File:src\\rast1 Line:"));
  EXPECT_EQ(w_setIPWStateUseMMX(nullptr, true), kNullState);
}

TEST_F(StateTest, PushedMemorySetsNestAndForward) {
  const Allocator forward = {w_forwardAlloc, w_forwardCalloc, w_forwardRealloc, w_forwardFree};
  for (const int32_t set : {kRecordSet, kPixelSet, kRecordSet}) {
    ASSERT_EQ(w_pushIPWStateMemorySet(state, set, forward), kOk);
  }
  const size_t before = memory.liveBlocks();
  const OwnedPixr pixr = blank({9, 9, 8});
  EXPECT_EQ(memory.liveBlocks(), before + 2);
  for (const int32_t set : {kRecordSet, kPixelSet, kRecordSet}) {
    ASSERT_EQ(w_popIPWStateMemorySet(state, set), kOk);
  }
  EXPECT_EQ(w_popIPWStateMemorySet(state, kRecordSet), kInvalidParameter);
  EXPECT_EQ(w_pushIPWStateMemorySet(state, 2, forward), kInvalidParameter);
}

}  // namespace
}  // namespace mrc::test
