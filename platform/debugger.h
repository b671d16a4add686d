// The output channel to an attached debugger.
#pragma once

namespace mrc::platform {

// Linux has no such channel, and the standard streams are the host's.
inline void writeToDebugger(const char* /*text*/) {}

}  // namespace mrc::platform
