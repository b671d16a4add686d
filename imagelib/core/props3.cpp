// Creating and destroying rasters, and the rings of those that share a buffer.
#include <algorithm>
#include <cstring>
#include <memory>

#include "imagelib/core/pixr.h"
#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// Tells the release of a raster what to do with its pixel buffer: kFree gives it back once its
// last user goes, kKeep leaves it to whoever supplied it.
enum class Pixels { kFree, kKeep };

// Leaves the size to the geometry computation, and the colour model to w_buildPixr.
bool isCreatable(const PixrShape& shape) {
  return isCreatableLayout(shape.depth, shape.frame) && shape.channels >= 1 &&
         shape.channels <= kMaxChannels;
}

// Channel count, colour model and colormap keep the defaults of PixrShape.
PixrShape grayShape(Size size, int32_t depth, Resolution resolution, int32_t frame) {
  return {size.width, size.height, depth, resolution, frame};
}

// Puts a raster of `count` channels into the slot and has `describe(channel, index)` fill them in.
// Everything that can fail happens before the first change.
template <typename Describe>
IpwResult makeHeaders(const IPWState& state, int32_t count, PIXR** slot, Describe describe) {
  // An occupied slot keeps its record, which is constructed afresh in place. Whatever its old
  // contents pointed to is not released here.
  Owned<PIXR> header;
  if (!*slot) header = makeOwned<PIXR>(state.records());
  if (!*slot && !header) return kOutOfMemory;
  // Holds the channels until all of them exist, so running out of memory at the third frees the
  // first two and leaves the slot unchanged.
  std::array<Owned<PIXR>, kMaxChannels> channels;
  for (int32_t i = 0; count > 1 && i < count; ++i) {
    channels[i] = makeOwned<PIXR>(state.records());
    if (!channels[i]) return kOutOfMemory;
  }

  *slot = std::construct_at(header ? header.release() : *slot);
  PIXR& pixr = **slot;
  // Must be set before channelOf is called below, which goes by the count to choose between the
  // raster and its entries.
  pixr.channelCount = static_cast<uint16_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    // With a single channel none was allocated, so this stores null and `describe` fills in the
    // raster itself.
    pixr.channels[i] = channels[i].release();
    describe(channelOf(pixr, i), i);
  }
  return kOk;
}

// The steps of w_buildPixr for `channels` channels: for several, one before building each; for
// each, two before its stride and two before its origin, as the wrappers that compute them take
// their own. References take the steps without building, as they keep the strides and origins
// that their source stores.
IpwResult buildSteps(IPWState& state, int32_t channels) {
  constexpr int32_t kStepsPerChannel = 4;
  // One channel takes 4 steps; three take 3 * (1 + 4) = 15.
  const int32_t steps = channels > 1 ? channels * (1 + kStepsPerChannel) : kStepsPerChannel;
  for (int32_t i = 0; i < steps; ++i) MRC_TRY(yieldStep(state));
  return kOk;
}

// Makes `channel` a view of `height` rows of `source`, from `firstRow` on.
void share(PIXR& channel, PIXR& source, int32_t firstRow, int32_t height) {
  const ptrdiff_t offset = ptrdiff_t{firstRow} * source.bytesPerLine;
  // Copies every field, the ring links and `block` among them. `block` stays at the start of the
  // shared buffer, as that is the address to free; only the data pointer and framed origin move
  // down to the band.
  channel = source;
  channel.height = height;
  channel.dataBuffer += offset;
  channel.framedOrigin += offset;
  // The copied pointer needs a reference of its own, since each raster releases its map
  // separately.
  retainColorMap(channel.colormap);

  // Inserts the channel just before the source; its `previous` is already right, copied from the
  // source. If the source was alone, its `previous` is itself, so both links of each end up
  // pointing at the other.
  channel.next = &source;
  channel.previous->next = &channel;
  source.previous = &channel;
}

// Does the release itself, without taking steps, so it can't be stopped halfway. Attached channels
// are released first, through the same function.
void releasePixr(const IPWState& state, PIXR* pixr, Pixels pixels) {
  if (!pixr) return;
  for (PIXR* channel : pixr->channels) releasePixr(state, channel, pixels);
  // A raster that is its own neighbour is the last user of the buffer. In a larger ring the pixels
  // stay for the others, so rasters that share a buffer may be destroyed in any order.
  if (pixr->next == pixr && pixels == Pixels::kFree) state.pixels().release(pixr->block);
  pixr->next->previous = pixr->previous;
  pixr->previous->next = pixr->next;
  releaseColorMap(state, pixr->colormap);
  state.records().destroy(pixr);
}

