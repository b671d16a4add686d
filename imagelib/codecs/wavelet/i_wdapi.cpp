// The wavelet decoder's steps.
#include "imagelib/codecs/wavelet/i_wdapi.h"

namespace mrc::wavelet {

using enum IpwResult;

// Gives the decoder's inner operations the form of steps by passing the arguments on and answering
// kOk. A caller therefore learns nothing about damaged data from these results. The Huffman steps
// depend on order: first the source is set, then tables are selected, and then values are decoded.
IpwResult i_wdHuffDecoderInit(HuffmanDecoder& decoder, WaveSource source) {
  ip_huffDecoderInit(decoder, source);
  return kOk;
}

IpwResult i_wdHuffSelectTables(HuffmanDecoder& decoder, int32_t component, bool dc) {
  ip_huffSelectTables(decoder, component, dc);
  return kOk;
}

IpwResult i_wdHuffDecodeDC(HuffmanDecoder& decoder, uint16_t* value) {
  *value = ip_huffDecodeDC(decoder);
  return kOk;
}

IpwResult i_wdHuffDecodeAC(HuffmanDecoder& decoder, AcCoefficient* coefficient) {
  *coefficient = ip_huffDecodeAC(decoder);
  return kOk;
}

IpwResult i_wdSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work) {
  ip_wdSynthesisFilter(region, work);
  return kOk;
}

IpwResult i_wdMakeFilterTables(FilterTables& tables) {
  ip_wdMakeFilterTables(tables);
  return kOk;
}

// `tables` has to be filled by i_wdMakeFilterTables beforehand.
IpwResult i_wdTableSynthesisFilter(const CoefficientPlane& region, std::span<int16_t> work,
                                   const FilterTables& tables) {
  ip_wdTableSynthesisFilter(region, work, tables);
  return kOk;
}

IpwResult i_wdSelectSynthesis(const CoefficientPlane& region, std::span<int16_t> work,
                              uint8_t flags) {
  // The flags are tested in the order 4, 2, 8, not by value: 12 takes the integer transform and 10
  // takes D4.
  if (flags & kIntegerSynthesis) {
    ip_wdIntegerSynthesis(region, work);
  } else if (flags & kD4Synthesis) {
    ip_wdSynthesisD4(region, work);
  } else if (flags & k210Synthesis) {
    ip_wdSynthesis210(region, work);
  } else {
    ip_wdLiftingSynthesis97(region, work);
  }
  return kOk;
}

// `firstRow` counts rows of the components only; ImageDecoder::convert passes channels already cut
// to begin at the target row.
IpwResult i_wdYccToRgb(std::span<const CoefficientPlane> components, int32_t firstRow,
                       std::span<const PlaneView> channels) {
  ip_wdYccToRgb(components, firstRow, channels);
  return kOk;
}

}  // namespace mrc::wavelet
