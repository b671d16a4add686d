// What kernels that are chosen at run time need: the processor's features, and vector access.
#pragma once

#include <emmintrin.h>

namespace mrc {

inline bool hasSsse3() { return __builtin_cpu_supports("ssse3"); }

// Sixteen bytes at any alignment.
inline __m128i loadVector(const void* from) {
  return _mm_loadu_si128(static_cast<const __m128i*>(from));
}
inline void storeVector(void* to, __m128i value) {
  _mm_storeu_si128(static_cast<__m128i*>(to), value);
}

}  // namespace mrc
