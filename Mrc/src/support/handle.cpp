// The handle registry: a hash table whose chains run through the objects, so it never allocates.
#include "Mrc/src/support/handle.h"

#include <array>

namespace mrc {
namespace {

// Consecutive serial numbers spread evenly by themselves.
constinit std::array<HandleObject*, 1024> chains = {};
constinit Handle lastHandle = kNoHandle;

HandleObject*& chainOf(Handle handle) { return chains[handle % chains.size()]; }

// The test matters only once the counter has wrapped.
Handle nextHandle() {
  do {
    ++lastHandle;
  } while (lastHandle == kNoHandle || FindHandleObject(lastHandle));
  return lastHandle;
}

}  // namespace

HandleObject::HandleObject()
    : handle_(nextHandle()), next_(chainOf(handle_)), link_(&chainOf(handle_)) {
  if (next_) next_->link_ = &next_;
  *link_ = this;
}

HandleObject::~HandleObject() {
  if (next_) next_->link_ = link_;
  *link_ = next_;
}

HandleObject* FindHandleObject(Handle handle) {
  HandleObject* object = chainOf(handle);
  while (object && object->handle_ != handle) object = object->next_;
  return object;
}

}  // namespace mrc
