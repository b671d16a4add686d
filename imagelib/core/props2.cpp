// The validity check of a raster, and the checking access to its properties.
#include <algorithm>
#include <functional>

#include "imagelib/core/pixr_buffer.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// A depth without a flag of its own gives 0, which shares no bit with a mask. A depth of 3 or 32
// therefore fails w_checkPixr whatever depths the caller accepts.
uint32_t depthFlag(int32_t depth) {
  switch (depth) {
    case 1: return kDepth1;
    case 2: return kDepth2;
    case 4: return kDepth4;
    case 8: return kDepth8;
    case 10: return kDepth10;
    case 12: return kDepth12;
    case 16: return kDepth16;
    default: return 0;
  }
}
// Works like depthFlag: a count other than 1 and kColorChannels gives 0 and is refused under every
// mask, although w_setPixrChannelCount stores such counts.
uint32_t channelFlag(int32_t count) {
  return count == 1 ? kOneChannel : count == kColorChannels ? kThreeChannels : 0;
}
uint32_t frameFlag(int32_t frame) { return frame == 0 ? kUnframed : frame == kFrame ? kFramed : 0; }
uint32_t orderFlag(int32_t order) { return order == 0 ? kOrder0 : order == 1 ? kOrder1 : 0; }

// A raster of one channel is its own channel and leaves its `channels` entries null, so only
// counts above 1 are searched, and only the entries in use.
bool hasDetachedChannel(const PIXR& pixr) {
  return pixr.channelCount > 1 &&
         std::count(pixr.channels.begin(), pixr.channels.begin() + pixr.channelCount, nullptr) > 0;
}

// `first` has to be channel 0, whose colour model decides for the whole raster: for the two RGB
// models the channel at index 1 stands for the raster, for the others the one at index 0.
int32_t primaryIndex(const PIXR& first) {
  const bool rgb =
      first.colorModel == ColorModel::kRgb || first.colorModel == ColorModel::kRgbVariant;
  return rgb ? 1 : 0;
}

// `property` is a field of PIXR or a function of one.
template <typename Property, typename T>
IpwResult get(IPWState* state, const PIXR* pixr, Property property, T* value) {
  // The check has to come before the read, as primaryChannelOf follows channel pointers without
  // testing them.
  IPW_STEP(state, checkAnyPixr(state, pixr));
  IPW_REQUIRE(state, value, kNullPointer);
  *value = std::invoke(property, primaryChannelOf(*pixr));
  return kOk;
}

// Writes the value to each channel, so that the channels agree and `get`, which reads the primary
// one, returns what was set. Callers pass the outcome of their range test as `acceptable`; a
// refused value changes nothing. Only the field is written: neither pixels nor fields derived from
// it are adjusted.
template <typename T>
IpwResult set(IPWState* state, PIXR* pixr, T PIXR::*field, T value, bool acceptable = true) {
  IPW_STEP(state, checkAnyPixr(state, pixr));
  IPW_REQUIRE(state, acceptable, kInvalidParameter);
  for (int32_t i = 0; i < pixr->channelCount; ++i) channelOf(*pixr, i).*field = value;
  return kOk;
}

// Guards the setters of data pointers: a buffer belongs to one channel, so it can't be set for
// several at once as a width can.
IpwResult checkOneChannel(IPWState* state, const PIXR* pixr) {
  return w_checkPixr(state, pixr, kAnyOrder, kAnyDepth, kOneChannel, kAnyFrame);
}

// Steps over the frame to the first pixel of the image. Null stays null instead of becoming a
// small invalid address, and callers such as w_getPixrLineAddress rely on that to detect missing
// data.
uint8_t* imageOrigin(const PIXR& channel) {
  if (!channel.framedOrigin) return nullptr;
  return channel.framedOrigin + frameOffset(channel.bytesPerLine, channel.depth, channel.frame);
}

// The sum is formed in 64 bits and then clamped: a size of 2147483647 with a frame of 16 gives
// 2147483679, which is returned as 2147483647 instead of wrapping to a negative number.
int32_t framed(int32_t size, int32_t frame) { return saturate<int32_t>(size + int64_t{2} * frame); }
int32_t framedWidth(const PIXR& channel) { return framed(channel.width, channel.frame); }
int32_t framedHeight(const PIXR& channel) { return framed(channel.height, channel.frame); }

}  // namespace

// A raster of one channel is returned itself and the index is ignored. With several, the index
// must be below the count and the channel attached, as neither is tested here.
const PIXR& channelOf(const PIXR& pixr, int32_t channel) {
  return pixr.channelCount == 1 ? pixr : *pixr.channels[channel];
}

PIXR& channelOf(PIXR& pixr, int32_t channel) {
  return pixr.channelCount == 1 ? pixr : *pixr.channels[channel];
}

