// Rasters: geometry, creation, sharing, properties and destruction.
#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum IpwResult;

// A map from newMap() has no owner until w_setPixrColormap attaches it to a raster. One that is
// never attached stays allocated and fails the fixture's count of live blocks.
class PixrTest : public ImagelibTest {
 protected:
  CMAP* newMap() { return makeOwned<CMAP>(state->records()).release(); }
};

// At depth 8 with a frame of 32, a line of 100 pixels takes 100 + 2 * 32 = 164 bytes, a multiple
// of 4, but 168 when padded to 8. The large cases pass 32 bits: 65472 + 64 is 65536, whose square
// is 2^32 bytes, 2^28 pixels of 8 bits make 2^31 bits, and INT32_MAX rows leave no room for the
// frame.
TEST_F(PixrTest, GeometryPadsToWordsAndRefusesWhatDoesNotFit) {
  const struct {
    Size size;
    int depth, frame;
    bool longWords;
    IpwResult result;
    int bytesPerLine, bufferSize;
  } cases[] = {
      {{100, 50}, 1, 32, false, kOk, 24, 128 * 24 + 4},
      {{100, 50}, 8, 32, false, kOk, 164, 116 * 164 + 4},
      {{100, 50}, 8, 32, true, kOk, 168, 120 * 168 + 4},
      {{13, 7}, 16, 0, false, kOk, 28, 228},
      {{0, 0}, 1, 0, false, kOk, 0, 4},
      {{65472, 65472}, 8, 32, false, kOutOfMemory},
      {{1 << 28, 0}, 8, 0, false, kOutOfMemory},
      {{0, INT32_MAX}, 1, 32, false, kOutOfMemory},
      {{-1, 5}, 1, 0, false, kInvalidParameter},
      {{5, 5}, 0, 0, false, kInvalidParameter},
  };
  // The refused cases leave out the last two numbers, so the geometry has to read zero after a
  // refusal.
  for (const auto& c : cases) {
    state->useMmx = c.longWords;
    PixrGeometry geometry;
    EXPECT_EQ(w_computePixrGeometry(state, c.size, c.depth, c.frame, &geometry), c.result);
    EXPECT_EQ(geometry.bytesPerLine, c.bytesPerLine);
    EXPECT_EQ(geometry.bufferSize, c.bufferSize);
  }
}

TEST_F(PixrTest, LongWordsAlignTheImageInTheCallersBuffer) {
  state->useMmx = true;
  // The storage starts on an 8-byte boundary, so the buffer handed over is off by 4, with exactly
  // 120 * 168 + 4 bytes left behind it. The 4 spare bytes bring the image back onto a boundary,
  // after 32 frame lines of 168 bytes and 32 frame pixels.
  std::vector<uint64_t> storage(120 * 168 / 8 + 1);
  uint8_t* buffer = reinterpret_cast<uint8_t*>(storage.data()) + 4;
  PIXR* pixr = nullptr;
  ASSERT_EQ(w_createPixrHeader(state, {100, 50}, 8, {}, kFrame, buffer, &pixr), kOk);
  EXPECT_EQ(viewOf(*pixr).origin, buffer + 168 * 32 + 32 + 4);
  EXPECT_EQ(w_destroyPixrHeader(state, &pixr), kOk);
}

TEST_F(PixrTest, AnUnclearedRasterHasAZeroFrameAndPadding) {
  for (const int depth : {1, 2, 4, 8, 16, 32}) {
    for (const int width : {0, 1, 32, 45}) {
      state->useMmx = width == 1;
      OwnedPixr pixr(state);
      ASSERT_EQ(w_createPixrNoClear(state, {width, 3}, depth, {}, kFrame, pixr.slot()), kOk);
      EXPECT_TRUE(surroundIsClear(*pixr)) << width << " pixels of " << depth << " bits";
    }
  }
}

TEST_F(PixrTest, CreatorsCleanUpAfterEveryRefusedAllocation) {
  const OwnedPixr source = rasterOf(noise(9, 9, 8, 3));
  CMAP* map = newMap();
  ASSERT_EQ(w_setPixrColormap(state, source.get(), map), kOk);
  const PixrShape shape = shapeOf(*source);
  const std::function<IpwResult(PIXR**)> creators[] = {
      [&](PIXR** slot) {
        return w_createPixr(state, {9, 9}, 1, {}, 0, slot);
      },
      [&](PIXR** slot) { return w_createPixrChannelsNoClear(state, shape, slot); },
      [&](PIXR** slot) { return w_createPixrLike(state, source.get(), slot); },
      [&](PIXR** slot) { return w_createPixrReference(state, source.get(), slot); },
      [&](PIXR** slot) { return w_createPixrBandReference(state, source.get(), 2, 3, slot); },
  };
  for (const auto& create : creators) {
    // The temporary owner lives until the end of the return statement, so the raster of the last,
    // unhindered run is destroyed before the live blocks are compared.
    expectCleanOutOfMemory([&] { return create(OwnedPixr(state).slot()); });
    // One reference for each channel of `source`: whatever a creator added for its own channels is
    // gone again.
    EXPECT_EQ(map->references, 3u);
  }
  EXPECT_EQ(pictureOf(*source), noise(9, 9, 8, 3));
}

