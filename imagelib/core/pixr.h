// PIXR, the raster record: what it holds, how it is made and ended, and who owns it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "imagelib/core/colormap.h"
#include "imagelib/core/ipw_state.h"
#include "imagelib/core/plane.h"

namespace mrc {

inline constexpr int32_t kMaxChannels = 4;
inline constexpr int32_t kColorChannels = 3;

// The models without a name here, up to kLast, are accepted and never interpreted.
enum class ColorModel : int32_t {
  kRgb = 1,
  kRgbVariant = 2,
  kLab = 3,
  kOneChannel = 5,  // Gray levels, bilevel pixels or palette indices.
  kLast = 6,
};

constexpr bool isValid(ColorModel model) {
  return model >= ColorModel::kRgb && model <= ColorModel::kLast;
}

// Stored as given; by convention dots per inch in 16.16 fixed point.
struct Resolution {
  static constexpr int kFractionBits = 16;

  uint32_t x = 0;
  uint32_t y = 0;

  static constexpr Resolution fromDpi(uint32_t xDpi, uint32_t yDpi) {
    return {xDpi << kFractionBits, yDpi << kFractionBits};
  }
  friend constexpr bool operator==(Resolution, Resolution) = default;
};

// All that describes a raster apart from its pixels.
struct PixrShape {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;  // Bits per pixel in each channel.
  Resolution resolution;
  int32_t frame = kFrame;  // 0 or kFrame.
  int32_t channels = 1;
  ColorModel colorModel = ColorModel::kOneChannel;
  CMAP* colormap = nullptr;

  Size size() const { return {width, height}; }
};

// Either one channel of pixels, or a table of one-channel rasters, which it owns. Outside the core
// it is read through shapeOf and viewOf, or the checking operations of properties.h.
struct PIXR {
  uint16_t channelCount = 1;
  std::array<PIXR*, kMaxChannels> channels = {};  // The only other field used by several channels.

  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t bytesPerLine = 0;  // Frame and padding included.
  int32_t frame = 0;
  int32_t byteOrder = 0;
  Resolution resolution;
  ColorModel colorModel = ColorModel::kOneChannel;
  CMAP* colormap = nullptr;
  uint8_t* dataBuffer = nullptr;
  uint8_t* framedOrigin = nullptr;  // The frame's top left corner.

  // The rasters that share a block form a ring, whose last member frees it. In a band reference,
  // dataBuffer points into the block's middle.
  uint8_t* block = nullptr;
  PIXR* next = this;
  PIXR* previous = this;
};

using ColorPlanes = std::array<PlaneView, kColorChannels>;

// These trust their raster: it has passed w_checkPixr, or is the caller's own.
const PIXR& channelOf(const PIXR& pixr, int32_t channel);
PIXR& channelOf(PIXR& pixr, int32_t channel);
const PIXR& primaryChannelOf(const PIXR& pixr);
PixrShape shapeOf(const PIXR& pixr);
PlaneView viewOf(const PIXR& pixr, int32_t channel = 0);
inline ColorPlanes colorPlanesOf(const PIXR& pixr) {
  return {viewOf(pixr, 0), viewOf(pixr, 1), viewOf(pixr, 2)};
}

// Creation. Depths are 1, 2, 4, 8, 16 and 32, and a size may be 0. The NoClear forms leave the
// pixels undefined, but zero the frame and the padding of each line. A failure leaves the slot as
// it was. The first two make one channel with no colour map.
IpwResult w_createPixr(IPWState* state, Size size, int32_t depth, Resolution resolution,
                       int32_t frame, PIXR** slot);
IpwResult w_createPixrNoClear(IPWState* state, Size size, int32_t depth, Resolution resolution,
                              int32_t frame, PIXR** slot);
IpwResult w_createPixrChannels(IPWState* state, const PixrShape& shape, PIXR** slot);
IpwResult w_createPixrChannelsNoClear(IPWState* state, const PixrShape& shape, PIXR** slot);
IpwResult w_createPixrLike(IPWState* state, const PIXR* source, PIXR** emptySlot);
IpwResult w_createPixrLikeNoClear(IPWState* state, const PIXR* source, PIXR** emptySlot);

// Rasters over existing pixels. A header found in `slot` is overwritten without regard to what it
// held. The caller's own buffers are word-aligned and as large as w_computePixrGeometry says.
IpwResult w_buildPixr(IPWState* state, const PixrShape& shape, std::span<uint8_t* const> buffers,
                      PIXR** slot);
IpwResult w_createPixrHeader(IPWState* state, Size size, int32_t depth, Resolution resolution,
                             int32_t frame, uint8_t* buffer, PIXR** slot);
IpwResult w_createPixrReference(IPWState* state, PIXR* source, PIXR** slot);
IpwResult w_createPixrBandReference(IPWState* state, PIXR* source, int32_t firstRow, int32_t height,
                                    PIXR** emptySlot);
// The new raster adopts the channels, which all take `model` and the first one's resolution.
IpwResult w_assemblePixrChannels(IPWState* state, std::span<PIXR* const> channels, ColorModel model,
                                 PIXR** emptySlot);

// Destruction empties the slot and releases everything, even when the yield procedure objects.
// The Header form leaves the pixel buffers alone.
IpwResult w_destroyPixr(IPWState* state, PIXR** slot);
IpwResult w_destroyPixrHeader(IPWState* state, PIXR** slot);
IpwResult w_destroyPixrArray(IPWState* state, std::span<PIXR*> slots);

IpwResult w_addFrame(IPWState* state, const PIXR* source, PIXR** slot);
IpwResult w_addBorder(IPWState* state);
IpwResult w_removeFrame(IPWState* state);

// Owns a raster, and remembers the state whose memory it came from.
class OwnedPixr {
 public:
  OwnedPixr() = default;
  explicit OwnedPixr(IPWState* state, PIXR* pixr = nullptr) : state_(state), pixr_(pixr) {}
  OwnedPixr(OwnedPixr&& other) noexcept : state_(other.state_), pixr_(other.release()) {}
  OwnedPixr& operator=(OwnedPixr&& other) noexcept {
    reset(other.release());
    state_ = other.state_;
    return *this;
  }
  ~OwnedPixr() { reset(); }

  PIXR* get() const { return pixr_; }
  PIXR& operator*() const { return *pixr_; }
  explicit operator bool() const { return pixr_ != nullptr; }

  // For an operation that fills or reuses a slot.
  PIXR** slot() { return &pixr_; }
  [[nodiscard]] PIXR* release() { return std::exchange(pixr_, nullptr); }
  void reset(PIXR* replacement = nullptr);

 private:
  IPWState* state_ = nullptr;
  PIXR* pixr_ = nullptr;
};

}  // namespace mrc
