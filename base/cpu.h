// What the processor offers beyond baseline x86-64, for kernels that are chosen at run time.
#pragma once

namespace mrc {

inline bool hasSsse3() { return __builtin_cpu_supports("ssse3"); }

}  // namespace mrc
