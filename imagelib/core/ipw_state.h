// IPWState, the context of every image-library operation: memory, error reports and yielding.
//
// A name's prefix tells how it behaves. A w_ wrapper (wp_ when it serves other wrappers) checks
// its arguments, counts down the yield procedure before each step and reports each failure. An i_
// function returns codes and reports nothing. An ip_ kernel does one line or one small job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/allocator.h"
#include "imagelib/core/ipw_result.h"

namespace mrc {

struct STRELMGR;

struct ErrorHook {
  void (*proc)(void* user, const char* text) = nullptr;  // Null: failures go unreported.
  void* user = nullptr;
};

struct YieldHook {
  uint32_t interval = 0;                  // Steps from one call to the next.
  int32_t (*proc)(void* user) = nullptr;  // Any answer but 0 becomes the operation's result.
  void* user = nullptr;
};

inline constexpr int32_t kRecordSet = 0;  // Headers, colour maps, tables.
inline constexpr int32_t kPixelSet = 1;   // Raster data.

struct IPWState {
  std::array<Allocator, 2> memory;
  std::array<uint32_t, 2> pushedSets = {};
  STRELMGR* strelManager = nullptr;
  ErrorHook error;
  YieldHook yield;
  uint32_t yieldCountdown = 0;
  bool useMmx = true;  // Only pads the lines of new rasters to 8 bytes instead of 4.
  bool clearDest = false;

  const Allocator& records() const { return memory[kRecordSet]; }
  const Allocator& pixels() const { return memory[kPixelSet]; }
};

// Null memory procedures stand for the C runtime's. States share the process-wide
// structuring-element manager, so only one thread at a time may create or destroy them.
IpwResult w_createIPWState(const Allocator& pixels, const Allocator& records, ErrorHook error,
                           YieldHook yield, IPWState** slot);
IpwResult w_destroyIPWState(IPWState** slot);

// For a state in the caller's own memory, which gets no structuring-element manager.
IpwResult i_getIPWStateSize(size_t* size);
IpwResult i_initIPWState(void* block, const Allocator& pixels, const Allocator& records,
                         ErrorHook error, YieldHook yield, size_t blockSize);

// Owns a state made by w_createIPWState.
class OwnedState {
 public:
  OwnedState() = default;
  OwnedState(const OwnedState&) = delete;
  OwnedState& operator=(const OwnedState&) = delete;
  ~OwnedState() { reset(); }

  IPWState* get() const { return state_; }
  IPWState** slot() { return &state_; }
  // Cannot be aborted: the yield procedure is not consulted.
  void reset();

 private:
  IPWState* state_ = nullptr;
};

IpwResult i_setIPWStateMemorySet(IPWState* state, int32_t set, const Allocator& allocator);
IpwResult i_setIPWStateErrorProc(IPWState* state, ErrorHook error);
IpwResult i_getIPWStateErrorProc(IPWState* state, ErrorHook* error);
IpwResult i_setIPWStateYield(IPWState* state, YieldHook yield);
IpwResult i_getIPWStateYield(IPWState* state, YieldHook* yield);
IpwResult i_setIPWStateStrelManager(IPWState* state, STRELMGR* manager);
IpwResult i_getIPWStateStrelManager(IPWState* state, STRELMGR** manager);
IpwResult i_setIPWStateUseMMX(IPWState* state, bool use);
IpwResult i_getIPWStateUseMMX(IPWState* state, bool* use);
IpwResult i_setIPWStateClearDest(IPWState* state, bool clear);
IpwResult i_getIPWStateClearDest(IPWState* state, bool* clear);

IpwResult w_setIPWStateMemoryFunctions(IPWState* state, int32_t set, const Allocator& allocator);
IpwResult w_setIPWStateErrorProc(IPWState* state, ErrorHook error);
IpwResult w_getIPWStateErrorProc(IPWState* state, ErrorHook* error);
IpwResult w_setIPWStateYield(IPWState* state, YieldHook yield);
IpwResult w_getIPWStateYield(IPWState* state, YieldHook* yield);
IpwResult w_setIPWStateStrelManager(IPWState* state, STRELMGR* manager);
IpwResult w_getIPWStateStrelManager(IPWState* state, STRELMGR** manager);
IpwResult w_setIPWStateUseMMX(IPWState* state, bool use);
IpwResult w_getIPWStateUseMMX(IPWState* state, bool* use);
IpwResult w_setIPWStateClearDest(IPWState* state, bool clear);
IpwResult w_getIPWStateClearDest(IPWState* state, bool* clear);

// Puts `procedures` in front of a memory set. Their user word becomes a record of the set they
// replace, which the forwarding procedures below pass each call on to. Pushes nest.
IpwResult i_pushIPWStateMemorySet(IPWState* state, int32_t set, const Allocator& procedures);
IpwResult i_popIPWStateMemorySet(IPWState* state, int32_t set);
IpwResult w_pushIPWStateMemorySet(IPWState* state, int32_t set, const Allocator& procedures);
IpwResult w_popIPWStateMemorySet(IPWState* state, int32_t set);

void* i_forwardAlloc(size_t size, uint32_t flags, void* record);
void* i_forwardCalloc(size_t count, size_t size, uint32_t flags, void* record);
void* i_forwardRealloc(void* block, size_t size, uint32_t flags, void* record);
void i_forwardFree(void* block, uint32_t flags, void* record);
void* w_forwardAlloc(size_t size, uint32_t flags, void* record);
void* w_forwardCalloc(size_t count, size_t size, uint32_t flags, void* record);
void* w_forwardRealloc(void* block, size_t size, uint32_t flags, void* record);
void w_forwardFree(void* block, uint32_t flags, void* record);

// Sends one report to the state's error procedure, if there is one.
void w_reportError(const IPWState* state, const char* unit, int32_t line, IpwResult code);
// The inner functions' counterpart, which says nothing.
void i_reportError(const IPWState* state, const char* unit, int32_t line, IpwResult code);
[[gnu::format(printf, 2, 3)]] void i_reportMessage(ErrorHook to, const char* format, ...);

}  // namespace mrc
