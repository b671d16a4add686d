// The inner operations on the library state.
#include <cstdarg>
#include <cstdio>
#include <new>

#include "imagelib/core/ipw_state.h"

namespace mrc {
namespace {

using enum IpwResult;

// Sets up an IPWState in memory the caller provides, gives checked access to its fields, and
// stacks memory procedures on its two sets. A push saves the current set in a record and stores
// that record's address as the new user word. The forwarding procedures reach the replaced set
// through that word, and a pop restores it from there. Failures come back as codes only.
constexpr size_t kMaxMessageLength = 255;

bool isMemorySet(int32_t set) { return set == kRecordSet || set == kPixelSet; }

// Each null procedure is replaced on its own, and the user word is kept as given. Only the set-up
// of a state comes through here; sets assigned later may hold null procedures.
Allocator withDefaults(const Allocator& given) {
  return {given.alloc ? given.alloc : kHeap.alloc, given.calloc ? given.calloc : kHeap.calloc,
          given.realloc ? given.realloc : kHeap.realloc, given.free ? given.free : kHeap.free,
          given.user};
}

template <typename T>
IpwResult setField(IPWState* state, T IPWState::*field, T value) {
  if (!state) return kNullState;
  state->*field = value;
  return kOk;
}

// The state is checked first, so two null pointers answer kNullState. On failure the caller's
// value is untouched.
template <typename T>
IpwResult getField(const IPWState* state, T IPWState::*field, T* value) {
  if (!state) return kNullState;
  if (!value) return kNullPointer;
  *value = state->*field;
  return kOk;
}

// Valid only for the user word of a pushed set, and only until the pop that releases the record.
const Allocator& savedSet(void* record) { return *static_cast<const Allocator*>(record); }

}  // namespace

IpwResult i_getIPWStateSize(size_t* size) {
  if (!size) return kNullPointer;
  *size = sizeof(IPWState);
  return kOk;
}

IpwResult i_initIPWState(void* block, const Allocator& pixels, const Allocator& records,
                         ErrorHook error, YieldHook yield, size_t blockSize) {
  if (!block) return kNullState;
  if (blockSize < sizeof(IPWState)) return kInvalidParameter;
  // The records go first to match kRecordSet and kPixelSet, the reverse of the parameter order.
  // The state lives in the caller's block, which must be aligned for it and outlive it.
  auto* state =
      new (block) IPWState{.memory = {withDefaults(records), withDefaults(pixels)}, .error = error};
  return i_setIPWStateYield(state, yield);
}

IpwResult i_setIPWStateMemorySet(IPWState* state, int32_t set, const Allocator& allocator) {
  if (!state) return kNullState;
  if (!isMemorySet(set)) return kInvalidParameter;
  state->memory[set] = allocator;
  return kOk;
}

IpwResult i_setIPWStateYield(IPWState* state, YieldHook yield) {
  MRC_TRY(setField(state, &IPWState::yield, yield));
  // The count restarts, so the first call comes by the new interval and not by what was left of
  // the old one.
  state->yieldCountdown = yield.interval;
  return kOk;
}
IpwResult i_getIPWStateYield(IPWState* state, YieldHook* yield) {
  return getField(state, &IPWState::yield, yield);
}
IpwResult i_setIPWStateErrorProc(IPWState* state, ErrorHook error) {
  return setField(state, &IPWState::error, error);
}
IpwResult i_getIPWStateErrorProc(IPWState* state, ErrorHook* error) {
  return getField(state, &IPWState::error, error);
}
IpwResult i_setIPWStateStrelManager(IPWState* state, STRELMGR* manager) {
  return setField(state, &IPWState::strelManager, manager);
}
IpwResult i_getIPWStateStrelManager(IPWState* state, STRELMGR** manager) {
  return getField(state, &IPWState::strelManager, manager);
}
IpwResult i_setIPWStateUseMMX(IPWState* state, bool use) {
  return setField(state, &IPWState::useMmx, use);
}
IpwResult i_getIPWStateUseMMX(IPWState* state, bool* use) {
  return getField(state, &IPWState::useMmx, use);
}
IpwResult i_setIPWStateClearDest(IPWState* state, bool clear) {
  return setField(state, &IPWState::clearDest, clear);
}
IpwResult i_getIPWStateClearDest(IPWState* state, bool* clear) {
  return getField(state, &IPWState::clearDest, clear);
}

IpwResult i_pushIPWStateMemorySet(IPWState* state, int32_t set, const Allocator& procedures) {
  if (!state) return kNullState;
  if (!isMemorySet(set)) return kInvalidParameter;
  // Allocated before anything changes, so running out of memory leaves the state as it was. When
  // the record set itself is pushed, the record still comes from the procedures being replaced.
  Owned<Allocator> saved = makeOwned<Allocator>(state->records(), state->memory[set]);
  if (!saved) return kOutOfMemory;
  state->memory[set] = procedures;
  // Overwrites any user word that came with the new procedures.
  state->memory[set].user = saved.release();
  ++state->pushedSets[set];
  return kOk;
}

IpwResult i_popIPWStateMemorySet(IPWState* state, int32_t set) {
  if (!state) return kNullState;
  // Without a push the user word belongs to the allocator's owner and must not be read as a
  // record.
  if (!isMemorySet(set) || state->pushedSets[set] == 0) return kInvalidParameter;
  void* record = state->memory[set].user;
  // Restored before the release below, because a record saved for the record set has to go back to
  // the procedures that allocated it. After two pushes, the first pop brings back the first pushed
  // procedures, whose user word is the older record.
  state->memory[set] = savedSet(record);
  --state->pushedSets[set];
  state->records().release(record);
  return kOk;
}

// The saved procedure gets its own user word in place of the record. With nested pushes it may be
// a forwarding procedure too, and the call then descends one level at a time.
void* i_forwardAlloc(size_t size, uint32_t flags, void* record) {
  const Allocator& saved = savedSet(record);
  return saved.alloc ? saved.alloc(size, flags, saved.user) : nullptr;
}

void* i_forwardCalloc(size_t count, size_t size, uint32_t flags, void* record) {
  const Allocator& saved = savedSet(record);
  return saved.calloc ? saved.calloc(count, size, flags, saved.user) : nullptr;
}

void* i_forwardRealloc(void* block, size_t size, uint32_t flags, void* record) {
  const Allocator& saved = savedSet(record);
  // Without a saved procedure the answer is null and the old block stays as it was.
  return saved.realloc ? saved.realloc(block, size, flags, saved.user) : nullptr;
}

void i_forwardFree(void* block, uint32_t flags, void* record) {
  const Allocator& saved = savedSet(record);
  if (saved.free) saved.free(block, flags, saved.user);
}

void i_reportError(const IPWState*, const char*, int32_t, IpwResult) {}

void i_reportMessage(ErrorHook to, const char* format, ...) {
  if (!to.proc) return;
  char text[kMaxMessageLength + 1];
  va_list arguments;
  va_start(arguments, format);
  // Cuts longer text to 255 characters and always terminates it.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // The text is on this function's stack, so a procedure that wants to keep it must copy it.
  to.proc(to.user, text);
}

}  // namespace mrc
