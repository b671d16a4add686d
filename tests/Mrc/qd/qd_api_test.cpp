// The QD API's checks and ownership, and the tasks that move rows.
#include "Mrc/src/qd/qd_api.h"

#include "Mrc/src/qd/instance.h"
#include "Mrc/src/reader/decoder.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/document.h"
#include "tests/support/host.h"

namespace mrc::test {
namespace {

using enum QK_RESULT;

// Recovers the allocator from the opaque context pointer, so the callbacks in funcs can be
// captureless lambdas. The pointer must be the CountingAllocator stored in funcs.context.
const Allocator& allocatorOf(void* context) {
  return static_cast<CountingAllocator*>(context)->allocator();
}

class QdApiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QD_CreateInstance(nullptr, &funcs, &qd), kOk); }

  void TearDown() override {
    // Handles that a test destroyed, or that went with their owner, no longer resolve and are
    // skipped. Whatever is left, image or task, goes through QD_DestroyImage before the instance
    // goes.
    for (const Handle handle : made_) {
      if (FindHandleObject(handle)) {
        EXPECT_EQ(QD_DestroyImage(qd, handle), kOk);
      }
    }
    EXPECT_EQ(QD_DestroyInstance(qd), kOk);
    EXPECT_EQ(QD_DestroyInstance(qd), kBadInstanceHandle);
    // Checked last, because the instance itself allocates through funcs; a block still counted
    // here is a leak.
    EXPECT_EQ(memory.liveBlocks(), 0u);
  }

  Handle image(PixelType type, Size size) {
    // The handle is written straight into made_, so TearDown sees it even when a test stops early.
    // The reference holds only until the next emplace_back, hence the return by value.
    Handle& handle = made_.emplace_back();
    EXPECT_EQ(QD_CreateImage(qd, size, k300Dpi, type, &handle), kOk);
    return handle;
  }

  Handle writer(Handle target, RowLayout layout) {
    Handle& task = made_.emplace_back();
    EXPECT_EQ(QD_CreateDecoderTask(qd, target, layout, 0, &task), kOk);
    return task;
  }

  Handle reader(Handle source, RowLayout layout) {
    Handle& task = made_.emplace_back();
    EXPECT_EQ(QD_CreateReaderTask(qd, source, layout, 0, nullptr, &task), kOk);
    return task;
  }

  static Picture contentOf(Handle handle) {
    return pictureOf(*findHandle<mrc::Image>(handle)->raster());
  }

  CountingAllocator memory;
  MemoryFuncs funcs = {
      .context = &memory,
      .alloc = [](void* c, size_t size) { return allocatorOf(c).allocate(size); },
      .calloc = [](void* c, size_t n,
                   size_t size) { return allocatorOf(c).allocateZeroed(n * size); },
      .realloc = [](void* c, void* block,
                    size_t size) { return allocatorOf(c).reallocate(block, size); },
      .free = [](void* c, void* block) { allocatorOf(c).release(block); }};
  Handle qd = kNoHandle;

 private:
  std::vector<Handle> made_;
};

TEST_F(QdApiTest, AnInstanceThatCannotStartIsNotHandedOut) {
  const size_t before = memory.liveBlocks();
  Handle other = kNoHandle;
  // Lets one more allocation succeed on each pass until creation gets through. A failed call must
  // leave other at kNoHandle, since a value there ends the loop; after success the destroyed
  // handle's value stays in other and does so.
  for (int successes = 0; other == kNoHandle; ++successes) {
    memory.failAfter(successes);
    const QK_RESULT result = QD_CreateInstance(nullptr, &funcs, &other);
    // Creation must succeed exactly when the armed failure was never reached, so a failed
    // allocation cannot be passed over in silence.
    ASSERT_EQ(result == kOk, memory.cancelFailure()) << successes;
    if (result == kOk) {
      EXPECT_EQ(QD_DestroyInstance(other), kOk);
    }
    ASSERT_EQ(memory.liveBlocks(), before) << successes;
  }
  // Only the size field differs from the table that worked above, so the refusal has to come from
  // it.
  funcs.size = 20;
  EXPECT_EQ(QD_CreateInstance(nullptr, &funcs, &other), kBadParam);
}

