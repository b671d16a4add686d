// The wavelet decoder's inner operations in the form of steps, which answer a result.
#pragma once

#include <cstdint>
#include <span>

#include "imagelib/codecs/wavelet/miwdhuff.h"
#include "imagelib/codecs/wavelet/synthesis.h"
#include "imagelib/codecs/wavelet/ycc.h"

namespace mrc::wavelet {

IpwResult i_wdHuffDecoderInit(HuffmanDecoder& decoder, WaveSource source);
IpwResult i_wdHuffSelectTables(HuffmanDecoder& decoder, int32_t component, bool dc);
IpwResult i_wdHuffDecodeDC(HuffmanDecoder& decoder, uint16_t* value);
IpwResult i_wdHuffDecodeAC(HuffmanDecoder& decoder, AcCoefficient* coefficient);

IpwResult i_wdSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work);
IpwResult i_wdMakeFilterTables(FilterTables& tables);
IpwResult i_wdTableSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work,
                                   const FilterTables& tables);

// The first of these flags that is set chooses the transform; with none it is 9/7 by lifting.
inline constexpr uint8_t kIntegerSynthesis = 4;
inline constexpr uint8_t kD4Synthesis = 2;
inline constexpr uint8_t k210Synthesis = 8;
IpwResult i_wdSelectSynthesis(const CoefficientPlane& region, std::span<int16_t> work,
                              uint8_t flags);

IpwResult i_wdYccToRgb(std::span<const CoefficientPlane> components, int32_t firstRow,
                       std::span<const PlaneView> channels);

}  // namespace mrc::wavelet
