// The error handler record and the assertion report.
#include "jb2/src/liberr/hbx_err_control.h"

#include <cstdio>

namespace mrc {

// Passes each code to the caller's callback, if there is one, and returns it unchanged, so that a
// failing function can report and return in one expression.
HbxResult HbxErrHandler::report(HbxResult code, const char* text) const {
  const auto number = static_cast<int32_t>(code);
  if (fn) fn(ctx, number, text ? text : hbxErrorText(number), 0);
  return code;
}

HbxResult hbxErrCreate(const Allocator& memory, HbxErrHandler handler, HbxErrHandler** out) {
  *out = makeOwned<HbxErrHandler>(memory, handler).release();
  // With no record made, the failure goes out through the caller's own copy of the handler.
  return *out ? HbxResult::kOk : handler.report(HbxResult::kOutOfMemory);
}

void hbxErrDestroy(const Allocator& memory, HbxErrHandler** slot) {
  if (slot) memory.destroy(std::exchange(*slot, nullptr));
}

void hbxAssertReport(const char* file, int32_t line, const char* message, const char* condition) {
  std::fprintf(stderr, "Assert Failure, \"%s\", line %d, %s -- (%s)\n", file, line, message,
               condition);
}

}  // namespace mrc
