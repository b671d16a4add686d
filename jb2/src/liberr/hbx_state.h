// HbxState, which every object of the JBIG2 library points back to: memory and error reports.
//
// An operation that fails reports its code once, where the failure arises; callers that pass it on
// stay silent.
#pragma once

#include <cstdint>
#include <memory>

#include "base/allocator.h"
#include "jb2/src/liberr/hbx_err_control.h"

namespace mrc {

struct IPWState;

using HbxMemFuncs = Allocator;

// Hands out small blocks by size class; see hbxSmClassSize.
struct HbxPoolFuncs {
  void* context = nullptr;
  HbxResult (*alloc)(void* context, int32_t sizeClass, void** block) = nullptr;
  void (*free)(void* context, int32_t sizeClass, void* block) = nullptr;
};

struct HbxState {
  static constexpr uint32_t kOwnsPool = 1;
  static constexpr uint32_t kUsesHeap = 2;

  HbxMemFuncs memory;
  HbxPoolFuncs pool;
  HbxErrHandler* handler = nullptr;  // Null: nothing is reported.
  IPWState* ipwState = nullptr;
  IPWState* inPlaceIpwState = nullptr;
  uint32_t flags = 0;
};

struct HbxStateOptions {
  const HbxMemFuncs* memory = nullptr;  // Null: the C runtime's heap.
  const HbxPoolFuncs* pool = nullptr;   // Null: a pool set of the state's own.
  HbxErrHandler handler;
  bool makeIpwState = false;
  bool makeInPlaceIpwState = false;
};

// Whatever was made under a state must be freed before the state is.
HbxResult HbxState_create(const HbxStateOptions& options, HbxState** out);
HbxResult HbxState_destroy(HbxState** slot);

// Image-library states that share this state's memory and report through it.
HbxResult HbxState_createIPWState(HbxState* state);
HbxResult HbxState_destroyIPWState(HbxState* state);
HbxResult HbxState_initIPWState(HbxState* state);
HbxResult HbxState_freeIPWState(HbxState* state);
void hbxIpwError(void* handler, const char* text);

// Leaves a caller's pool set alone.
HbxResult HbxState_setPoolClasses(HbxState* state, uint32_t mask);

// Reports `code` and gives it back. A message without a code tells what is wrong with the data.
[[gnu::cold]] HbxResult hbxReport(const HbxState& state, HbxResult code,
                                  const char* text = nullptr);
[[gnu::cold]] HbxResult hbxReport(const HbxState& state, const char* text);

inline void hbxTrace(const HbxState& state, const char* format, int32_t value) {
  if (state.handler) state.handler->fn(state.handler->ctx, kHbxTraceItem, format, value);
}

// Turns the answer of a Buffer or Vector into a result.
inline HbxResult hbxAllocated(const HbxState& state, bool allocated) {
  return allocated ? HbxResult::kOk : hbxReport(state, HbxResult::kOutOfMemory);
}

// Owns an object of the library, and hands it to the operation `end` when done.
template <auto end>
struct HbxEnder {
  void operator()(auto* object) const { static_cast<void>(end(object)); }
};
template <typename T, auto end>
using HbxOwned = std::unique_ptr<T, HbxEnder<end>>;

// Moves `object` into the state's memory.
template <typename T, typename Ender>
HbxResult hbxNew(const HbxState& state, T object, std::unique_ptr<T, Ender>& out) {
  out.reset(makeOwned<T>(state.memory, std::move(object)).release());
  return hbxAllocated(state, out != nullptr);
}

}  // namespace mrc

// Reports and returns unless the condition holds. The other arguments are those of hbxReport.
#define HBX_REQUIRE(state, condition, ...)                         \
  do {                                                             \
    if (!(condition)) return ::mrc::hbxReport(state, __VA_ARGS__); \
  } while (false)
