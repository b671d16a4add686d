// The passes that build a band's detail coefficients, each adding or subtracting one step.
//
// A pass walks the three detail subbands of the coarsest level and, from each coefficient, the tree
// of its descendants in the finer levels. What no tree reaches is refined as plain regions. Only
// the yield procedure, counted down before each walk, region and symbol, can make these fail.
#pragma once

#include <cstdint>

#include "imagelib/codecs/wavelet/band.h"
#include "imagelib/codecs/wavelet/wave_source.h"
#include "imagelib/core/ipw_state.h"

namespace mrc::wavelet {

// Serves all components of a band. Bits are taken least significant first.
struct SymbolReader {
  WaveSource source;
  uint32_t bits = 0;
  int count = 0;
};

// A 1 bit stands for the commonest symbol; after a 0 bit four bits spell a symbol out.
inline uint32_t iw_waveRead4Bits(SymbolReader& reader) {
  constexpr uint32_t kCommonest = 0b1010;
  const auto take = [&](int count) {
    if (reader.count < count) {
      reader.bits |= uint32_t{reader.source.byte()} << reader.count;
      reader.count += 8;
    }
    const uint32_t value = reader.bits & lowBits(count);
    reader.bits >>= count;
    reader.count -= count;
    return value;
  };
  return take(1) ? kCommonest : take(4);
}

IpwResult refineComponent(IPWState& state, SymbolReader& reader, const Component& component,
                          const CoefficientPlane& plane);

IpwResult iw_waveRefineRegion(IPWState& state, SymbolReader& reader, const CoefficientPlane& region,
                              int32_t step);

}  // namespace mrc::wavelet
