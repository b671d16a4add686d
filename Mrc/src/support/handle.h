// The process-wide registry that finds the front end's objects by serial number. It is not locked.
#pragma once

#include <cstdint>

namespace mrc {

using Handle = uint32_t;
inline constexpr Handle kNoHandle = 0;

// Registered from construction to destruction. Handles count up from 1.
class HandleObject {
 public:
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;
  virtual ~HandleObject();

  Handle handle() const { return handle_; }

 protected:
  HandleObject();

 private:
  friend HandleObject* FindHandleObject(Handle handle);

  Handle handle_;
  HandleObject* next_;
  HandleObject** link_;  // The pointer that leads to this object.
};

// Null when no living object has the handle.
HandleObject* FindHandleObject(Handle handle);

// Null also for an object of another class.
template <typename T>
T* findHandle(Handle handle) {
  return dynamic_cast<T*>(FindHandleObject(handle));
}

}  // namespace mrc