// Takes the colour model from channel 0 rather than from `pixr`: in a raster of several channels
// the builders and setters fill in the fields of the channels, not those of the raster that holds
// them.
const PIXR& primaryChannelOf(const PIXR& pixr) {
  return channelOf(pixr, primaryIndex(channelOf(pixr, 0)));
}

// The channel count comes from the raster and all else from its primary channel. The colormap
// pointer is passed on without a new reference, so the shape must not outlive the raster's own.
PixrShape shapeOf(const PIXR& pixr) {
  const PIXR& primary = primaryChannelOf(pixr);
  return {primary.width, primary.height,    primary.depth,      primary.resolution,
          primary.frame, pixr.channelCount, primary.colorModel, primary.colormap};
}

// The view borrows the pixels and must not be used after they are released or moved. Its origin is
// null if the channel has no data.
PlaneView viewOf(const PIXR& pixr, int32_t channel) {
  const PIXR& plane = channelOf(pixr, channel);
  return {imageOrigin(plane), plane.bytesPerLine, plane.width,
          plane.height,       plane.depth,        plane.frame};
}

// Each mask holds the flags that the caller accepts. Depth, frame and byte order are tested on the
// primary channel alone; the other channels are only required to be attached.
IpwResult w_checkPixr(IPWState* state, const PIXR* pixr, uint32_t orders, uint32_t depths,
                      uint32_t channels, uint32_t frames) {
  IPW_REQUIRE(state, pixr, kPixrNull);
  // Tested before anything else, since the count decides whether `channels` is used and how far it
  // is searched.
  IPW_REQUIRE(state, channels & channelFlag(pixr->channelCount), kPixrChannels);
  const PIXR* primary = pixr;
  if (pixr->channelCount > 1) IPW_STEP(state, wp_getPixrPrimaryChannel(state, pixr, &primary));
  // Must stay ahead of the reads of `primary`. The lookup above refuses only a null channel 0, so
  // an RGB raster whose channel 1 is null arrives here with a null `primary`.
  IPW_REQUIRE(state, !hasDetachedChannel(*pixr), kPixrNull);
  IPW_REQUIRE(state, depths & depthFlag(primary->depth), kPixrDepth);
  IPW_REQUIRE(state, frames & frameFlag(primary->frame), kPixrFrame);
  IPW_REQUIRE(state, orders & orderFlag(primary->byteOrder), kPixrByteOrder);
  return kOk;
}

IpwResult w_getPixrWidth(IPWState* state, const PIXR* pixr, int32_t* width) {
  return get(state, pixr, &PIXR::width, width);
}
IpwResult w_getPixrHeight(IPWState* state, const PIXR* pixr, int32_t* height) {
  return get(state, pixr, &PIXR::height, height);
}
IpwResult w_getPixrDepth(IPWState* state, const PIXR* pixr, int32_t* depth) {
  return get(state, pixr, &PIXR::depth, depth);
}
IpwResult w_getPixrFrameWidth(IPWState* state, const PIXR* pixr, int32_t* frame) {
  return get(state, pixr, &PIXR::frame, frame);
}
IpwResult w_getPixrBytesPerLine(IPWState* state, const PIXR* pixr, int32_t* bytesPerLine) {
  return get(state, pixr, &PIXR::bytesPerLine, bytesPerLine);
}
IpwResult w_getPixrResolution(IPWState* state, const PIXR* pixr, Resolution* resolution) {
  return get(state, pixr, &PIXR::resolution, resolution);
}
IpwResult w_getPixrColorModel(IPWState* state, const PIXR* pixr, ColorModel* model) {
  return get(state, pixr, &PIXR::colorModel, model);
}
IpwResult w_getPixrByteOrder(IPWState* state, const PIXR* pixr, int32_t* order) {
  return get(state, pixr, &PIXR::byteOrder, order);
}
// Hands out the stored pointer without adding a reference, so the map still belongs to the raster
// and the caller must not release it on the strength of this call.
IpwResult w_getPixrColormap(IPWState* state, const PIXR* pixr, CMAP** map) {
  return get(state, pixr, &PIXR::colormap, map);
}
// Gives the corner of the frame, whereas w_getPixrImageData gives the first pixel inside it.
// Without a frame the two are the same.
IpwResult w_getPixrFramedData(IPWState* state, const PIXR* pixr, uint8_t** framedOrigin) {
  return get(state, pixr, &PIXR::framedOrigin, framedOrigin);
}
IpwResult w_getPixrDataBuffer(IPWState* state, const PIXR* pixr, uint8_t** buffer) {
  return get(state, pixr, &PIXR::dataBuffer, buffer);
}
// Succeeds with a null origin when the raster has no data, so the caller has to test the result.
IpwResult w_getPixrImageData(IPWState* state, const PIXR* pixr, uint8_t** origin) {
  return get(state, pixr, imageOrigin, origin);
}
IpwResult w_getPixrFramedWidth(IPWState* state, const PIXR* pixr, int32_t* width) {
  return get(state, pixr, framedWidth, width);
}
IpwResult w_getPixrFramedHeight(IPWState* state, const PIXR* pixr, int32_t* height) {
  return get(state, pixr, framedHeight, height);
}

