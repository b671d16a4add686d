// Validating a raster, and reading and writing its properties with validation.
#pragma once

#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// The flags of w_checkPixr. There is none for depth 32.
inline constexpr uint32_t kDepth1 = 0x0001;
inline constexpr uint32_t kDepth2 = 0x0002;
inline constexpr uint32_t kDepth4 = 0x0004;
inline constexpr uint32_t kDepth8 = 0x0008;
inline constexpr uint32_t kDepth10 = 0x0010;
inline constexpr uint32_t kDepth12 = 0x0020;
inline constexpr uint32_t kDepth16 = 0x0040;
inline constexpr uint32_t kOneChannel = 0x0080;
inline constexpr uint32_t kThreeChannels = 0x0100;
inline constexpr uint32_t kOrder0 = 0x0200;
inline constexpr uint32_t kOrder1 = 0x0400;
inline constexpr uint32_t kUnframed = 0x0800;
inline constexpr uint32_t kFramed = 0x1000;

inline constexpr uint32_t kGrayDepths = kDepth4 | kDepth8;
inline constexpr uint32_t kDepthUpTo8 = kDepth1 | kDepth2 | kDepth4 | kDepth8;
inline constexpr uint32_t kAnyDepth = kDepthUpTo8 | kDepth10 | kDepth12 | kDepth16;
inline constexpr uint32_t kAnyChannels = kOneChannel | kThreeChannels;
inline constexpr uint32_t kAnyOrder = kOrder0 | kOrder1;
inline constexpr uint32_t kAnyFrame = kUnframed | kFramed;

// Tests presence, channels, depth, frame and byte order, in that order.
IpwResult w_checkPixr(IPWState* state, const PIXR* pixr, uint32_t orders, uint32_t depths,
                      uint32_t channels, uint32_t frames);

// Accepts whatever w_checkPixr can accept.
inline IpwResult checkAnyPixr(IPWState* state, const PIXR* pixr) {
  return w_checkPixr(state, pixr, kAnyOrder, kAnyDepth, kAnyChannels, kAnyFrame);
}

// What most operations ask: byte order 0 and a frame.
inline IpwResult checkFramedPixr(IPWState* state, const PIXR* pixr, uint32_t depths,
                                 uint32_t channels) {
  return w_checkPixr(state, pixr, kOrder0, depths, channels, kFramed);
}

// A getter answers for the primary channel.
IpwResult w_getPixrWidth(IPWState* state, const PIXR* pixr, int32_t* width);
IpwResult w_getPixrHeight(IPWState* state, const PIXR* pixr, int32_t* height);
IpwResult w_getPixrDepth(IPWState* state, const PIXR* pixr, int32_t* depth);
IpwResult w_getPixrFrameWidth(IPWState* state, const PIXR* pixr, int32_t* frame);
IpwResult w_getPixrBytesPerLine(IPWState* state, const PIXR* pixr, int32_t* bytesPerLine);
IpwResult w_getPixrResolution(IPWState* state, const PIXR* pixr, Resolution* resolution);
IpwResult w_getPixrColorModel(IPWState* state, const PIXR* pixr, ColorModel* model);
IpwResult w_getPixrByteOrder(IPWState* state, const PIXR* pixr, int32_t* order);
IpwResult w_getPixrColormap(IPWState* state, const PIXR* pixr, CMAP** map);
IpwResult w_getPixrFramedData(IPWState* state, const PIXR* pixr, uint8_t** framedOrigin);
IpwResult w_getPixrDataBuffer(IPWState* state, const PIXR* pixr, uint8_t** buffer);

// A setter writes its field in every channel and recomputes nothing.
IpwResult w_setPixrWidth(IPWState* state, PIXR* pixr, int32_t width);
IpwResult w_setPixrHeight(IPWState* state, PIXR* pixr, int32_t height);
IpwResult w_setPixrDepth(IPWState* state, PIXR* pixr, int32_t depth);
IpwResult w_setPixrFrameWidth(IPWState* state, PIXR* pixr, int32_t frame);
IpwResult w_setPixrBytesPerLine(IPWState* state, PIXR* pixr, int32_t bytesPerLine);
IpwResult w_setPixrResolution(IPWState* state, PIXR* pixr, Resolution resolution);
IpwResult w_setPixrColorModel(IPWState* state, PIXR* pixr, ColorModel model);
IpwResult w_setPixrByteOrder(IPWState* state, PIXR* pixr, int32_t order);
// Takes over the caller's reference on success. A map is never replaced; no map changes nothing.
IpwResult w_setPixrColormap(IPWState* state, PIXR* pixr, CMAP* map);
// For one-channel rasters only.
IpwResult w_setPixrFramedData(IPWState* state, PIXR* pixr, uint8_t* framedOrigin);
IpwResult w_setPixrDataBuffer(IPWState* state, PIXR* pixr, uint8_t* buffer);

// A one-channel raster is its own channel 0. Setting a channel to null detaches it.
IpwResult w_getPixrChannelCount(IPWState* state, const PIXR* pixr, int32_t* count);
IpwResult w_setPixrChannelCount(IPWState* state, PIXR* pixr, int32_t count);
IpwResult w_getPixrChannel(IPWState* state, PIXR* pixr, int32_t index, PIXR** channel);
IpwResult w_setPixrChannel(IPWState* state, PIXR* pixr, int32_t index, PIXR* channel);
// The primary channel is green in an RGB raster, else the first.
IpwResult w_getPixrPrimaryChannel(IPWState* state, const PIXR* pixr, const PIXR** channel);
IpwResult wp_getPixrPrimaryChannel(IPWState* state, const PIXR* pixr, const PIXR** channel);

IpwResult w_getPixrImageData(IPWState* state, const PIXR* pixr, uint8_t** origin);
IpwResult w_getPixrFramedWidth(IPWState* state, const PIXR* pixr, int32_t* width);
IpwResult w_getPixrFramedHeight(IPWState* state, const PIXR* pixr, int32_t* height);
// The stride that a new raster of this shape would get.
IpwResult w_computePixrBytesPerLine(IPWState* state, const PIXR* pixr, int32_t* bytesPerLine);
IpwResult w_getPixrFramedDataSize(IPWState* state, const PIXR* pixr, int32_t* size);
// Every output is optional; `origins` takes one entry per channel.
IpwResult w_getPixrImageLayout(IPWState* state, const PIXR* pixr, uint8_t** origins,
                               int32_t* bytesPerLine, int32_t* width, int32_t* height);
IpwResult w_getPixrLineAddress(IPWState* state, const PIXR* pixr, int32_t row, uint8_t** address);

}  // namespace mrc
