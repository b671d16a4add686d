// Where the wavelet decoder gets its bytes.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "imagelib/core/ipw_result.h"

namespace mrc {

// Fills all of `buffer`, with zeros once the data has ended. The decoder never reads ahead.
using IwWaveReadProc = IpwResult (*)(void* source, MutableBytes buffer);

struct WaveSource {
  IpwResult read(MutableBytes buffer) const { return proc(source, buffer); }

  // A byte of coefficient data, where a failure to read counts as the end of the data.
  uint8_t byte() const {
    uint8_t value = 0;
    return failed(read({&value, 1})) ? 0 : value;
  }

  IwWaveReadProc proc = nullptr;
  void* source = nullptr;
};

}  // namespace mrc
