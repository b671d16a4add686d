// The library state: its life, its memory sets, yielding and error reports.
#include <array>
#include <functional>
#include <vector>

#include "imagelib/core/drawing.h"
#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "imagelib/ops/dither.h"
#include "imagelib/ops/strel.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;
using StateTest = ImagelibTest;

TEST_F(StateTest, CreationCleansUpAfterEveryRefusedAllocation) {
  expectCleanOutOfMemory([&] {
    // `other` is destroyed when the lambda returns, so the live blocks are compared with no second
    // state left, and the one attached state counted below is the fixture's own.
    OwnedState other;
    return w_createIPWState(memory.allocator(), memory.allocator(), {}, {}, other.slot());
  });
  EXPECT_EQ(state->strelManager->shared->attachedStates, 1u);
  // A slot that already holds a state is refused.
  EXPECT_EQ(w_createIPWState({}, {}, {}, {}, &state), kInvalidParameter);
}

TEST(State, TheSharedManagerOutlivesTheMemoryOfTheStateThatMadeIt) {
  CountingAllocator memory;
  OwnedState first, second;
  ASSERT_EQ(w_createIPWState({}, memory.allocator(), {}, {}, first.slot()), kOk);
  ASSERT_EQ(w_createIPWState({}, {}, {}, {}, second.slot()), kOk);
  // `second` keeps the shared manager in use here, so a manager allocated from `memory` would
  // still show up as a live block.
  first.reset();
  EXPECT_EQ(memory.liveBlocks(), 0u);
}

TEST(State, CanLiveInTheCallersMemoryWithPixelsFromTheFirstSet) {
  CountingAllocator pixels;
  size_t size = 0;
  ASSERT_EQ(i_getIPWStateSize(&size), kOk);
  IPWState state;
  // One byte less than the reported size is refused, and the same memory can still be initialised
  // afterwards.
  EXPECT_EQ(i_initIPWState(&state, pixels.allocator(), {}, {}, {}, size - 1), kInvalidParameter);
  ASSERT_EQ(i_initIPWState(&state, pixels.allocator(), {}, {}, {}, size), kOk);
  OwnedPixr pixr(&state);
  ASSERT_EQ(w_createPixrChannels(&state, {.depth = 8, .channels = 3}, pixr.slot()), kOk);
  // One buffer for each channel; the records come from the other set and do not count here.
  EXPECT_EQ(pixels.liveBlocks(), 3u);
}

TEST_F(StateTest, TheYieldProcedureRunsEveryIntervalAndCanRefuseAStep) {
  int calls = 0;
  const auto abortAtSecondCall = [](void* user) {
    return ++*static_cast<int*>(user) == 2 ? 14 : 0;
  };
  ASSERT_EQ(w_setIPWStateYield(state, {3, abortAtSecondCall, &calls}), kOk);
  // Calls fall on steps 3 and 6, and the second one refuses. Step 6 is also the one that passes
  // true, so clearDest staying false shows that the yield comes before the write.
  for (int step = 1; step <= 7; ++step) {
    EXPECT_EQ(w_setIPWStateClearDest(state, step == 6), step == 6 ? kAborted : kOk);
    EXPECT_EQ(calls, step / 3);
    EXPECT_FALSE(state->clearDest);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].ends_with(" Error: 14\n"));
}

