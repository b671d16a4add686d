// ApiLogger, the trace sink that writes to the diagnostic log.
#pragma once

#include <cstdint>

#include "Mrc/src/support/api_log.h"
#include "Mrc/src/support/trace.h"

namespace mrc {

class ApiLogger final : public TraceSink {
 public:
  // Only the first call reads the INI file and starts the log.
  void Initialize(const char* section);
  bool IsInitialized() const { return initialized_; }

  // Offers every interface. No reference count ends the logger.
  QK_RESULT QueryInterface(SinkInterface id, TraceSink** sink) override;
  void AddRef() override { ++references_; }
  void Release() override { --references_; }

  void Write(const char* text, int32_t level) override;
  int32_t GetLevel() const override { return ApiLog_GetLevel(); }
  void Indent(int32_t level) override;
  void Unindent(int32_t level) override;
  void NewLine(int32_t level) override;

  static uint32_t GetFlags1() { return ApiLog_GetFlags1(); }
  static uint32_t GetFlags2() { return ApiLog_GetFlags2(); }
  static int32_t GetReserved() { return 0; }
  static QK_RESULT NotImplemented1() { return QK_RESULT::kNotImplemented; }
  static QK_RESULT NotImplemented2(uint32_t) { return QK_RESULT::kNotImplemented; }
  static QK_RESULT NotImplemented3() { return QK_RESULT::kNotImplemented; }

 private:
  uint32_t references_ = 1;
  bool initialized_ = false;
  uint32_t indent_ = 0;
  bool atLineStart_ = false;
};

// The one logger of the process.
ApiLogger& apiLogger();

}  // namespace mrc