// An abort ends the counting of steps, not the release.
IpwResult destroy(IPWState* state, PIXR** slot, Pixels pixels) {
  IPW_REQUIRE(state, slot, kNullPointer);
  if (!*slot) return kOk;
  // Empties the slot first, so it is null afterwards even if an abort is reported. It also lets
  // releasePixr skip channels that the loop below has already destroyed.
  PIXR* pixr = std::exchange(*slot, nullptr);
  IpwResult result = pixr->channelCount == 1 ? yieldStep(*state) : kOk;
  // Each of several channels is destroyed as a raster of its own, after a step of this one.
  for (int32_t i = 0; pixr->channelCount > 1 && i < pixr->channelCount; ++i) {
    // After a failure the remaining channels are left for releasePixr, which frees them without
    // steps. Three channels take 6 steps if nothing fails: one here and one inside each call.
    if (!failed(result)) result = yieldStep(*state);
    if (!failed(result)) result = destroy(state, &pixr->channels[i], pixels);
  }
  releasePixr(*state, pixr, pixels);
  IPW_TRY(state, result);
  return kOk;
}

// Zeroes all of a new buffer but the whole words of its image.
void clearSurround(const PIXR& channel, int32_t bufferSize) {
  const PlaneView plane = viewOf(channel);
  // The division drops a partly filled last word, so that its unused bits are zeroed too. At depth
  // 1 a width of 70 gives 70 / 32 = 2 words, or 8 bytes; the word with the last 6 pixels counts as
  // surround.
  const int64_t imageBytes = int64_t{plane.width} * plane.depth / kWordBits * kWordBytes;
  uint8_t* gap = channel.block;
  // Each pass clears from the end of one row's whole words to the start of the next row. The first
  // gap starts at the block, and so takes in the frame above the image.
  for (int32_t y = 0; y < plane.height; ++y) {
    std::memset(gap, 0, plane.row(y) - gap);
    gap = plane.row(y) + imageBytes;
  }
  // Clears what follows the last row, up to the slack at the end. With a height of 0 the loop
  // doesn't run and this zeroes the whole buffer.
  std::memset(gap, 0, channel.block + bufferSize - gap);
}

using Build = IpwResult (*)(IPWState*, const PixrShape&, std::span<uint8_t* const>, PIXR**);

// The one-channel creators make a header over their buffer.
IpwResult buildHeader(IPWState* state, const PixrShape& shape, std::span<uint8_t* const> buffers,
                      PIXR** slot) {
  return w_createPixrHeader(state, shape.size(), shape.depth, shape.resolution, shape.frame,
                            buffers[0], slot);
}

// Allocates a buffer for each channel, has `build` make the raster over them, then hands them to
// it. The slot is written only on success, and a raster it held before is overwritten, not
// destroyed.
IpwResult create(IPWState* state, const PixrShape& shape, AllocMode mode, PIXR** slot,
                 Build build = w_buildPixr) {
  IPW_REQUIRE(state, slot, kNullPointer);
  IPW_REQUIRE(state, isCreatable(shape), kInvalidParameter);
  PixrGeometry geometry;
  // Refuses a size that doesn't fit before anything is allocated, and supplies the buffer size
  // needed for clearing.
  IPW_TRY(state, i_computePixrGeometry(*state, shape.size(), shape.depth, shape.frame, &geometry));

  std::array<uint8_t*, kMaxChannels> buffers = {};
  // Frees the buffers already obtained if a later allocation or the build fails.
  std::array<Owned<uint8_t>, kMaxChannels> owners;
  for (int32_t i = 0; i < shape.channels; ++i) {
    IPW_STEP(state,
             w_allocPixrData(state, shape.size(), shape.depth, shape.frame, mode, &buffers[i]));
    owners[i] = Owned<uint8_t>(buffers[i], {&state->pixels()});
  }
  PIXR* pixr = nullptr;
  IPW_STEP(state, build(state, shape, buffers, &pixr));
  // From here the raster answers for the buffers. Nothing between the build and `made` can fail,
  // so no buffer is left without an owner or with two.
  for (int32_t i = 0; i < shape.channels; ++i) channelOf(*pixr, i).block = owners[i].release();
  OwnedPixr made(state, pixr);
  // kCalloc buffers are zero already. If a step is refused here, `made` releases the raster and
  // its buffers.
  for (int32_t i = 0; mode == AllocMode::kAlloc && i < shape.channels; ++i) {
    // Zeroing a frame is a step of its own.
    if (shape.frame != 0) IPW_TRY(state, yieldStep(*state));
    clearSurround(channelOf(*pixr, i), geometry.bufferSize);
  }
  *slot = made.release();
  return kOk;
}