// Step counts where a wrapper calls wrappers, each taking its own steps. The yield procedure
// refuses one step; none refused, the operation runs to its end.
TEST_F(StateTest, AWrapperCountsTheStepsOfTheWrappersItCallsAndStopsAtAnyOfThem) {
  // `refused` is the number of the call to refuse, counted from 1, so 0 refuses none.
  struct Stepping {
    int calls = 0;
    int refused = 0;
  } stepping;
  // The procedure is removed before the result is returned, so whatever a case frees afterwards
  // adds no steps to `stepping.calls`.
  const auto counted = [&](int refused, const std::function<IpwResult()>& operation) {
    stepping = {0, refused};
    const auto yield = [](void* user) {
      auto* counts = static_cast<Stepping*>(user);
      return ++counts->calls == counts->refused ? 14 : 0;
    };
    EXPECT_EQ(i_setIPWStateYield(state, {1, yield, &stepping}), kOk);
    const IpwResult result = operation();
    EXPECT_EQ(i_setIPWStateYield(state, {}), kOk);
    return result;
  };
  const PixrShape color = {9, 9, 8, k300Dpi, kFrame, 3, ColorModel::kRgb};
  const auto creating = [&](auto create, const auto&... arguments) {
    // The arguments are copied into the returned function, because `creating` has long returned
    // when a case runs. Each run creates into a fresh slot and destroys the result outside the
    // count.
    return [&, create, arguments...](int refused) {
      OwnedPixr out(state);
      return counted(refused, [&] { return create(state, arguments..., out.slot()); });
    };
  };
  const auto destroying = [&](auto destroy, const PixrShape& shape) {
    return [&, destroy, shape](int refused) {
      PIXR* pixr = blank(shape).release();
      // The buffer addresses are noted first, since the headers that hold them are gone after the
      // call.
      std::vector<uint8_t*> blocks;
      for (int32_t i = 0; i < shape.channels; ++i) blocks.push_back(channelOf(*pixr, i).block);
      const IpwResult result = counted(refused, [&] { return destroy(state, &pixr); });
      // Destroying headers leaves the buffers to their owner.
      if (destroy == &w_destroyPixrHeader) {
        for (uint8_t* block : blocks) state->pixels().release(block);
      }
      return result;
    };
  };
  // The rectangle is 4 high: two sides of thickness 2 just fit into it, while two of thickness 3
  // do not, and the outline fills it.
  const auto outlining = [&](int32_t thickness) {
    return [&, thickness](int refused) {
      const OwnedPixr pixr = blank({20, 20, 8});
      const RectRec rect = {{2, 2, 10, 4}};
      return counted(refused,
                     [&] { return w_drawPixrRectOutline(state, pixr.get(), &rect, thickness, 5); });
    };
  };
  const OwnedPixr gray = blank({9, 9, 8, k300Dpi, kFrame});
  const OwnedPixr rgb = blank(color);
  // More than a framed 9 x 9 raster of depth 8 needs.
  std::vector<uint8_t> callers(1 << 13);
  const uint8_t ramp[256] = {};
  // `steps` is the full count when nothing is refused, and the cases explain one another: zeroing
  // three frames turns 25 into 28. Creating like a source takes 2 steps more than the channel
  // creator for one channel, 10 over 8, but 3 more for three, 31 over 28, the third being the
  // search for the primary channel.
  const struct {
    const char* what;
    int steps;
    std::function<IpwResult(int)> run;
  } cases[] = {
      // Allocating each buffer, building each channel and zeroing each frame take their steps.
      // The one-channel creators make a header over their buffer, a step more than building it;
      // building a channel computes its stride and origin.
      {"a buffer", 2,
       [&](int refused) {
         uint8_t* block = nullptr;
         const IpwResult result = counted(refused, [&] {
           return w_allocPixrData(state, {9, 9}, 8, kFrame, AllocMode::kAlloc, &block);
         });
         state->pixels().release(block);
         return result;
       }},
      {"a header over the caller's buffer", 5,
       [&](int refused) {
         PIXR* pixr = nullptr;
         const IpwResult result = counted(refused, [&] {
           return w_createPixrHeader(state, {9, 9}, 8, k300Dpi, kFrame, callers.data(), &pixr);
         });
         // This must also answer kOk after a refused run, when there is no header to destroy.
         EXPECT_EQ(w_destroyPixrHeader(state, &pixr), kOk);
         return result;
       }},
      {"one channel", 9, creating(w_createPixr, Size{9, 9}, 8, k300Dpi, kFrame)},
      {"one channel, frame zeroed", 10,
       creating(w_createPixrNoClear, Size{9, 9}, 8, k300Dpi, kFrame)},
      {"one channel by the channel creator", 8,
       creating(w_createPixrChannels, PixrShape{9, 9, 8, k300Dpi, kFrame})},
      {"three channels", 25, creating(w_createPixrChannels, color)},
      {"three channels, frames zeroed", 28, creating(w_createPixrChannelsNoClear, color)},
      // Checking a source of several channels finds its primary channel, which is a step.
      {"like one channel", 10, creating(w_createPixrLike, gray.get())},
      {"like three channels, frames zeroed", 31, creating(w_createPixrLikeNoClear, rgb.get())},
      // References are built over their source's buffers with its stored strides and origins.
      {"a reference to one channel", 6, creating(w_createPixrReference, gray.get())},
      {"a reference to three channels", 18, creating(w_createPixrReference, rgb.get())},
      {"a band of three channels", 18,
       creating(w_createPixrBandReference, rgb.get(), int32_t{2}, int32_t{4})},
      {"assembling channels", 2,
       [&](int refused) {
         std::array<PIXR*, 3> planes = {};
         // A success hands the channels to `out`, so each run needs new ones.
         for (PIXR*& plane : planes) plane = blank({9, 9, 8}).release();
         OwnedPixr out(state);
         const IpwResult result = counted(refused, [&] {
           return w_assemblePixrChannels(state, planes, ColorModel::kRgb, out.slot());
         });
         // Refused, the channels stay the caller's.
         if (!out) {
           for (PIXR*& plane : planes) EXPECT_EQ(w_destroyPixr(state, &plane), kOk);
         }
         return result;
       }},
      // Widened so far that the buffers move: a refusal after the move leaves none behind.
      {"re-sizing three buffers", 17,
       [&](int refused) {
         const OwnedPixr pixr = blank(color);
         int32_t stride = 0;
         // Setting the width leaves the stored stride alone, so the new stride has to be computed
         // and set before the buffers are re-sized. These steps stay outside the count.
         EXPECT_EQ(w_setPixrWidth(state, pixr.get(), 4000), kOk);
         EXPECT_EQ(w_computePixrBytesPerLine(state, pixr.get(), &stride), kOk);
         EXPECT_EQ(w_setPixrBytesPerLine(state, pixr.get(), stride), kOk);
         return counted(refused, [&] { return w_reallocPixrData(state, pixr.get()); });
       }},
      {"destroying one channel", 1, destroying(w_destroyPixr, PixrShape{9, 9, 8})},
      {"destroying three channels", 6, destroying(w_destroyPixr, color)},
      {"destroying the headers of three channels", 6, destroying(w_destroyPixrHeader, color)},
      // A step before each slot, whether it holds a raster or not.
      {"destroying a table of rasters", 10,
       [&](int refused) {
         // Three steps for the slots, 1 for the single channel and 6 for the three channels make
         // 10.
         std::array<PIXR*, 3> slots = {blank({9, 9, 8}).release(), nullptr, blank(color).release()};
         const IpwResult result =
             counted(refused, [&] { return w_destroyPixrArray(state, slots); });
         // A refused run can leave later rasters in the table. Slots that are already empty must
         // answer kOk here.
         for (PIXR*& slot : slots) EXPECT_EQ(w_destroyPixr(state, &slot), kOk);
         return result;
       }},
      {"four sides of an outline", 15, outlining(2)},
      {"an outline that fills its rectangle", 6, outlining(3)},
      {"a dither table", 2,
       [&](int refused) {
         OrderedDitherTable* table = nullptr;
         const IpwResult result = counted(refused, [&] {
           return w_makeOrderedDitherTable(state, {6, 6, 6}, {ramp, ramp, ramp}, &table);
         });
         state->records().release(table);
         return result;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The step after the last is the one to refuse, so it has no effect if the count is right. A
    // step too many would be refused and the result would not be kOk.
    EXPECT_EQ(c.run(c.steps + 1), kOk);
    EXPECT_EQ(stepping.calls, c.steps);
    for (int refused = 1; refused <= c.steps; ++refused) {
      EXPECT_EQ(c.run(refused), kAborted) << refused;
      // Equality shows that nothing steps again after a refusal, neither an outer wrapper nor the
      // cleanup. That the cleanup took place shows in the fixture's count of live blocks.
      EXPECT_EQ(stepping.calls, refused);
    }
  }
}

TEST_F(StateTest, EachWrapperOnTheWayOutReportsUnderItsOwnUnit) {
  w_reportError(state, "src\\props3", 130, kOutOfMemory);
  // A long unit name is cut off, so that the whole report has 99 characters.
  w_reportError(state, std::string(200, 'x').c_str(), 1, kOutOfMemory);
  // The inner check reports first and the wrapper that called it second, so this one failure
  // brings the total from 2 to 4.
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
  // Counted after the pushes, so that the difference is the raster alone: one block for its header
  // and one for its buffer, each counted once although the record set is forwarded twice.
  const size_t before = memory.liveBlocks();
  // `pixr` outlives the pushed sets and is freed through the ones beneath them, which works
  // because forwarding took its blocks from there.
  const OwnedPixr pixr = blank({9, 9, 8});
  EXPECT_EQ(memory.liveBlocks(), before + 2);
  for (const int32_t set : {kRecordSet, kPixelSet, kRecordSet}) {
    ASSERT_EQ(w_popIPWStateMemorySet(state, set), kOk);
  }
  // Both pushed record sets are gone by now, and the state's own set cannot be popped.
  EXPECT_EQ(w_popIPWStateMemorySet(state, kRecordSet), kInvalidParameter);
  EXPECT_EQ(w_pushIPWStateMemorySet(state, 2, forward), kInvalidParameter);
}

}  // namespace
}  // namespace mrc::test
