// The logger's start and its indentation.
#include "Mrc/src/support/api_logger.h"

#include <utility>

namespace mrc {
namespace {

constexpr char kIndentStep[] = "   ";

// Initialized as a constant, so it is usable from the constructors of other globals.
constinit ApiLogger logger;

}  // namespace

ApiLogger& apiLogger() { return logger; }

void ApiLogger::Initialize(const char* section) {
  if (!std::exchange(initialized_, true)) ApiLog_Init(section, "Logger Initialized\r\n");
}

QK_RESULT ApiLogger::QueryInterface(SinkInterface, TraceSink** sink) {
  *sink = this;
  AddRef();
  return QK_RESULT::kOk;
}

// The indentation is written with the first text after NewLine, not by NewLine, so an Indent in
// between still counts. At depth 2 it is six spaces.
void ApiLogger::Write(const char* text, int32_t level) {
  if (std::exchange(atLineStart_, false)) {
    for (uint32_t step = 0; step < indent_; ++step) ApiLog_Write(kIndentStep, level);
  }
  if (text) ApiLog_Write(text, level);
}

void ApiLogger::Indent(int32_t level) {
  // Counts only at an enabled level, so Unindent needs the same level to undo it.
  if (ApiLog_IsLevelEnabled(level)) ++indent_;
}

void ApiLogger::Unindent(int32_t level) {
  if (ApiLog_IsLevelEnabled(level) && indent_ > 0) --indent_;
}

void ApiLogger::NewLine(int32_t level) {
  ApiLog_Write(kLineEnd, level);
  atLineStart_ = true;
}

}  // namespace mrc
