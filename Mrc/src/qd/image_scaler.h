// ImageScaler, the tables that an image keeps from one band to the next.
#pragma once

#include <cstdint>

#include "Mrc/src/qd/pixel_type.h"
#include "Mrc/src/support/api_object.h"
#include "base/buffer.h"
#include "imagelib/ops/dither.h"
#include "imagelib/ops/rescale.h"
#include "imagelib/ops/scale_to_gray.h"

namespace mrc {

class Image;

// Each table is rebuilt only when it is asked for with other parameters. Reducing and dithering
// displace one another.
class ImageScaler final : public ApiObject {
 public:
  explicit ImageScaler(ApiContext& owner) : ApiObject(owner) {}
  ~ImageScaler() override { ReleaseAll(); }

  QK_RESULT PrepareRescale(const Image& image, Size size);
  // For `bandWidth` columns from `bandX` on, of a bitonal image reduced to `output`.
  QK_RESULT PrepareReduce(const Image& source, int32_t bandX, int32_t bandWidth, Size output);
  // For the default palette of `type`. All channels pass through the 256 entries of `map` first.
  QK_RESULT PrepareOrderedDither(PixelType type, const uint8_t* map);

  void ReleaseAll();
  void ReleaseRescale();
  void ReleaseDither();
  void ReleaseBandState();
  void ReleaseTable();

  const RescaleTable* rescaleTable() const { return rescale_; }
  // Reduces the part `band` of a bitonal image reduced to `output` into the top of a gray-4 image.
  // Bands of the same columns share one preparation.
  QK_RESULT reduce(const Image& source, Size output, const Box& band, Image& target);
  // Fills an image of the prepared type from a rectangle of a colour image.
  QK_RESULT dither(const Image& source, const Box& rect, Point phase, Image& target) const;

 private:
  ArbScaleToGrayTab* table_ = nullptr;
  ArbScaleToGrayColTab* bandState_ = nullptr;
  OrderedDitherTable* dither_ = nullptr;
  RescaleTable* rescale_ = nullptr;

  // What the tables were built for, where they do not say so themselves.
  int32_t bandX_ = 0;
  int32_t bandWidth_ = 0;
  PixelType ditherType_ = PixelType::kNone;
  Buffer<uint8_t> ditherMap_;
  Size rescaleSource_;
};

}  // namespace mrc
