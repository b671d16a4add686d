// The caller's error callback, and the text of every result code.
#pragma once

#include <cstdint>

#include "base/allocator.h"
#include "jb2/src/liberr/hbx_result.h"

namespace mrc {

// In place of a code, marks a trace item: the text is then a printf format for `value`.
inline constexpr int32_t kHbxTraceItem = -2;

using HbxErrProc = void (*)(void* context, int32_t code, const char* text, int32_t value);

struct HbxErrHandler {
  void* ctx = nullptr;
  HbxErrProc fn = nullptr;

  // Sends `code` with its own text, unless one is given, and gives it back.
  HbxResult report(HbxResult code, const char* text = nullptr) const;
};

HbxResult hbxErrCreate(const Allocator& memory, HbxErrHandler handler, HbxErrHandler** out);
void hbxErrDestroy(const Allocator& memory, HbxErrHandler** slot);

const char* hbxErrorText(int32_t code);

// Writes to the standard error stream and returns.
void hbxAssertReport(const char* file, int32_t line, const char* message, const char* condition);

}  // namespace mrc
