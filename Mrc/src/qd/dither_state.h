// The state of an error diffusion that runs on from band to band.
//
// The image library leaves error diffusion out, so no state ever becomes active.
#pragma once

#include <cstdint>

#include "Mrc/src/support/api_object.h"

namespace mrc {

class Image;

class DitherState final : public ApiObject {
 public:
  explicit DitherState(ApiContext& owner) : ApiObject(owner) {}
  ~DitherState() override;

  // Every failure of these two is kInternalError.
  QK_RESULT Init(Image& target);
  QK_RESULT Finish();
  // Dithers the rows of `source` into the target.
  QK_RESULT Process(const Image& source);

  bool active() const { return active_; }
  void setTarget(Image* target) { target_ = target; }

 private:
  friend class FinishContext;

  bool active_ = false;
  Image* target_ = nullptr;
  int32_t bandRows_ = 0;
};

// What the API hands out besides instances and tasks.
class ImageElement : public ApiObject {
 protected:
  using ApiObject::ApiObject;
};

// Takes over an error diffusion that a finished render task leaves pending.
class FinishContext final : public ImageElement {
 public:
  explicit FinishContext(ApiContext& owner) : ImageElement(owner), dither_(owner) {}

  // False when both states are active.
  [[nodiscard]] bool TakeDitherState(DitherState& from);

 private:
  DitherState dither_;
};

}  // namespace mrc
