// The objects that belong to a context: images, tasks and their parts.
//
// Their operations simply return a failure, which the API function around them records in the
// owner's frame. Whatever can fail in making one is a step after its constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Mrc/src/support/api_context.h"

namespace mrc {

class ApiObject : public HandleObject {
 public:
  ApiContext& owner() const { return owner_; }
  IPWState* state() const { return owner_.state(); }
  const Allocator& allocator() const { return owner_.allocator(); }

  // Whether the API call under way has recorded an error.
  bool HasFailed() const { return isErrorCode(owner_.GetStatus()); }

 protected:
  explicit ApiObject(ApiContext& owner) : owner_(owner) {}

 private:
  ApiContext& owner_;
};

[[nodiscard]] inline void* AllocFromOwner(size_t size, const ApiContext& owner) {
  return owner.Alloc(size);
}

// Ends an object that has left its Owned to be known only by its handle.
inline void FreeToOwner(ApiObject* object) { object->allocator().destroy(object); }

// T(owner, args...) in the owner's memory; null when that runs out.
template <typename T, typename Context, typename... Args>
[[nodiscard]] Owned<T> makeApiObject(Context& owner, Args&&... args) {
  void* block = AllocFromOwner(sizeof(T), owner);
  return Owned<T>(block ? new (block) T(owner, std::forward<Args>(args)...) : nullptr,
                  {&owner.allocator()});
}

// A colour-conversion object. The library has no colour management, so it can do nothing.
class OwnedApiObject : public ApiObject {
 public:
  uint32_t kind() const { return kind_; }

  // Stands for each of its operations: records kNotImplemented and gives false.
  bool NotImplemented(auto... /*arguments*/) {
    return !failed(owner().SetStatus(QK_RESULT::kNotImplemented));
  }

 protected:
  OwnedApiObject(ApiContext& owner, uint32_t kind) : ApiObject(owner), kind_(kind) {}

 private:
  uint32_t kind_;
};

struct OwnedApiObject0 final : OwnedApiObject {
  explicit OwnedApiObject0(ApiContext& owner) : OwnedApiObject(owner, 0) {}
};

struct OwnedApiObject1 final : OwnedApiObject {
  explicit OwnedApiObject1(ApiContext& owner) : OwnedApiObject(owner, 1) {}
};

}  // namespace mrc
