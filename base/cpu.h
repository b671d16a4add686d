// The processor's features, for kernels that are chosen at run time.
#pragma once

namespace mrc {

inline bool hasSsse3() { return __builtin_cpu_supports("ssse3"); }

}  // namespace mrc
