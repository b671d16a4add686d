// The valid inputs from which each target's search starts.
#pragma once

#include <vector>

#include "fuzz/targets.h"

namespace mrc::fuzz {

using Seeds = std::vector<ByteString>;

Seeds readerSeeds();
Seeds ccittSeeds();
Seeds ldSeeds();
Seeds tokenSeeds();
Seeds waveletSeeds();
Seeds jbig2Seeds();

struct Target {
  const char* name;
  bool (*run)(Bytes input);
  Seeds (*seeds)();
};

inline constexpr Target kTargets[] = {
    {"reader", readerTarget, readerSeeds},
    {"ccitt", ccittTarget, ccittSeeds},
    {"ld", ldTarget, ldSeeds},
    {"token", tokenTarget, tokenSeeds},
    {"wavelet", waveletTarget, waveletSeeds},
    {"jbig2", jbig2Target, jbig2Seeds},
};

// Two short lines of text, in which some letters come once and others often.
test::Picture smallText();

}  // namespace mrc::fuzz
