// The state of an error diffusion that runs on from band to band.
#include "Mrc/src/qd/dither_state.h"

#include <utility>

#include "Mrc/src/qd/image.h"
#include "imagelib/ops/left_out.h"

namespace mrc {

using enum QK_RESULT;

DitherState::~DitherState() {
  if (active_) static_cast<void>(Finish());
}

QK_RESULT DitherState::Init(Image& target) {
  bandRows_ = target.GetHeight();
  if (active_) return kInternalError;
  target_ = &target;
  // A failed start leaves the state inactive, so the destructor will not try to finish it.
  active_ = !failed(w_ditherFloydInit(state()));
  return active_ ? kOk : kInternalError;
}

QK_RESULT DitherState::Process(const Image& source) {
  int32_t rowsLeft = source.GetHeight();
  // Whole bands first, then the remainder row by row: with bandRows_ 16, a source of 40 rows takes
  // two band calls and eight single ones. Testing bandRows_ > 0 keeps a zero from looping forever.
  for (; bandRows_ > 0 && rowsLeft >= bandRows_; rowsLeft -= bandRows_) {
    MRC_TRY(IpwToResult(w_ditherFloydProcess(state())));
  }
  for (; rowsLeft > 0; --rowsLeft) MRC_TRY(IpwToResult(w_ditherFloydSingleProcess(state())));
  return kOk;
}

QK_RESULT DitherState::Finish() {
  if (!active_ || failed(w_ditherFloydFinish(state()))) return kInternalError;
  active_ = false;
  target_ = nullptr;
  return kOk;
}

bool FinishContext::TakeDitherState(DitherState& from) {
  if (!from.active_) return true;
  if (dither_.active_) return false;
  // Clearing the flag in `from` leaves a single state whose destructor finishes the diffusion.
  dither_.active_ = std::exchange(from.active_, false);
  dither_.bandRows_ = std::exchange(from.bandRows_, 0);
  return true;
}

}  // namespace mrc