IpwResult w_setPixrWidth(IPWState* state, PIXR* pixr, int32_t width) {
  return set(state, pixr, &PIXR::width, width, width >= 0);
}
IpwResult w_setPixrHeight(IPWState* state, PIXR* pixr, int32_t height) {
  return set(state, pixr, &PIXR::height, height, height >= 0);
}
IpwResult w_setPixrDepth(IPWState* state, PIXR* pixr, int32_t depth) {
  return set(state, pixr, &PIXR::depth, depth, depth >= 1);
}
IpwResult w_setPixrFrameWidth(IPWState* state, PIXR* pixr, int32_t frame) {
  return set(state, pixr, &PIXR::frame, frame, frame >= 0);
}
IpwResult w_setPixrBytesPerLine(IPWState* state, PIXR* pixr, int32_t bytesPerLine) {
  return set(state, pixr, &PIXR::bytesPerLine, bytesPerLine);
}
IpwResult w_setPixrResolution(IPWState* state, PIXR* pixr, Resolution resolution) {
  return set(state, pixr, &PIXR::resolution, resolution);
}
IpwResult w_setPixrColorModel(IPWState* state, PIXR* pixr, ColorModel model) {
  return set(state, pixr, &PIXR::colorModel, model);
}
// Accepts 0 and 1, the orders that have a flag. It only relabels the raster; the bytes of the
// pixels are not swapped.
IpwResult w_setPixrByteOrder(IPWState* state, PIXR* pixr, int32_t order) {
  return set(state, pixr, &PIXR::byteOrder, order, orderFlag(order) != 0);
}

// Takes over the caller's reference to the map. A null map leaves the raster as it is and doesn't
// remove the map it has.
IpwResult w_setPixrColormap(IPWState* state, PIXR* pixr, CMAP* map) {
  IPW_STEP(state, checkAnyPixr(state, pixr));
  if (!map) return kOk;
  // All channels are tested before one is changed, so a refusal leaves the raster untouched and
  // the reference with the caller.
  for (int32_t i = 0; i < pixr->channelCount; ++i) {
    IPW_REQUIRE(state, !channelOf(*pixr, i).colormap, kPixrColormap);
  }
  for (int32_t i = 0; i < pixr->channelCount; ++i) {
    // Each channel releases its map on its own in releasePixr, so each needs a reference: the
    // first gets the caller's, and for three channels two more are added.
    channelOf(*pixr, i).colormap = i == 0 ? map : retainColorMap(map);
  }
  return kOk;
}

IpwResult w_setPixrFramedData(IPWState* state, PIXR* pixr, uint8_t* framedOrigin) {
  IPW_STEP(state, checkOneChannel(state, pixr));
  pixr->framedOrigin = framedOrigin;
  return kOk;
}

// Sets `block`, the pointer that releasePixr frees, together with `dataBuffer`. The framed origin
// is left alone and has to be set by w_setPixrFramedData, and the former buffer is not released.
IpwResult w_setPixrDataBuffer(IPWState* state, PIXR* pixr, uint8_t* buffer) {
  IPW_STEP(state, checkOneChannel(state, pixr));
  pixr->dataBuffer = pixr->block = buffer;
  return kOk;
}

// Tests for null only, not the whole raster, so it also works while channels are still being
// attached.
IpwResult w_getPixrChannelCount(IPWState* state, const PIXR* pixr, int32_t* count) {
  IPW_REQUIRE(state, pixr, kPixrNull);
  IPW_REQUIRE(state, count, kNullPointer);
  *count = pixr->channelCount;
  return kOk;
}

// The count must be set before w_setPixrChannel can fill the entries. Lowering it releases
// nothing, but releasePixr walks the whole array and so still finds channels beyond the count.
IpwResult w_setPixrChannelCount(IPWState* state, PIXR* pixr, int32_t count) {
  IPW_REQUIRE(state, pixr, kPixrNull);
  IPW_REQUIRE(state, count >= 1 && count <= kMaxChannels, kInvalidParameter);
  pixr->channelCount = static_cast<uint16_t>(count);
  return kOk;
}

