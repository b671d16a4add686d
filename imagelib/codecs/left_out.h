// The parts of the codecs that this library leaves out.
//
// Each answers kNotImplemented. None reports, allocates or touches anything, so none takes an
// argument.
#pragma once

#include "imagelib/core/ipw_result.h"

namespace mrc {

// What stands for the parts of libjpeg that the jdx_ operations keep out of reach. With C linkage
// they would replace libjpeg's own.
inline IpwResult jinit_phuff_decoder() { return IpwResult::kNotImplemented; }
inline IpwResult jinit_merged_upsampler() { return IpwResult::kNotImplemented; }
inline IpwResult jpeg_idct_4x4() { return IpwResult::kNotImplemented; }
inline IpwResult jpeg_idct_2x2() { return IpwResult::kNotImplemented; }
inline IpwResult jpeg_idct_1x1() { return IpwResult::kNotImplemented; }

// The LD encoder's steps.
inline IpwResult ip_writeLDEOL() { return IpwResult::kNotImplemented; }
inline IpwResult ip_flushLD() { return IpwResult::kNotImplemented; }

// Moving the blocks of a token store: no block of a store is ever moved.
inline IpwResult ip_fixupTCCompressionInfoPtrs() { return IpwResult::kNotImplemented; }
inline IpwResult ip_fixupSymbolArrayPtrs() { return IpwResult::kNotImplemented; }
inline IpwResult ip_fixupTCSymbolTablePtrs() { return IpwResult::kNotImplemented; }
inline IpwResult ip_fixupScanLinePtrs() { return IpwResult::kNotImplemented; }
inline IpwResult ip_fixupTCGroupRunPtrs() { return IpwResult::kNotImplemented; }
inline IpwResult ip_fixupTCSymbolPtrs() { return IpwResult::kNotImplemented; }

}  // namespace mrc

namespace mrc::wavelet {

// The arithmetic-coded variant of the wavelet code, as inner functions and as steps.
inline IpwResult ip_arithDecoding() { return IpwResult::kNotImplemented; }
inline IpwResult ip_arithDecodingInit() { return IpwResult::kNotImplemented; }
inline IpwResult ip_arithDecodingEnd() { return IpwResult::kNotImplemented; }
inline IpwResult ip_dataDecodingInit() { return IpwResult::kNotImplemented; }
inline IpwResult ip_dataDecodingTerm() { return IpwResult::kNotImplemented; }
inline IpwResult ip_inputbits() { return IpwResult::kNotImplemented; }

inline IpwResult i_wdArithDecoding() { return ip_arithDecoding(); }
inline IpwResult i_wdArithDecodingInit() { return ip_arithDecodingInit(); }
inline IpwResult i_wdArithDecodingEnd() { return ip_arithDecodingEnd(); }
inline IpwResult i_wdDataDecodingInit() { return ip_dataDecodingInit(); }
inline IpwResult i_wdDataDecodingTerm() { return ip_dataDecodingTerm(); }
inline IpwResult i_wdInputbits() { return ip_inputbits(); }

}  // namespace mrc::wavelet
