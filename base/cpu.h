// The processor's features, for kernels that are chosen at run time.
#pragma once

namespace mrc {

inline bool hasSsse3() { return __builtin_cpu_supports("ssse3"); }
// Also answers whether the system saves the wide registers.
inline bool hasAvx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace mrc