TEST_F(QdApiTest, HandlesMustBeOfTheRightKindAndOwner) {
  const Handle gray = image(PixelType::kGray8, {8, 8});
  const Handle task = reader(gray, {0, 8});
  const Instance stranger;
  EXPECT_EQ(stranger.GetStatus(), kNotImplemented);  // It asked for colour management.
  PIXR* raster = nullptr;
  Handle out = kNoHandle;
  EXPECT_EQ(QD_DetachForeground(gray, gray), kBadInstanceHandle);
  EXPECT_EQ(QD_DetachForeground(qd, task), kBadImageHandle);
  // Both handles are live and of the right kind, but gray belongs to qd, so the image is the
  // argument at fault.
  EXPECT_EQ(QD_DestroyImage(stranger.handle(), gray), kBadImageHandle);
  EXPECT_EQ(QD_DestroyTask(gray), kBadTaskHandle);
  EXPECT_EQ(QD_GetTaskImage(task, &raster), kBadTaskHandle);
  EXPECT_EQ(QD_WriteStrip(task, nullptr, 0, 1), kNotImplemented);
  EXPECT_EQ(QD_CreateImage(qd, {8, 8}, k300Dpi, PixelType{3}, &out), kBadParam);
  EXPECT_EQ(QD_CreateDecoderTask(qd, gray, {0, 8}, 1, &out), kNotImplemented);
  // The region would end at column 4 + 5 = 9 of an image 8 wide. The next one ends exactly at 8,
  // so its geometry is valid and only the null result pointer is left to refuse.
  EXPECT_EQ(QD_ExtractRegion(qd, gray, {4, 4, 5, 4}, &out), kBadParam);
  EXPECT_EQ(QD_ExtractRegion(qd, gray, {4, 4, 4, 4}, nullptr), kNotImplemented);
  EXPECT_EQ(out, kNoHandle);
  // Without flags no record is needed. Finishing also ends the task, so the same handle is refused
  // on the next line.
  EXPECT_EQ(QD_GetFinishEx(task, 0, nullptr), kOk);
  EXPECT_EQ(QD_RenderStep(task, nullptr, 0, 1), kBadTaskHandle);
}

TEST_F(QdApiTest, AnImageOwnsItsChildrenUntilTheyAreDetached) {
  const Handle base = image(PixelType::kBitonal, {20, 20});
  const Handle mask = image(PixelType::kBitonal, {20, 20});
  const Handle kept = image(PixelType::kGray8, {20, 20});
  const Handle owned = image(PixelType::kGray8, {20, 20});
  EXPECT_EQ(QD_AttachMask(qd, base, kept), kBadImageType);
  // A mask or foreground must match the base in size; one column less is enough for a refusal.
  // Refused images stay with the test and are destroyed in TearDown.
  EXPECT_EQ(QD_AttachMask(qd, base, image(PixelType::kBitonal, {19, 20})), kBadParam);
  EXPECT_EQ(QD_SetForeground(qd, base, image(PixelType::kGray8, {10, 20})), kBadParam);

  EXPECT_EQ(QD_AttachMask(qd, base, mask), kOk);
  // Attaching the mask that is already there must keep it alive. Releasing the old child before
  // looking at the new one would destroy it.
  EXPECT_EQ(QD_AttachMask(qd, base, mask), kOk);
  EXPECT_TRUE(FindHandleObject(mask));
  // Attaching kNoHandle removes the mask and destroys it, unlike QD_DetachForeground below, which
  // leaves the image alive.
  EXPECT_EQ(QD_AttachMask(qd, base, kNoHandle), kOk);
  EXPECT_FALSE(FindHandleObject(mask));

  EXPECT_EQ(QD_SetForeground(qd, base, kept), kOk);
  EXPECT_EQ(QD_SetBackground(qd, base, owned), kOk);
  EXPECT_EQ(QD_DetachForeground(qd, base), kOk);
  EXPECT_EQ(QD_DestroyImage(qd, base), kOk);
  EXPECT_TRUE(FindHandleObject(kept));
  EXPECT_FALSE(FindHandleObject(owned));
}

