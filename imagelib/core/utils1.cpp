// The wrappers that create, configure and destroy a library state, and the error report.
#include <cstdio>
#include <string_view>

#include "imagelib/core/ops_services.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;

// Bounds both the unit name and the whole report, terminator included.
constexpr size_t kReportCapacity = 100;

// Runs `inner` as one step of the state. The null check must precede IPW_STEP, which dereferences
// the state to count down. The arguments are taken by value, so an Allocator is copied on its way
// through.
template <auto inner, typename... Args>
IpwResult wrap(IPWState* state, Args... args) {
  IPW_REQUIRE(state, state, kNullState);
  IPW_STEP(state, inner(state, args...));
  return kOk;
}

}  // namespace

IpwResult w_createIPWState(const Allocator& pixels, const Allocator& records, ErrorHook error,
                           YieldHook yield, IPWState** slot) {
  // These failures are returned without a report, since there is no state yet whose error
  // procedure could be called.
  if (!slot) return kNullPointer;
  if (*slot) return kInvalidParameter;
  // A set of record procedures without a calloc is passed over in favour of the heap.
  const Allocator& source = records.calloc ? records : kHeap;
  Owned<IPWState> owner = makeOwned<IPWState>(source);
  if (!owner) return kOutOfMemory;

  IPWState* state = owner.get();
  // IPW_TRY rather than IPW_STEP, because the yield procedure and its countdown are not set up
  // until this call is done. From here on, `owner` gives the state's memory back on an early
  // return.
  IPW_TRY(state, i_initIPWState(state, pixels, records, error, yield, sizeof *state));
  IPW_STEP(state, w_strelMgrAttach(state));
  *slot = owner.release();
  return kOk;
}

IpwResult w_destroyIPWState(IPWState** slot) {
  if (!slot) return kNullPointer;
  IPWState* state = *slot;
  if (!state) return kOk;
  // The yield procedure can refuse this step. The slot then still holds the state, and the call
  // can be repeated.
  IPW_STEP(state, w_strelMgrDetach(state));
  const Allocator records = state->records();  // A copy: the set is part of what it frees.
  records.destroy(std::exchange(*slot, nullptr));
  return kOk;
}

void OwnedState::reset() {
  if (!state_) return;
  // With no yield procedure, yieldStep returns kOk at once, so the step in w_destroyIPWState
  // cannot be refused.
  state_->yield = {};
  static_cast<void>(w_destroyIPWState(&state_));  // Only the yield procedure could fail it.
}

IpwResult w_setIPWStateMemoryFunctions(IPWState* state, int32_t set, const Allocator& allocator) {
  return wrap<i_setIPWStateMemorySet>(state, set, allocator);
}
IpwResult w_setIPWStateErrorProc(IPWState* state, ErrorHook error) {
  return wrap<i_setIPWStateErrorProc>(state, error);
}
IpwResult w_getIPWStateErrorProc(IPWState* state, ErrorHook* error) {
  return wrap<i_getIPWStateErrorProc>(state, error);
}
// The step is counted before the inner call, so the procedure in place until now may be consulted
// and can refuse its own replacement.
IpwResult w_setIPWStateYield(IPWState* state, YieldHook yield) {
  return wrap<i_setIPWStateYield>(state, yield);
}
IpwResult w_getIPWStateYield(IPWState* state, YieldHook* yield) {
  return wrap<i_getIPWStateYield>(state, yield);
}
IpwResult w_setIPWStateStrelManager(IPWState* state, STRELMGR* manager) {
  return wrap<i_setIPWStateStrelManager>(state, manager);
}
IpwResult w_getIPWStateStrelManager(IPWState* state, STRELMGR** manager) {
  return wrap<i_getIPWStateStrelManager>(state, manager);
}
IpwResult w_setIPWStateUseMMX(IPWState* state, bool use) {
  return wrap<i_setIPWStateUseMMX>(state, use);
}
IpwResult w_getIPWStateUseMMX(IPWState* state, bool* use) {
  return wrap<i_getIPWStateUseMMX>(state, use);
}
IpwResult w_setIPWStateClearDest(IPWState* state, bool clear) {
  return wrap<i_setIPWStateClearDest>(state, clear);
}
IpwResult w_getIPWStateClearDest(IPWState* state, bool* clear) {
  return wrap<i_getIPWStateClearDest>(state, clear);
}
IpwResult w_pushIPWStateMemorySet(IPWState* state, int32_t set, const Allocator& procedures) {
  return wrap<i_pushIPWStateMemorySet>(state, set, procedures);
}
IpwResult w_popIPWStateMemorySet(IPWState* state, int32_t set) {
  return wrap<i_popIPWStateMemorySet>(state, set);
}

// This and the three functions below take no state, so they neither count a yield step nor report
// a failure.
void* w_forwardAlloc(size_t size, uint32_t flags, void* record) {
  return i_forwardAlloc(size, flags, record);
}
void* w_forwardCalloc(size_t count, size_t size, uint32_t flags, void* record) {
  return i_forwardCalloc(count, size, flags, record);
}
void* w_forwardRealloc(void* block, size_t size, uint32_t flags, void* record) {
  return i_forwardRealloc(block, size, flags, record);
}
void w_forwardFree(void* block, uint32_t flags, void* record) {
  i_forwardFree(block, flags, record);
}

void w_reportError(const IPWState* state, const char* unit, int32_t line, IpwResult code) {
  // A missing state or error procedure makes the report silent; callers still get their code from
  // reportFailure.
  if (!state || !state->error.proc) return;
  char text[kReportCapacity];
  // A report that is too long is cut, and still worth sending.
  if (std::snprintf(text, sizeof text, "--DOVivu Error-- File:%s Line:%ld Error: %ld\n", unit,
                    long{line}, static_cast<long>(code)) > 0) {
    // The text lives on this function's stack, so the procedure must copy what it wants to keep.
    state->error.proc(state->error.user, text);
  }
}

// Cuts the path down to its stem: "imagelib/core/rectops.cpp" is reported as "src\rectops".
// Handing the code back lets IPW_FAIL stand in a return statement.
IpwResult reportFailure(const IPWState* state, const char* path, int32_t line, IpwResult code) {
  std::string_view stem = path;
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is kept.
  stem.remove_prefix(stem.rfind('/') + 1);
  // Relies on the file name having an extension, as the length to cut is counted from its last
  // dot.
  stem.remove_suffix(stem.size() - stem.rfind('.'));
  char unit[kReportCapacity];
  // The stem is a view into the path and does not end in a null, hence the explicit length.
  std::snprintf(unit, sizeof unit, "src\\%.*s", static_cast<int>(stem.size()), stem.data());
  w_reportError(state, unit, line, code);
  return code;
}

}  // namespace mrc
