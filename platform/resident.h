// How much of a block the system holds in memory.
#pragma once

#include <cstddef>

namespace mrc::platform {

// Whether the system holds at least half of the whole pages of `size` bytes from `block` in memory.
// A page that was never written has not been given any yet, and costs nothing until it is.
bool isMostlyResident(const void* block, size_t size);

}  // namespace mrc::platform
