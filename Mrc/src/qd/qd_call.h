// What every function of the QD API does around its own work.
#pragma once

#include "Mrc/src/qd/image.h"
#include "Mrc/src/qd/instance.h"
#include "base/scope_guard.h"

namespace mrc::qd {

inline constexpr int32_t kTraceLevel = 2;

// Runs `body` in a clean frame, and answers the first failure that it records or returns.
template <typename Body>
QK_RESULT inFrame(ApiContext& context, Body body) {
  const ScopedFrame frame(&context);
  MRC_TRY(context.ClearStatus());
  return context.SetStatus(body());
}

// body(Instance&)
template <typename Body>
QK_RESULT withInstance(Handle handle, Body body) {
  auto* instance = findHandle<Instance>(handle);
  if (!instance) return QK_RESULT::kBadInstanceHandle;
  return inFrame(*instance, [&] { return body(*instance); });
}

// Null for an object of another kind or owner.
template <typename T>
T* findOwned(const ApiContext& owner, Handle handle) {
  T* object = findHandle<T>(handle);
  return object && &object->owner() == &owner ? object : nullptr;
}

// body(Image&), for an image that is the function's second argument.
template <typename Body>
QK_RESULT withImage(Handle instance, Handle handle, Body body) {
  return withInstance(instance, [&](Instance& owner) {
    auto* image = findOwned<Image>(owner, handle);
    return image ? body(*image) : owner.SetStatus(QK_RESULT::kBadImageHandle, 2);
  });
}

// `position` counts a function's arguments as the error frames do.
inline QK_RESULT require(ApiContext& context, bool condition, uint32_t position) {
  return condition ? QK_RESULT::kOk : context.SetStatus(QK_RESULT::kBadParam, position);
}

// Says what the context is busy with until the guard that it gives goes.
inline auto busyWith(ApiContext& context, FunctionId id) {
  context.SetFunctionId(id);
  return ScopeGuard([&context] { context.SetFunctionId(FunctionId::kNone); });
}

// Leaves an object to its handle, unless the call has failed on the way.
template <typename T>
QK_RESULT handOut(Owned<T> object, Handle* handle) {
  MRC_TRY(object->owner().GetStatus());
  *handle = object.release()->handle();
  return QK_RESULT::kOk;
}

}  // namespace mrc::qd
