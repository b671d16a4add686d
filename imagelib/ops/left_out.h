// The raster operations that this library leaves out.
//
// Each answers kNotImplemented, or does nothing if it has no result. None reports, allocates or
// touches anything, so none takes an argument beyond a wrapper's state.
#pragma once

#include "imagelib/core/ipw_state.h"

namespace mrc {

// Thresholding, brightness tables and error diffusion.
inline IpwResult w_threshold(IPWState*) { return IpwResult::kNotImplemented; }
// The parameter has no name and is never read, so a null state gives the same answer as a real
// one. The return value is a caller's one sign of failure.
inline IpwResult w_thresholdByPixel(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_cMapToLut(IPWState*) { return IpwResult::kNotImplemented; }
// Neither this maker nor the next has a parameter through which a table could come back, so a
// table that the caller holds keeps its former contents.
inline IpwResult w_makeBrightnessContrastTable(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_makeLinearTable(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd(IPWState*) { return IpwResult::kNotImplemented; }
// The variants for other depths answer alike, so none of them can serve as a fallback when another
// has failed.
inline IpwResult w_ditherFloyd4To1(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24To8(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24ToCMap(IPWState*) { return IpwResult::kNotImplemented; }
// These steps share no state. The Init creates nothing, so a caller that stops at its result has
// nothing to hand to the Finish, and calling the steps in another order changes nothing.
inline IpwResult w_ditherFloydInit(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloydProcess(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloydSingleProcess(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloydFinish(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24To8Init(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24To8Process(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24To8Finish(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24ToCMapInit(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24ToCMapProcess(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_ditherFloyd24ToCMapFinish(IPWState*) { return IpwResult::kNotImplemented; }

// Binarisation.
inline IpwResult w_binarize(IPWState*) { return IpwResult::kNotImplemented; }
// A loop over bands can end at this first result: each later band call would give the same answer
// and consume nothing.
inline IpwResult w_binarizeInit(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_binarizeBand(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_binarizeFinish(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_binarize2Init(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_binarize2Band(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_binarize2Finish(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_binarize3(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_binarizeGetCurImgH(IPWState*) { return IpwResult::kNotImplemented; }
// It releases nothing, which fits w_binarize2Init, which creates nothing. If one of the two gains
// a body, the other has to follow.
inline IpwResult w_Bin2StateTerm(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult wp_setBin2BufRequirements(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult wp_setBin2StateEdgeMap(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult wp_getTSeeds(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult wp_getSeedThreshs(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult wp_adjThresholds(IPWState*) { return IpwResult::kNotImplemented; }
// The return type is a status and there is no output parameter, so no size reaches the caller. The
// value must not be used as a number of bytes.
inline IpwResult i_getBinarizationTableSizes() { return IpwResult::kNotImplemented; }
// This maker and its variants below take no destination. A caller must not go on to read its
// tables after the call, as they hold whatever they held before.
inline IpwResult i_makeBinarizationTables() { return IpwResult::kNotImplemented; }
inline IpwResult i_makeInvBinarizationTables() { return IpwResult::kNotImplemented; }
inline IpwResult i_make2To1BinarizationTables() { return IpwResult::kNotImplemented; }
inline IpwResult i_make2To1InvBinarizationTables() { return IpwResult::kNotImplemented; }
inline IpwResult i_make4To1BinarizationTables() { return IpwResult::kNotImplemented; }
inline IpwResult i_make4To1InvBinarizationTables() { return IpwResult::kNotImplemented; }
inline IpwResult i_make2bppBinarizationTables() { return IpwResult::kNotImplemented; }
inline IpwResult i_make4To2bppBinarizationTable() { return IpwResult::kNotImplemented; }
// With no result and an empty body, these line functions leave an output line as it was, and a
// caller cannot tell from the call. The decision not to rely on them has to be made earlier, for
// instance on the status of a table maker.
inline void ip_toBinary128Line() {}
inline void ip_toBinaryFrom2bppLine() {}
inline void ip_toBinaryFrom4bppLine() {}
inline void ip_toTwoBitsPerPixelLine() {}
inline void ip_toBinaryThreshLine() {}
inline void ip_toBinaryBandPassLine() {}
inline void ip_toBinaryFrom4bppThreshLine() {}

// Reduction, permutation and rotation tables.
inline IpwResult ip_makeRedLUT2() { return IpwResult::kNotImplemented; }
// Although it is a low-level helper, it returns a status, unlike the line functions above, so a
// caller can stop here before it uses a table that was not filled.
inline IpwResult ip_makeRedLUT4() { return IpwResult::kNotImplemented; }
inline IpwResult ip_makePermuteLUT() { return IpwResult::kNotImplemented; }
inline IpwResult ip_makeInvPermuteLUT() { return IpwResult::kNotImplemented; }
inline IpwResult ip_make4PermuteLUT() { return IpwResult::kNotImplemented; }
inline IpwResult ip_makeNoInterpRotTable() { return IpwResult::kNotImplemented; }

// Smooth, fixed-ratio and black-preserving scaling.
inline IpwResult w_resConv(IPWState*) { return IpwResult::kNotImplemented; }
// It takes no band and keeps no position, so one call says as much as a whole loop over an image.
inline IpwResult w_resConvBand(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_resConvAndBinarize(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_scale(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_scaleDownBy2Or3(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_rescaleOnLadder(IPWState*) { return IpwResult::kNotImplemented; }
// The answer is a status, not yes or no: kNotImplemented does not mean that a value is off the
// ladder.
inline IpwResult w_isOnRescaleLadder(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_getLadderValue(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_reduceBlackPreserving(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult wp_reduceToRes(IPWState*) { return IpwResult::kNotImplemented; }
// No pair is handed back. A caller's variables for it keep their values, so they need the status
// checked before they are read.
inline IpwResult wp_getReductionPair(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult wp_getReductionPairLow(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult i_rescon3To1BoxNoFrame() { return IpwResult::kNotImplemented; }
// The status of this maker and the next is the place to stop, because the three line functions
// that follow return nothing and write nothing.
inline IpwResult ip_make8bppRescaleTable() { return IpwResult::kNotImplemented; }
inline IpwResult ip_make8bppAreaMapTable() { return IpwResult::kNotImplemented; }
inline void ip_arbRescale8bppOneLine() {}
inline void ip_arbRescale8bppFourLines() {}
inline void ip_areaMap8bppLine() {}

// Scale-to-gray by a fixed factor.
inline IpwResult i_scaleToGray4bpp1_5x() { return IpwResult::kNotImplemented; }
inline IpwResult i_scaleToGray4bpp2x() { return IpwResult::kNotImplemented; }
inline IpwResult i_scaleToGray4bpp4x() { return IpwResult::kNotImplemented; }
inline IpwResult i_scaleToGray4bpp8x() { return IpwResult::kNotImplemented; }
// Unlike i_getSizeOfArbScaleToGrayTab, which returns a size_t, these four return a status. The
// value must not go into an allocation or into arithmetic on sizes.
inline IpwResult i_getSizeOfScaleToGray4bpp1_5xTab() { return IpwResult::kNotImplemented; }
inline IpwResult i_getSizeOfScaleToGray4bpp2xTab() { return IpwResult::kNotImplemented; }
inline IpwResult i_getSizeOfScaleToGray4bpp4xTab() { return IpwResult::kNotImplemented; }
inline IpwResult i_getSizeOfScaleToGray4bpp8xTab() { return IpwResult::kNotImplemented; }
// The four fillers take no table, so memory set aside for one stays as the caller left it.
inline IpwResult i_fillScaleToGray4bpp1_5xTab() { return IpwResult::kNotImplemented; }
inline IpwResult i_fillScaleToGray4bpp2xTab() { return IpwResult::kNotImplemented; }
inline IpwResult i_fillScaleToGray4bpp4xTab() { return IpwResult::kNotImplemented; }
inline IpwResult i_fillScaleToGray4bpp8xTab() { return IpwResult::kNotImplemented; }

// Select kernels for 8-byte words. The switch that would choose them answers false.
inline bool ip_grayBinarySelLongAvailable() { return false; }
// These eight have empty bodies, so a caller that skipped the test above would keep its old output
// line and get no error. The test may answer true once all of them do their work.
inline void ip_grayBinarySelLineLong() {}
inline void ip_grayBinarySelLineLongNoFG() {}
inline void ip_grayBinarySelLineLongNoBG() {}
inline void ip_grayBinarySelLineLongNoFGNoBG() {}
inline void ip_gray4bppSelLineLong() {}
inline void ip_gray4bppSelLineLongNoFG() {}
inline void ip_gray4bppSelLineLongNoBG() {}
inline void ip_gray4bppSelLineLongNoFGNoBG() {}

// Depth and byte order.
inline IpwResult w_depthConvertGray(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_flip(IPWState*) { return IpwResult::kNotImplemented; }
// The value read would have no way back, as there is no output parameter. The result is a status
// and not the 16-bit number.
inline IpwResult w_getIntel16(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_putIntel16(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_getIntel32(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_putIntel32(IPWState*) { return IpwResult::kNotImplemented; }

// Cropping and padding.
inline IpwResult w_cutRectIP(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_crop5(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_cropPhoto(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_cropAndRotate(IPWState*) { return IpwResult::kNotImplemented; }
// No box is delivered, so a caller that goes on to crop needs a box from elsewhere.
inline IpwResult w_documentBoundingBox(IPWState*) { return IpwResult::kNotImplemented; }
inline IpwResult w_padPixr(IPWState*) { return IpwResult::kNotImplemented; }

// Histograms, runs and lines.
inline IpwResult i_histoRect() { return IpwResult::kNotImplemented; }
// No counts are cleared or added, so bins that the caller set up before the call keep their
// values.
inline IpwResult i_histoRect4() { return IpwResult::kNotImplemented; }
inline IpwResult i_histoSubSampled8() { return IpwResult::kNotImplemented; }
inline IpwResult i_histoSubSampled4() { return IpwResult::kNotImplemented; }
inline IpwResult i_histoMaskRect() { return IpwResult::kNotImplemented; }
// Three wrappers in masked_reduce/rescale1.cpp run this as their last step and then return kOk. If
// it answered kOk as it stands, they would claim success without having written any output.
inline IpwResult i_findAllRunsInLineArray() { return IpwResult::kNotImplemented; }
inline IpwResult i_rasterHorizLine() { return IpwResult::kNotImplemented; }

}  // namespace mrc