TEST_F(QdApiTest, PastingTakesOnlyTheInstancesOwnImages) {
  const Handle base = image(PixelType::kGray8, {20, 20});
  const Handle patch = image(PixelType::kGray8, {8, 8});
  const auto paste = [](Handle instance, std::vector<LayerEntry> entries, Handle target = 0) {
    return QD_PasteLayers(instance, {entries}, false, target, 0);
  };
  const Instance stranger;
  EXPECT_EQ(paste(qd, {}), kBadParam);
  EXPECT_EQ(paste(qd, {{{}, base}, {{}, kNoHandle}}), kBadParam);
  // The patch would start at column 30, beyond the 20 columns of the base.
  EXPECT_EQ(paste(qd, {{{}, base}, {{30, 0}, patch}}), kBadParam);
  // The instance's own handle is live but names no image, so it is refused as an entry and, next,
  // as the target.
  EXPECT_EQ(paste(qd, {{{}, base}, {{}, qd}}), kBadImageHandle);
  EXPECT_EQ(paste(qd, {{{}, base}, {{}, patch}}, qd), kBadImageHandle);
  EXPECT_EQ(paste(stranger.handle(), {{{}, base}, {{}, patch}}), kBadImageHandle);
  // The patch ends at 12 + 8 = 20, flush with the corner of the base.
  EXPECT_EQ(paste(qd, {{{}, base}, {{12, 12}, patch}}), kOk);
}

TEST_F(QdApiTest, ACancelledCallHandsNothingOut) {
  const Handle gray = image(PixelType::kGray8, {8, 8});
  // The hook cancels only calls that report kDecode, so the reader task at the end must still be
  // created with the hook in place.
  findHandle<Instance>(qd)->setCancelHook(
      {[](void*, FunctionId id) -> int32_t { return id == FunctionId::kDecode; }});
  Handle task = kNoHandle;
  EXPECT_EQ(QD_CreateDecoderTask(qd, gray, {0, 8}, 0, &task), kCancel);
  EXPECT_EQ(task, kNoHandle);
  reader(gray, {0, 8});
}

TEST_F(QdApiTest, FinishingARenderCanKeepItsDitherState) {
  LayerEntry entry = {.image = image(PixelType::kGray8, {8, 8})};
  Handle task = kNoHandle;
  ASSERT_EQ(QD_CreateRenderTask(qd, {{&entry, 1}}, {0, 8}, 0, nullptr, &task), kOk);
  // The refusal must leave the task usable, because the next call finishes the same task.
  EXPECT_EQ(QD_GetFinishEx(task, kFinishKeepsDither, nullptr), kBadParam);
  FinishRecord record;
  EXPECT_EQ(QD_GetFinishEx(task, kFinishKeepsDither, &record), kOk);
  EXPECT_FALSE(FindHandleObject(task));
  // The kept state now belongs to the caller. It is not in made_, so without this call nothing in
  // the test would release it.
  EXPECT_EQ(QD_DestroyImage(qd, record.context), kOk);
}