// Copies the shape, not the pixels. All channels take the shape of the source's primary channel
// and share its colormap.
IpwResult createLike(IPWState* state, const PIXR* source, AllocMode mode, PIXR** emptySlot) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_STEP(state, checkAnyPixr(state, source));
  IPW_STEP(state, create(state, shapeOf(*source), mode, emptySlot));
  return kOk;
}

}  // namespace

// The buffers stay the caller's if this fails. The steps that can be refused and the allocations
// come before the slot is changed.
IpwResult w_buildPixr(IPWState* state, const PixrShape& shape, std::span<uint8_t* const> buffers,
                      PIXR** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  IPW_REQUIRE(state, isCreatable(shape) && isValid(shape.colorModel), kInvalidParameter);
  IPW_REQUIRE(state, std::ssize(buffers) >= shape.channels, kNullPointer);
  PixrGeometry geometry;
  // Strides are equal for all channels, but offsets are kept for each, as they depend on the
  // address of its buffer.
  std::array<int64_t, kMaxChannels> offsets = {};
  // Each of several channels is built as a raster of its own, after a step of this one.
  for (int32_t i = 0; i < shape.channels; ++i) {
    if (shape.channels > 1) IPW_TRY(state, yieldStep(*state));
    IPW_STEP(state,
             w_computePixrGeometry(state, shape.size(), shape.depth, shape.frame, &geometry));
    IPW_STEP(state, w_computePixrDataOffset(state, buffers[i], geometry.bytesPerLine, shape.depth,
                                            shape.frame, &offsets[i]));
  }
  const auto describe = [&](PIXR& channel, int32_t index) {
    channel.width = shape.width;
    channel.height = shape.height;
    channel.depth = shape.depth;
    channel.bytesPerLine = geometry.bytesPerLine;
    channel.frame = shape.frame;
    channel.resolution = shape.resolution;
    channel.colorModel = shape.colorModel;
    // Adds a reference for each channel and leaves the caller's alone, unlike w_setPixrColormap,
    // which takes it over.
    channel.colormap = retainColorMap(shape.colormap);
    // Must come after the stride, depth and frame are set, as placeInBlock reads them from the
    // channel.
    placeInBlock(channel, buffers[index], offsets[index]);
  };
  IPW_TRY(state, makeHeaders(*state, shape.channels, slot, describe));
  return kOk;
}

IpwResult w_createPixr(IPWState* state, Size size, int32_t depth, Resolution resolution,
                       int32_t frame, PIXR** slot) {
  return create(state, grayShape(size, depth, resolution, frame), AllocMode::kCalloc, slot,
                buildHeader);
}
// The whole words of the image are left unset, but the frame, padding and slack are still zeroed
// by `create`.
IpwResult w_createPixrNoClear(IPWState* state, Size size, int32_t depth, Resolution resolution,
                              int32_t frame, PIXR** slot) {
  return create(state, grayShape(size, depth, resolution, frame), AllocMode::kAlloc, slot,
                buildHeader);
}
IpwResult w_createPixrChannels(IPWState* state, const PixrShape& shape, PIXR** slot) {
  return create(state, shape, AllocMode::kCalloc, slot);
}
IpwResult w_createPixrChannelsNoClear(IPWState* state, const PixrShape& shape, PIXR** slot) {
  return create(state, shape, AllocMode::kAlloc, slot);
}
IpwResult w_createPixrLike(IPWState* state, const PIXR* source, PIXR** emptySlot) {
  return createLike(state, source, AllocMode::kCalloc, emptySlot);
}
IpwResult w_createPixrLikeNoClear(IPWState* state, const PIXR* source, PIXR** emptySlot) {
  return createLike(state, source, AllocMode::kAlloc, emptySlot);
}

