// The ritual of a w_ wrapper: count down the yield procedure, take a step, report a failure.
#pragma once

#include "imagelib/core/ipw_state.h"

namespace mrc {

// Calls the yield procedure now, whatever the countdown says.
inline IpwResult yieldNow(const IPWState& state) {
  return state.yield.proc ? IpwResult{state.yield.proc(state.yield.user)} : IpwResult::kOk;
}

inline IpwResult yieldStep(IPWState& state) {
  if (!state.yield.proc || --state.yieldCountdown != 0) return IpwResult::kOk;
  state.yieldCountdown = state.yield.interval;
  return yieldNow(state);
}

// Reports `code` under the name of the unit at `path` and gives it back.
[[gnu::cold]] IpwResult reportFailure(const IPWState* state, const char* path, int32_t line,
                                      IpwResult code);

}  // namespace mrc

// Reports `code` from here; the value of the expression is the code.
#define IPW_FAIL(state, code) ::mrc::reportFailure(state, __FILE__, __LINE__, code)

// Reports and returns `code` unless the condition holds.
#define IPW_REQUIRE(state, condition, code)         \
  do {                                              \
    if (!(condition)) return IPW_FAIL(state, code); \
  } while (false)

// Reports and returns the call's failure, without counting a step.
#define IPW_TRY(state, ...)                                                           \
  do {                                                                                \
    if (const ::mrc::IpwResult ipwResult_ = (__VA_ARGS__); ::mrc::failed(ipwResult_)) \
      return IPW_FAIL(state, ipwResult_);                                             \
  } while (false)

// One step of a wrapper. When the yield procedure objects, the call is not made.
#define IPW_STEP(state, ...)                    \
  do {                                          \
    IPW_TRY(state, ::mrc::yieldStep(*(state))); \
    IPW_TRY(state, __VA_ARGS__);                \
  } while (false)
