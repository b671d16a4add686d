// A context's memory, error frames and image-library state.
#include "Mrc/src/support/api_context.h"

#include <cstdlib>

#include "imagelib/core/properties.h"

namespace mrc {
namespace {

using enum QK_RESULT;

constexpr uint32_t kYieldInterval = 200;

// The pointer must have been an ApiContext* when it became void*, as `this` is in the constructor
// and in Init. A pointer to a derived class need not have the same address.
ApiContext& contextOf(void* user) { return *static_cast<ApiContext*>(user); }

}  // namespace

// The allocator holds only the thunks and `this`, so it follows whatever SetMemoryFuncs installs
// later. It also ties the context to its address.
ApiContext::ApiContext()
    : allocator_{IpwAllocThunk, IpwCallocThunk, IpwReallocThunk, IpwFreeThunk, this} {}

bool ApiContext::Init() {
  if (state()) return true;
  return ensureFrame() &&
         !failed(w_createIPWState(rasters_.allocator(), allocator_, {IpwMessageThunk, this},
                                  {kYieldInterval, IpwCancelThunk, this}, state_.slot())) &&
         !failed(w_setIPWStateUseMMX(state(), false));
}

// The record is taken whole or not at all, so the separate null tests in Alloc, Calloc, Realloc
// and Free agree, and a block goes back to where it came from.
void ApiContext::SetMemoryFuncs(const MemoryFuncs* funcs) {
  if (!funcs) {
    memory_ = {};
  } else if (funcs->complete()) {
    memory_ = *funcs;
  }
}

void* ApiContext::Alloc(size_t size) const {
  return memory_.alloc ? memory_.alloc(memory_.context, size) : std::malloc(size);
}

void* ApiContext::Calloc(size_t count, size_t size) const {
  return memory_.calloc ? memory_.calloc(memory_.context, count, size) : std::calloc(count, size);
}

void* ApiContext::Realloc(void* block, size_t size) const {
  return memory_.realloc ? memory_.realloc(memory_.context, block, size)
                         : std::realloc(block, size);
}

void ApiContext::Free(void* block) const {
  memory_.free ? memory_.free(memory_.context, block) : std::free(block);
}

QK_RESULT ApiContext::GetStatus() const { return frame() ? frame()->code : kInternalError; }

QK_RESULT ApiContext::ClearStatus() {
  // Without a frame there is nothing to clear, and the result stays kInternalError.
  if (frame()) *frames_[frameIndex_] = {};
  return GetStatus();
}

QK_RESULT ApiContext::SetStatusQuiet(QK_RESULT code, uint32_t argument, uint32_t extra) {
  // A status of kOk also proves that the frame exists. After kBadParam, recording kOutOfMemory
  // changes nothing and gives kBadParam.
  if (GetStatus() == kOk) *frames_[frameIndex_] = {code, argument, extra};
  return GetStatus();
}

QK_RESULT ApiContext::SetStatus(QK_RESULT code, uint32_t argument, uint32_t extra) {
  // Returns early once the frame holds a failure, so OnStatus does not hear of the ones that
  // follow it.
  MRC_TRY(GetStatus());
  const QK_RESULT status = SetStatusQuiet(code, argument, extra);
  OnStatus(code);
  return status;
}

bool ApiContext::PushFrame() {
  // Moves on even if the frame cannot be made, which is why a failed push needs its pop.
  ++frameIndex_;
  return ensureFrame();
}

bool ApiContext::ensureFrame() {
  // More than one frame can be missing after failed pushes: with index 2 and one frame stored, two
  // are added.
  while (!frame()) {
    Owned<ErrorFrame> clean = makeOwned<ErrorFrame>(kHeap);
    if (!clean || !frames_.Add(std::move(clean))) return false;
  }
  return true;
}

int32_t ApiContext::GetChannelCount(const PIXR* raster) {
  int32_t count = 0;
  static_cast<void>(SetIpwStatus(w_getPixrChannelCount(state(), raster, &count)));
  return count;
}

void* IpwAllocThunk(size_t size, uint32_t, void* context) { return contextOf(context).Alloc(size); }

void* IpwCallocThunk(size_t count, size_t size, uint32_t, void* context) {
  return contextOf(context).Calloc(count, size);
}

void* IpwReallocThunk(void* block, size_t size, uint32_t, void* context) {
  return contextOf(context).Realloc(block, size);
}

void IpwFreeThunk(void* block, uint32_t, void* context) { contextOf(context).Free(block); }
void IpwMessageThunk(void* context, const char* text) { contextOf(context).OnMessage(text); }
int32_t IpwCancelThunk(void* context) { return contextOf(context).IsCancelled(); }

}  // namespace mrc
