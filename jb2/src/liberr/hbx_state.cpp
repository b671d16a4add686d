// Creates and destroys the JBIG2 library's state and its optional parts.
#include "jb2/src/liberr/hbx_state.h"

#include "base/scope_guard.h"
#include "imagelib/core/ipw_state.h"
#include "jb2/src/liberr/hbx_sm_alloc.h"

namespace mrc {
namespace {

using enum HbxResult;

// Builds a state in steps and takes it down through HbxState_destroy, whether creation fails
// halfway or the caller is done. The allocator goes in first, because the handler, the pool and
// the image-library states are all made with it, and the record itself is freed last. Until the
// handler record exists, failures go to the handler in the options. The numbers of image-library
// results are carried over unchanged.
HbxResult fromImageLibrary(IpwResult result) { return HbxResult{static_cast<int32_t>(result)}; }

// A caller's allocator must bring all four procedures and a pool both of its own. Leaving either
// out altogether is fine.
bool isComplete(const HbxStateOptions& options) {
  const HbxMemFuncs* memory = options.memory;
  if (memory && !(memory->alloc && memory->calloc && memory->realloc && memory->free)) return false;
  return !options.pool || (options.pool->alloc && options.pool->free);
}

HbxSmPool* ownPoolOf(const HbxState& state) { return static_cast<HbxSmPool*>(state.pool.context); }

HbxResult makeOwnPool(HbxState& state) {
  HbxSmPool* set = nullptr;
  // The set keeps this address as its owner, so the state must stay where it is from here on.
  MRC_TRY(hbxSmCreate(&state, &set));
  state.pool = {set, hbxSmAlloc, hbxSmFree};
  state.flags |= HbxState::kOwnsPool;
  return kOk;
}

HbxResult equip(HbxState& state, const HbxStateOptions& options) {
  // The handler comes first so that failures in the later steps are reported. It is made only when
  // there is a procedure, so a state's handler, if not null, has one to call; hbxTrace relies on
  // that.
  if (options.handler.fn) MRC_TRY(hbxErrCreate(state.memory, options.handler, &state.handler));
  if (options.pool) {
    state.pool = *options.pool;
  } else {
    MRC_TRY(makeOwnPool(state));
  }
  if (options.makeIpwState) MRC_TRY(HbxState_createIPWState(&state));
  if (options.makeInPlaceIpwState) MRC_TRY(HbxState_initIPWState(&state));
  return kOk;
}

}  // namespace

HbxResult HbxState_create(const HbxStateOptions& options, HbxState** out) {
  if (!out || !isComplete(options)) return options.handler.report(kNullPointer);
  const Allocator& memory = options.memory ? *options.memory : kHeap;
  HbxState* state = makeOwned<HbxState>(memory).release();
  if (!state) return options.handler.report(kOutOfMemory);
  // This must precede the guard below, as destroying the state frees through this copy.
  state->memory = memory;
  if (!options.memory) state->flags |= HbxState::kUsesHeap;

  // Undoing works on a state that is only partly equipped: its pointers start out null, and
  // kOwnsPool is set only once the pool exists.
  ScopeGuard undo([&] { static_cast<void>(HbxState_destroy(&state)); });
  MRC_TRY(equip(*state, options));
  undo.dismiss();
  *out = state;
  return kOk;
}

HbxResult HbxState_destroy(HbxState** slot) {
  if (!slot || !*slot) return kOk;
  HbxState* state = std::exchange(*slot, nullptr);
  // A caller's pool has no such flag and is left alone.
  if (state->flags & HbxState::kOwnsPool) {
    HbxSmPool* set = ownPoolOf(*state);
    hbxSmDestroy(&set);
  }
  // Neither can fail once it has a state.
  static_cast<void>(HbxState_freeIPWState(state));
  static_cast<void>(HbxState_destroyIPWState(state));
  // The image-library states were given this handler as their error context, so it goes after
  // them.
  hbxErrDestroy(state->memory, &state->handler);
  const Allocator memory = state->memory;  // A copy: the set is part of what it frees.
  memory.destroy(state);
  return kOk;
}

HbxResult HbxState_createIPWState(HbxState* state) {
  if (!state) return kInvalidParameter;
  // A second call keeps the existing state and succeeds.
  if (state->ipwState) return kOk;
  return fromImageLibrary(w_createIPWState(state->memory, state->memory,
                                           {hbxIpwError, state->handler}, {}, &state->ipwState));
}

HbxResult HbxState_destroyIPWState(HbxState* state) {
  return state ? fromImageLibrary(w_destroyIPWState(&state->ipwState)) : kInvalidParameter;
}

HbxResult HbxState_initIPWState(HbxState* state) {
  if (!state) return kInvalidParameter;
  if (state->inPlaceIpwState) return kOk;
  size_t size = 0;
  MRC_TRY(fromImageLibrary(i_getIPWStateSize(&size)));
  void* block = state->memory.allocate(size);
  HBX_REQUIRE(*state, block, kOutOfMemory);

  // The block is stored in the state only after it has been initialised, so until then this guard
  // is what frees it.
  ScopeGuard undo([&] { state->memory.release(block); });
  MRC_TRY(fromImageLibrary(i_initIPWState(block, state->memory, state->memory,
                                          {hbxIpwError, state->handler}, {}, size)));
  undo.dismiss();
  state->inPlaceIpwState = static_cast<IPWState*>(block);
  return kOk;
}

HbxResult HbxState_freeIPWState(HbxState* state) {
  if (!state) return kInvalidParameter;
  state->memory.release(std::exchange(state->inPlaceIpwState, nullptr));
  return kOk;
}

void hbxIpwError(void* handler, const char* text) {
  // The context is null when the state was made without a handler.
  if (!handler) return;
  static_cast<void>(static_cast<HbxErrHandler*>(handler)->report(kImageLibraryReport, text));
}

HbxResult HbxState_setPoolClasses(HbxState* state, uint32_t mask) {
  if (!state) return kInvalidParameter;
  if (!(state->flags & HbxState::kOwnsPool)) return kOk;
  HBX_REQUIRE(*state, ownPoolOf(*state), kNullPointer);
  hbxSmSetClasses(*ownPoolOf(*state), mask);
  return kOk;
}

HbxResult hbxReport(const HbxState& state, HbxResult code, const char* text) {
  // The code comes back even when nobody listens, so callers can return this call directly.
  return state.handler ? state.handler->report(code, text) : code;
}

HbxResult hbxReport(const HbxState& state, const char* text) {
  return hbxReport(state, kBadData, text);
}

}  // namespace mrc