// The buffer must be as large as i_computePixrGeometry demands. Use w_destroyPixrHeader to keep it
// afterwards; w_destroyPixr would give it to the allocator in `state`.
IpwResult w_createPixrHeader(IPWState* state, Size size, int32_t depth, Resolution resolution,
                             int32_t frame, uint8_t* buffer, PIXR** slot) {
  IPW_REQUIRE(state, slot && buffer, kNullPointer);
  IPW_STEP(state,
           w_buildPixr(state, grayShape(size, depth, resolution, frame), {&buffer, 1}, slot));
  return kOk;
}

IpwResult w_createPixrReference(IPWState* state, PIXR* source, PIXR** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  IPW_STEP(state, checkAnyPixr(state, source));
  // Making the header in place would wipe the very source that is to be shared.
  if (*slot == source) return kOk;
  const auto describe = [&](PIXR& channel, int32_t index) {
    PIXR& shared = channelOf(*source, index);
    share(channel, shared, 0, shared.height);
  };
  IPW_STEP(state, buildSteps(*state, source->channelCount));
  IPW_TRY(state, makeHeaders(*state, source->channelCount, slot, describe));
  return kOk;
}

IpwResult w_createPixrBandReference(IPWState* state, PIXR* source, int32_t firstRow, int32_t height,
                                    PIXR** emptySlot) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_STEP(state, checkAnyPixr(state, source));
  // Tests the rows on one channel and applies them to all. An accepted band still needs its
  // source's buffer, which the ring keeps until the last of them goes.
  IPW_REQUIRE(state, viewOf(*source).hasRows(firstRow, height), kOutOfBounds);
  const auto describe = [&](PIXR& channel, int32_t index) {
    share(channel, channelOf(*source, index), firstRow, height);
  };
  IPW_STEP(state, buildSteps(*state, source->channelCount));
  IPW_TRY(state, makeHeaders(*state, source->channelCount, emptySlot, describe));
  return kOk;
}

// The new raster takes the channels over and will destroy them with itself. They all get the given
// model and the resolution of the first; their sizes are not compared.
IpwResult w_assemblePixrChannels(IPWState* state, std::span<PIXR* const> channels, ColorModel model,
                                 PIXR** emptySlot) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_REQUIRE(state, channels.size() >= 2 && channels.size() <= kMaxChannels && isValid(model),
              kInvalidParameter);
  IPW_REQUIRE(state, std::count(channels.begin(), channels.end(), nullptr) == 0, kNullPointer);
  Owned<PIXR> pixr = makeOwned<PIXR>(state->records());
  IPW_REQUIRE(state, pixr, kOutOfMemory);
  Resolution resolution;
  // The last call that can fail, placed before the first change, so that on failure the channels
  // are unaltered and still the caller's.
  IPW_STEP(state, w_getPixrResolution(state, channels[0], &resolution));

  pixr->channelCount = static_cast<uint16_t>(channels.size());
  std::copy(channels.begin(), channels.end(), pixr->channels.begin());
  for (PIXR* channel : channels) {
    channel->colorModel = model;
    channel->resolution = resolution;
  }
  *emptySlot = pixr.release();
  return kOk;
}

IpwResult w_destroyPixr(IPWState* state, PIXR** slot) {
  return destroy(state, slot, Pixels::kFree);
}
IpwResult w_destroyPixrHeader(IPWState* state, PIXR** slot) {
  return destroy(state, slot, Pixels::kKeep);
}

// Stops at the first failure: the slots up to and including the failing one are empty, and the
// later ones still hold their rasters.
IpwResult w_destroyPixrArray(IPWState* state, std::span<PIXR*> slots) {
  for (PIXR*& slot : slots) IPW_STEP(state, w_destroyPixr(state, &slot));
  return kOk;
}

// Releases without taking steps, so it works on failure paths too. The replacement must not be the
// raster already held, as that one is destroyed.
void OwnedPixr::reset(PIXR* replacement) {
  if (PIXR* old = std::exchange(pixr_, replacement)) releasePixr(*state_, old, Pixels::kFree);
}

IpwResult w_addFrame(IPWState*, const PIXR*, PIXR**) { return kNotImplemented; }
IpwResult w_addBorder(IPWState*) { return kNotImplemented; }
IpwResult w_removeFrame(IPWState*) { return kNotImplemented; }

}  // namespace mrc
