// ApiContext, which gives the front end's objects their memory, their image-library state and a
// status for each API call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Mrc/src/support/handle.h"
#include "Mrc/src/support/owned_ptr_array.h"
#include "Mrc/src/support/raster_pool.h"
#include "Mrc/src/support/result.h"
#include "imagelib/core/pixr.h"

namespace mrc {

struct MemoryFuncs {
  static constexpr uint32_t kSize = 24;  // Identifies the layout; not its size in memory.

  uint32_t size = kSize;
  void* context = nullptr;
  void* (*alloc)(void* context, size_t size) = nullptr;
  void* (*calloc)(void* context, size_t count, size_t size) = nullptr;
  void* (*realloc)(void* context, void* block, size_t size) = nullptr;
  void (*free)(void* context, void* block) = nullptr;

  bool complete() const { return alloc && calloc && realloc && free; }
};

// What a context is busy with, for its cancel callback.
enum class FunctionId : uint32_t {
  kNone = 0,
  kExtractRegion = 15,
  kRender = 16,
  kPasteLayers = 19,
  kDecode = 21,
};

// The outcome of one API call.
struct ErrorFrame {
  QK_RESULT code = QK_RESULT::kOk;
  uint32_t argument = 0;  // The position of the argument at fault, if one is.
  uint32_t extra = 0;
};

using ErrorFrameArray = OwnedPtrArray<ErrorFrame>;

// The flags of PutImageRows.
inline constexpr uint32_t kPutInverted = 0x1;    // No effect on colour.
inline constexpr uint32_t kPutByteStream = 0x2;  // Without it, rows are in raster order already.
inline constexpr uint32_t kPutBgr = 0x4;         // Without it, colour is red, green, blue.
inline constexpr uint32_t kPutBottomUp = 0x8;

struct SourceRows {
  const uint8_t* data = nullptr;
  size_t stride = 0;
  int32_t count = 0;
};

class ApiContext : public HandleObject {
 public:
  // Makes the first frame and the image library's state, unless they exist.
  [[nodiscard]] virtual bool Init();

  IPWState* state() const { return state_.get(); }

  // Before anything is allocated. Null selects the C runtime; an incomplete record is ignored.
  void SetMemoryFuncs(const MemoryFuncs* funcs);
  [[nodiscard]] void* Alloc(size_t size) const;
  [[nodiscard]] void* Calloc(size_t count, size_t size) const;
  [[nodiscard]] void* Realloc(void* block, size_t size) const;
  void Free(void* block) const;
  // Those four, for Owned, Buffer and Vector.
  const Allocator& allocator() const { return allocator_; }

  // A frame keeps the first failure recorded in it. All of these give the current frame's status,
  // which is kInternalError when there was no memory for the frame.
  QK_RESULT GetStatus() const;
  QK_RESULT ClearStatus();
  QK_RESULT SetStatusQuiet(QK_RESULT code, uint32_t argument = 0, uint32_t extra = 0);
  // Also tells OnStatus.
  QK_RESULT SetStatus(QK_RESULT code, uint32_t argument = 0, uint32_t extra = 0);
  virtual QK_RESULT SetIpwStatus(IpwResult code) = 0;
  const ErrorFrame* frame() const { return frames_.find(frameIndex_); }

  // A frame that is used again is not cleared. A failed push must be popped too.
  bool PushFrame();
  void PopFrame() { --frameIndex_; }

  virtual void SetFunctionId(FunctionId id) { functionId_ = id; }
  FunctionId functionId() const { return functionId_; }

  // Any answer but 0 ends the running image-library operation, as its code.
  virtual int32_t IsCancelled() { return 0; }
  // Receives the image library's reports.
  virtual void OnMessage(const char* /*text*/) {}
  // Whether a code that was just recorded is a real failure.
  virtual bool OnStatus(QK_RESULT /*code*/) { return true; }

  // 0 for a raster that is not valid, whose code goes to SetIpwStatus.
  int32_t GetChannelCount(const PIXR* raster);

  // Copies rows of the raster's depth and channels into it from `firstRow` on, which counts from
  // the bottom under kPutBottomUp. What lies beyond its width is dropped, so the frame stays clear.
  static QK_RESULT PutImageRows(const SourceRows& rows, int32_t firstRow, PIXR* raster,
                                uint32_t flags);

 protected:
  ApiContext();

 private:
  bool ensureFrame();

  MemoryFuncs memory_;
  Allocator allocator_;
  RasterPool rasters_{allocator_};  // The state's pixel set. Outlives the state and its rasters.
  FunctionId functionId_ = FunctionId::kNone;
  ErrorFrameArray frames_{kHeap};
  size_t frameIndex_ = 0;
  OwnedState state_;
};

// The procedures of a context's image-library state. Their user word is the context.
void* IpwAllocThunk(size_t size, uint32_t flags, void* context);
void* IpwCallocThunk(size_t count, size_t size, uint32_t flags, void* context);
void* IpwReallocThunk(void* block, size_t size, uint32_t flags, void* context);
void IpwFreeThunk(void* block, uint32_t flags, void* context);
void IpwMessageThunk(void* context, const char* text);
int32_t IpwCancelThunk(void* context);

// Gives a call a frame of its own, so that its failure does not mark the call around it.
class ScopedFrame {
 public:
  explicit ScopedFrame(ApiContext* context) { Attach(context); }
  ScopedFrame(const ScopedFrame&) = delete;
  ScopedFrame& operator=(const ScopedFrame&) = delete;
  ~ScopedFrame() {
    if (context_) context_->PopFrame();
  }

  void Attach(ApiContext* context) {
    context_ = context;
    if (context_) context_->PushFrame();
  }

  // Closes the frame early, and gives its status.
  QK_RESULT Detach() {
    const QK_RESULT status = context_->GetStatus();
    std::exchange(context_, nullptr)->PopFrame();
    return status;
  }

 private:
  ApiContext* context_ = nullptr;
};

}  // namespace mrc
