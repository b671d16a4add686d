// The self-checking handles of the reader layer.
//
// A back end's document, page and image records begin with theirs, so a handle costs no allocation
// and leads to its record without a search.
#pragma once

#include <cstdint>

#include "iolayer/src/io_types.h"

namespace mrc {

inline constexpr uint32_t kIoMagic = 0x494F00;

struct IoHandle {
  IoHandle() = default;
  IoHandle(const IoHandle&) = delete;
  IoHandle& operator=(const IoHandle&) = delete;

  const IoHandle* self = this;
  uint32_t magic = kIoMagic;
};

inline IoResult checkHandle(const IoHandle* handle) {
  if (!handle || handle->self != handle) return IoResult::kInvalidParameter;
  return handle->magic == kIoMagic ? IoResult::kOk : IoResult::kWarning;
}

// A handle that belongs to a document, whose type chooses the back end.
struct IoDocumentPart : IoHandle {
  IoDocType type = IoDocType::kNone;
};

struct IoDocument : IoDocumentPart {};
struct IoPage : IoDocumentPart {};
struct IoImage : IoDocumentPart {};

enum class Backend { kNone, kQdcf, kNativeMrc, kTiffFx };

constexpr Backend backendOf(IoDocType type) {
  using enum IoDocType;
  if (type == kQdcf2 || type == kQdcf3) return Backend::kQdcf;
  if (type >= kNativeMrc1 && type <= kNativeMrc4) return Backend::kNativeMrc;
  const bool readable = type == kProfileS || type == kProfileF || type == kProfileC ||
                        (type >= kTiffFx && type <= kSharedLayered) ||
                        (type >= kProfileFAnyDpi && type <= kSharedAnyDpi);
  return readable ? Backend::kTiffFx : Backend::kNone;
}

}  // namespace mrc