TEST_F(PixrTest, AFailedBuildLeavesAReusedHeaderAndTheBuffersAlone) {
  const OwnedPixr colors = rasterOf(noise(9, 9, 8, 3));
  OwnedPixr reused = rasterOf(noise(5, 5, 1));
  // Two allocations pass and the third is refused, so the failure comes after work has begun. This
  // creator accepts a slot that already holds a raster, and must not touch that raster before the
  // new one is complete.
  memory.failAfter(2);
  EXPECT_EQ(w_createPixrReference(state, colors.get(), reused.slot()), kOutOfMemory);
  EXPECT_EQ(pictureOf(*reused), noise(5, 5, 1));
}

TEST_F(PixrTest, CreatorsRefuseBadArguments) {
  PIXR* slot = nullptr;
  EXPECT_EQ(w_createPixr(state, {9, 9}, 3, {}, 0, &slot), kInvalidParameter);
  EXPECT_EQ(w_createPixr(state, {9, 9}, 1, {}, 16, &slot), kInvalidParameter);
  EXPECT_EQ(w_createPixrChannels(state, {.depth = 1, .channels = 5}, &slot), kInvalidParameter);
  EXPECT_EQ(w_createPixrChannels(state, {.depth = 1, .colorModel = ColorModel{7}}, &slot),
            kInvalidParameter);
  EXPECT_EQ(w_createPixrLike(state, blank({9, 9, 32}).get(), &slot), kPixrDepth);
  OwnedPixr pixr = blank({9, 9, 8});
  // Unlike w_createPixrReference, this creator wants an empty slot.
  EXPECT_EQ(w_createPixrLike(state, pixr.get(), pixr.slot()), kExpectedNull);
  EXPECT_EQ(w_createPixrBandReference(state, pixr.get(), 5, 5, &slot), kOutOfBounds);
  PIXR* const incomplete[] = {pixr.get(), nullptr};
  EXPECT_EQ(w_assemblePixrChannels(state, incomplete, ColorModel::kRgb, &slot), kNullPointer);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(PixrTest, SharedPixelsLiveUntilTheLastOfTheirRingEvenAcrossAResize) {
  const Picture picture = noise(37, 9, 8, 3);
  OwnedPixr source = rasterOf(picture), whole(state), band(state);
  state->useMmx = true;  // A new raster would now get another stride.
  ASSERT_EQ(w_createPixrReference(state, source.get(), whole.slot()), kOk);
  ASSERT_EQ(w_createPixrBandReference(state, whole.get(), 2, 4, band.slot()), kOk);
  state->useMmx = false;
  // The height comes first because w_reallocPixrData takes no size and works from the header. Both
  // references must still see the old pixels afterwards.
  ASSERT_EQ(w_setPixrHeight(state, source.get(), 900), kOk);
  ASSERT_EQ(w_reallocPixrData(state, source.get()), kOk);

  source.reset();
  EXPECT_EQ(pictureOf(*whole), picture);
  // With this the band is the last holder, and has to keep the pixels alive alone.
  whole.reset();
  EXPECT_EQ(pictureOf(*band), picture.cropped(0, 2, 37, 4));
}

TEST_F(PixrTest, AnAbortedDestructionStillReleasesEverything) {
  const OwnedPixr source = blank({.depth = 8, .channels = 3});
  PIXR* reference = nullptr;
  ASSERT_EQ(w_createPixrReference(state, source.get(), &reference), kOk);
  // An interval of 1 and a result that is never 0 refuse each step. The procedure stays installed,
  // so `source` is destroyed under it too when the test ends.
  ASSERT_EQ(i_setIPWStateYield(state, {1, [](void*) { return 14; }}), kOk);
  EXPECT_EQ(w_destroyPixr(state, &reference), kAborted);
  EXPECT_EQ(reference, nullptr);
}

TEST_F(PixrTest, GettersAnswerForThePrimaryChannelAndSettersWriteAll) {
  // Channel 0 is wider than the others, so a width tells which channel answered: under kRgb it is
  // 100, not channel 0, while under kLab the framed 120 + 64 = 184 is channel 0.
  PIXR* const channels[] = {blank({120, 5, 8, k300Dpi}).release(), blank({100, 5, 8}).release(),
                            blank({100, 5, 8}).release()};
  OwnedPixr pixr(state);
  ASSERT_EQ(w_assemblePixrChannels(state, channels, ColorModel::kRgb, pixr.slot()), kOk);
  EXPECT_EQ(shapeOf(*pixr).resolution, k300Dpi);
  const auto read = [&](auto getter) {
    int32_t value = -1;
    EXPECT_EQ(getter(state, pixr.get(), &value), kOk);
    return value;
  };
  EXPECT_EQ(read(w_getPixrWidth), 100);
  EXPECT_EQ(read(w_getPixrFramedDataSize), 164 * 69);
  ASSERT_EQ(w_setPixrColorModel(state, pixr.get(), ColorModel::kLab), kOk);
  EXPECT_EQ(read(w_getPixrFramedWidth), 184);
  ASSERT_EQ(w_setPixrWidth(state, pixr.get(), 200), kOk);
  EXPECT_EQ(channels[2]->width, 200);
  // The new width leaves the stored stride at 120 + 64 = 184; the computed one follows it to 200 +
  // 64 = 264.
  EXPECT_EQ(read(w_getPixrBytesPerLine), 184);
  EXPECT_EQ(read(w_computePixrBytesPerLine), 264);

  uint8_t* line = nullptr;
  EXPECT_EQ(w_getPixrLineAddress(state, pixr.get(), 5, &line), kOutOfBounds);
  EXPECT_EQ(w_setPixrDepth(state, pixr.get(), 0), kInvalidParameter);
  EXPECT_EQ(w_setPixrChannelCount(state, pixr.get(), 5), kInvalidParameter);
  EXPECT_EQ(w_setPixrDataBuffer(state, pixr.get(), nullptr), kPixrChannels);
  EXPECT_EQ(w_getPixrWidth(state, pixr.get(), nullptr), kNullPointer);
  // The raster is checked before the output pointer, so two nulls answer kPixrNull.
  EXPECT_EQ(w_getPixrWidth(state, nullptr, nullptr), kPixrNull);

  // `detached` takes over channel 0, and the next call must empty the raster's slot for it, or
  // both would destroy the channel.
  const OwnedPixr detached(state, channels[0]);
  ASSERT_EQ(w_setPixrChannel(state, pixr.get(), 0, nullptr), kOk);
  EXPECT_EQ(checkAnyPixr(state, pixr.get()), kPixrNull);
}

TEST_F(PixrTest, TheCheckNamesTheFirstThingWrong) {
  const OwnedPixr pixr = blank({9, 9, 8});
  // Each call corrects the mistake named by the one before and keeps the later ones, which shows
  // the order: channels, depth, frame, byte order.
  EXPECT_EQ(w_checkPixr(state, pixr.get(), kOrder1, kDepth1, kThreeChannels, kUnframed),
            kPixrChannels);
  EXPECT_EQ(w_checkPixr(state, pixr.get(), kOrder1, kDepth1, kOneChannel, kUnframed), kPixrDepth);
  EXPECT_EQ(w_checkPixr(state, pixr.get(), kOrder1, kDepth8, kOneChannel, kUnframed), kPixrFrame);
  EXPECT_EQ(w_checkPixr(state, pixr.get(), kOrder1, kDepth8, kOneChannel, kFramed), kPixrByteOrder);
  EXPECT_EQ(checkAnyPixr(state, blank({.depth = 8, .channels = 2}).get()), kPixrChannels);
}

TEST_F(PixrTest, AColorMapIsNeverReplacedNorPartlyAttachedAndNoMapChangesNothing) {
  const OwnedPixr pixr = blank({.depth = 8, .channels = 3});
  CMAP* const first = newMap();
  ASSERT_EQ(w_setPixrColormap(state, &channelOf(*pixr, 2), first), kOk);
  CMAP second;
  // Channel 2 already has a map, so the whole call is refused and channel 0 must not keep one
  // either.
  EXPECT_EQ(w_setPixrColormap(state, pixr.get(), &second), kPixrColormap);
  EXPECT_EQ(channelOf(*pixr, 0).colormap, nullptr);
  const size_t reported = reports.size();
  EXPECT_EQ(w_setPixrColormap(state, pixr.get(), nullptr), kOk);
  EXPECT_EQ(reports.size(), reported);
  EXPECT_EQ(channelOf(*pixr, 2).colormap, first);
  EXPECT_EQ(first->references, 1u);
}

}  // namespace
}  // namespace mrc::test
