// An encoder for the LD halftone code.
#pragma once

#include <cstdint>

#include "tests/support/picture.h"

namespace mrc::test {

// One strip. Each 8 pixels become the nearest of the code's 47 patterns.
ByteString encodeLd(const Picture& bitonal);

// What encodeLd's strip decodes to. Patterns repeat every 8 rows from the top of a strip, so this
// holds for several strips only when their heights are multiples of 8.
Picture ldApproximation(const Picture& bitonal);

// A picture made of the patterns, with runs of all lengths. At 2550 x 1000 its strip uses every
// copy, count and pattern symbol, and at a width of 4000 numbers of several groups too.
Picture ldHalftone(int width, int height, uint32_t seed = 1);

}  // namespace mrc::test
