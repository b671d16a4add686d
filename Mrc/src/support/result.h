// The classes of QK_RESULT codes, and the translations from the codes of the layers below.
#pragma once

#include <array>
#include <cstdint>

#include "Mrc/include/mrc/reader.h"
#include "base/result.h"
#include "imagelib/core/ipw_result.h"
#include "iolayer/src/io_types.h"
#include "jb2/src/liberr/hbx_result.h"

namespace mrc {

// The bounds of the classes of codes. Warnings count as successes, and some values are neither
// successes nor errors.
inline constexpr QK_RESULT kLastSuccessCode{9999};
inline constexpr QK_RESULT kFirstWarningCode{500};
inline constexpr QK_RESULT kLowestErrorCode{-9999};
inline constexpr QK_RESULT kHighestErrorCode{-667};

constexpr bool IsSuccessCode(QK_RESULT code) {
  return code >= QK_RESULT::kOk && code <= kLastSuccessCode;
}
constexpr bool isWarningCode(QK_RESULT code) {
  return IsSuccessCode(code) && code >= kFirstWarningCode;
}
constexpr bool isErrorCode(QK_RESULT code) {
  return code >= kLowestErrorCode && code <= kHighestErrorCode;
}

QK_RESULT IpwToResult(IpwResult code);
// What the host is told of an answer from the QD API.
QK_RESULT MapQdResult(QK_RESULT code);
// For the codes met while an image is read.
QK_RESULT MapContainerResult(IoResult code);
QK_RESULT MapJbig2Result(HbxResult code);
inline QK_RESULT MapJbig2ResultWrapper(HbxResult code) { return MapJbig2Result(code); }

// Null for a code that has no name.
const char* resultName(QK_RESULT code);

// Zero-terminated, and cut to 11 characters.
using NumberText = std::array<char, 12>;

NumberText FormatUnsigned(uint32_t value);
// Right-aligned in `width` columns.
NumberText FormatUnsignedWidth(uint32_t value, uint32_t width);

}  // namespace mrc
