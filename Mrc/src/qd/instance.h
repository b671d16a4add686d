// Instance, the context that owns the images and tasks of the QD API.
#pragma once

#include <cstdint>

#include "Mrc/src/support/api_context.h"

namespace mrc {

// The process's colour-management module. There is none to load.
struct ColorModule {
  static constexpr int32_t kNotImplemented = 5;

  static bool IsLoaded() { return false; }
  static int32_t Load() { return kNotImplemented; }
  static int32_t Unload() { return kNotImplemented; }
};

struct CancelHook {
  int32_t (*proc)(void* user, FunctionId running) = nullptr;  // Any answer but 0 cancels.
  void* user = nullptr;
};

class Instance final : public ApiContext {
 public:
  // Starts the image library; GetStatus tells how that went.
  explicit Instance(const MemoryFuncs* memory);
  // With the C runtime's memory. Also records that the colour module could not be loaded.
  Instance();
  ~Instance() override;

  void setCancelHook(CancelHook hook) { cancel_ = hook; }

  QK_RESULT SetIpwStatus(IpwResult code) override { return SetStatus(IpwToResult(code)); }
  // Also gives the cancel callback its turn.
  void SetFunctionId(FunctionId id) override;
  int32_t IsCancelled() override;
  void OnMessage(const char* text) override;
  bool OnStatus(QK_RESULT code) override;

 private:
  QK_RESULT StartLibrary();
  QK_RESULT ShutdownLibrary();

  CancelHook cancel_;
};

}  // namespace mrc