TEST_F(QdApiTest, RowsGoInAndOutAsTheFlagsSay) {
  using enum PixelType;
  const ByteString six = {1, 2, 3, 4, 5, 6};
  // Each case gives two rows as bytes and the samples they become. Bitonal bytes store a clear bit
  // for sample 1 unless kTaskInvert is set: 0x7F starts with bits 0, 1, 1 and gives 1, 0, 0. The
  // unused bits are ones there and zeros in the inverted case, as reading back must reproduce them
  // too.
  const struct {
    PixelType type;
    int width;
    RowLayout layout;
    ByteString rows;
    ByteString samples;
  } cases[] = {
      {kGray8, 3, {0, 3}, six, six},
      {kGray8, 3, {kTaskBottomUp, 3}, six, {4, 5, 6, 1, 2, 3}},
      {kGray8, 1, {kTaskInvert, 1}, {1, 2}, {254, 253}},
      {kGray8, 4, {kTaskSwapWords, 4}, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {kGray4, 2, {0, 1}, {0x12, 0x34}, {1, 2, 3, 4}},
      {kBitonal, 3, {0, 1}, {0x7F, 0xDF}, {1, 0, 0, 0, 0, 1}},
      {kBitonal, 3, {kTaskInvert, 1}, {0x80, 0x20}, {1, 0, 0, 0, 0, 1}},
      {kRgb, 1, {0, 3}, six, six},
      {kRgb, 1, {kTaskBgr, 3}, six, {3, 2, 1, 6, 5, 4}},
      {kRgb, 1, {kTaskInvert, 3}, six, {254, 253, 252, 251, 250, 249}},
      {kRgb, 1, {kTaskPlanar, 1}, {7, 8}, {0, 0, 7, 0, 0, 8}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(&test - cases);
    const Handle target = image(test.type, {test.width, 2});
    const Handle in = writer(target, test.layout);
    // The 3 selects the third plane, so the planar case turns 7 into 0, 0, 7. The other layouts
    // give the same result as without it.
    EXPECT_EQ(QD_WriteStrip(in, test.rows.data(), 3, 1), kOk);
    EXPECT_EQ(QD_WriteStrip(in, test.rows.data() + test.layout.stride, 3, 1), kOk);
    // The task keeps its own row position, and both rows of the image have been written.
    EXPECT_EQ(QD_WriteStrip(in, test.rows.data(), 3, 1), kBadParam);
    EXPECT_EQ(contentOf(target).samples, test.samples);
    EXPECT_TRUE(surroundIsClear(*findHandle<mrc::Image>(target)->raster()));

    ByteString back(test.rows.size());
    // A fresh reader with the same layout has to undo each conversion of the writer, down to the
    // fill bits.
    EXPECT_EQ(QD_RenderStep(reader(target, test.layout), back.data(), 3, 2), kOk);
    EXPECT_EQ(back, test.rows);
  }
}

TEST_F(QdApiTest, LinesMustLieInsideTheImage) {
  const Handle column = image(PixelType::kGray8, {1, 5});
  ByteString rows = {0, 1, 2, 3, 4};
  // Stores 0 to 4 from top to bottom, so each value read back tells which row it came from.
  ASSERT_EQ(QD_WriteStrip(writer(column, {0, 1}), rows.data(), 0, 5), kOk);

  const Handle up = reader(column, {kTaskBottomUp, 1});
  EXPECT_EQ(QD_ReadLines(up, rows.data(), 0, {}, 0, 1), kBadParam);
  EXPECT_EQ(QD_ReadLines(up, rows.data(), 0, {}, 2, 5), kBadParam);
  EXPECT_EQ(QD_ReadLines(up, rows.data(), 0, {}, 1, 5), kOk);
  EXPECT_EQ(rows, (ByteString{4, 3, 2, 1, 0}));

  const Handle down = reader(column, {0, 1});
  // In 32 bits 2 + 0xFFFFFFFF wraps to 1, which a check on the plain sum would let through.
  EXPECT_EQ(QD_ReadLines(down, rows.data(), 0, {}, 2, 0xFFFFFFFF), kBadParam);
  // Starting at column 1 leaves no pixel of an image one pixel wide.
  EXPECT_EQ(QD_ReadLines(down, rows.data(), 0, {1, 0}, 2, 1), kBadParam);
  EXPECT_EQ(QD_RenderStep(down, &rows[1], 0, 1), kOk);
  EXPECT_EQ(rows, (ByteString{2, 3, 2, 1, 0}));

  const Handle planar = reader(image(PixelType::kRgb, {1, 1}), {kTaskPlanar, 1});
  // An RGB image has planes 1 to 3, so plane 4 is refused.
  EXPECT_EQ(QD_RenderStep(planar, rows.data(), 4, 1), kBadParam);
}

TEST_F(QdApiTest, AWindowMayStartAtAnyPixel) {
  for (const auto& [type, format, picture] :
       {std::tuple{PixelType::kBitonal, kFormatBitonal, noise(80, 4, 1)},
        {PixelType::kGray4, kFormatGray4, noise(80, 4, 4)},
        {PixelType::kRgb, kFormatBgr24, noise(80, 4, 8, 3)}}) {
    const Handle source = image(type, {80, 4});
    const ByteString packed = picture.packed();
    // Picture packs sample 1 as a set bit, whereas a task without kTaskInvert expects it clear.
    // The four rows share packed evenly, which gives the stride.
    const RowLayout asPacked = {format == kFormatBitonal ? kTaskInvert : 0,
                                static_cast<int32_t>(packed.size() / 4)};
    ASSERT_EQ(QD_WriteStrip(writer(source, asPacked), packed.data(), 0, 4), kOk);

    ImageReader task(*findHandle<Instance>(qd));
    const auto stride = static_cast<int32_t>(strideOf(format, 41));
    // The starts cover each bit position within a byte, and both halves of a byte for four-bit
    // pixels. The last window, 39 + 41 = 80, touches the right edge. One reader is initialised
    // again for each window, so no state may carry over.
    for (int x = 0; x < 40; ++x) {
      ByteString rows(2 * stride);
      ASSERT_EQ(task.Init(*findHandle<mrc::Image>(source), {kTaskBgr, stride}, Box{x, 1, 41, 2}),
                kOk);
      ASSERT_EQ(task.ReadStrip(rows.data(), 0, 2), kOk);
      ASSERT_EQ(pictureOfRows(rows.data(), format, {41, 2}), picture.cropped(x, 1, 41, 2)) << x;
    }
  }
}

TEST(ReaderCore, MapsAnItemToWhatTheClipShowsOfIt) {
  const Picture item = noise(10, 10, 8, 3);
  MemoryStream stream(
      documentOf({imageOf(Picture(120, 120, 1)), imageOf(item).inLayer(kItemLayer, 100, {30, 60})})
          .write());
  mrcDecoder core;
  uint16_t pages = 0;
  ASSERT_TRUE(core.Init());
  ASSERT_EQ(core.Open(&stream, &pages), kOk);
  ASSERT_EQ(core.SelectPage(0), kOk);
  ASSERT_EQ(core.DecodeLayerItem(kLayerFurtherItems, 0), kOk);
  const LayerItemRecord& record = *core.GetRecord(kLayerFurtherItems, 0);

  const auto shownBy = [&](std::array<uint32_t, 4> clip) {
    VisiblePart part;
    // At this size the item covers columns 15 to 29 and rows 30 to 44 of the output, so one item
    // pixel spans 1.5 output pixels.
    EXPECT_EQ(core.SetOutputSize(60, 60, clip.data()), kOk);  // Half the page's size.
    EXPECT_EQ(core.MapRecordToOutput(record, &part), kOk);
    return part;
  };
  EXPECT_EQ(shownBy({0, 0, 14, 60}).coverage, Coverage::kNone);
  // A clip that ends at column 15 merely touches the item's left edge, which does not count as
  // showing it.
  EXPECT_EQ(shownBy({0, 0, 15, 60}).coverage, Coverage::kNone);
  // When the clip shows the item exactly, the record's own image is handed back, so there is
  // nothing extra to destroy.
  EXPECT_EQ(shownBy({15, 30, 15, 15}).image, record.image);

  // The clip meets the item in columns 18 to 29 and rows 30 to 35. That is 3 / 1.5 = 2 item
  // columns in, 12 / 1.5 = 8 wide and 6 / 1.5 = 4 high. The item starts 3 output rows below the
  // clip's top, and the offset gives this as 6 rows of the full-size page.
  const VisiblePart part = shownBy({18, 27, 30, 9});
  ASSERT_EQ(part.coverage, Coverage::kPart);
  EXPECT_EQ(part.offset, (Point{0, 6}));
  EXPECT_EQ(pictureOf(*findHandle<mrc::Image>(part.image)->raster()), item.cropped(2, 0, 8, 4));
  // A partly shown item comes as a new image, which the caller has to destroy.
  EXPECT_EQ(QD_DestroyImage(record.instance, part.image), kOk);
}

}  // namespace
}  // namespace mrc::test