// The channel remains the raster's. For a raster of one channel it is the raster itself; otherwise
// it may be null, with kOk, where no channel is attached.
IpwResult w_getPixrChannel(IPWState* state, PIXR* pixr, int32_t index, PIXR** channel) {
  IPW_REQUIRE(state, channel, kNullPointer);
  IPW_REQUIRE(state, pixr, kPixrNull);
  int32_t count = 0;
  IPW_STEP(state, w_getPixrChannelCount(state, pixr, &count));
  IPW_REQUIRE(state, index >= 0 && index < count, kInvalidParameter);
  *channel = count == 1 ? pixr : pixr->channels[index];
  return kOk;
}

// The raster takes the channel over and destroys it with itself. A former channel is overwritten,
// not destroyed, so it can be taken out by fetching it first and then storing null.
IpwResult w_setPixrChannel(IPWState* state, PIXR* pixr, int32_t index, PIXR* channel) {
  IPW_REQUIRE(state, pixr, kPixrNull);
  int32_t count = 0;
  IPW_STEP(state, w_getPixrChannelCount(state, pixr, &count));
  IPW_REQUIRE(state, count > 1 && index >= 0 && index < count, kInvalidParameter);
  pixr->channels[index] = channel;
  return kOk;
}

IpwResult w_getPixrPrimaryChannel(IPWState* state, const PIXR* pixr, const PIXR** channel) {
  IPW_REQUIRE(state, channel, kNullPointer);
  int32_t count = 0;
  IPW_STEP(state, w_getPixrChannelCount(state, pixr, &count));
  if (count > 1) {
    IPW_STEP(state, wp_getPixrPrimaryChannel(state, pixr, channel));
  } else {
    *channel = pixr;
  }
  return kOk;
}

// Leaves the null tests of its arguments to the caller and refuses a raster of one channel. The
// channel it returns may still be null, as only channel 0 is tested.
IpwResult wp_getPixrPrimaryChannel(IPWState* state, const PIXR* pixr, const PIXR** channel) {
  IPW_REQUIRE(state, pixr->channelCount > 1, kInternalError);
  IPW_REQUIRE(state, pixr->channels[0], kPixrNull);
  *channel = pixr->channels[primaryIndex(*pixr->channels[0])];
  return kOk;
}

// Computes the stride that a new raster of this shape would get, which may differ from the stored
// one, as it depends on the word size in `state`. At depth 1 without a frame, 70 pixels take 12
// bytes with 4-byte words and 16 with 8-byte ones.
IpwResult w_computePixrBytesPerLine(IPWState* state, const PIXR* pixr, int32_t* bytesPerLine) {
  IPW_STEP(state, checkAnyPixr(state, pixr));
  IPW_REQUIRE(state, bytesPerLine, kNullPointer);
  const PixrShape shape = shapeOf(*pixr);
  PixrGeometry geometry;
  IPW_STEP(state, w_computePixrGeometry(state, shape.size(), shape.depth, shape.frame, &geometry));
  *bytesPerLine = geometry.bytesPerLine;
  return kOk;
}

// Uses `size` first for the stride, then multiplies it by the framed height. Rounded-up rows and
// alignment slack are not counted: 70 by 10 pixels at depth 1, unframed with 4-byte words, give
// 120 bytes, while the buffer has 388.
IpwResult w_getPixrFramedDataSize(IPWState* state, const PIXR* pixr, int32_t* size) {
  IPW_STEP(state, w_computePixrBytesPerLine(state, pixr, size));
  *size *= framedHeight(primaryChannelOf(*pixr));  // Below the buffer size, which was seen to fit.
  return kOk;
}

// Each output may be null to leave it out. `origins` needs an entry for each channel and can
// receive nulls; the stride and the size are the primary channel's.
IpwResult w_getPixrImageLayout(IPWState* state, const PIXR* pixr, uint8_t** origins,
                               int32_t* bytesPerLine, int32_t* width, int32_t* height) {
  IPW_STEP(state, checkAnyPixr(state, pixr));
  for (int32_t i = 0; origins && i < pixr->channelCount; ++i) origins[i] = viewOf(*pixr, i).origin;
  const PIXR& primary = primaryChannelOf(*pixr);
  if (bytesPerLine) *bytesPerLine = primary.bytesPerLine;
  if (width) *width = primary.width;
  if (height) *height = primary.height;
  return kOk;
}

IpwResult w_getPixrLineAddress(IPWState* state, const PIXR* pixr, int32_t row, uint8_t** address) {
  IPW_REQUIRE(state, pixr && address, kNullPointer);
  IPW_STEP(state, checkAnyPixr(state, pixr));
  const PlaneView plane = viewOf(primaryChannelOf(*pixr));
  // Rows count from the top of the image, so those of the frame can't be reached, and an image of
  // height 0 has no valid row.
  IPW_REQUIRE(state, row >= 0 && row < plane.height, kOutOfBounds);
  IPW_REQUIRE(state, plane.origin, kNoImageData);
  *address = plane.row(row);
  return kOk;
}

}  // namespace mrc
