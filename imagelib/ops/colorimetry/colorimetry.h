// Conversions to CIELUV and CIELAB, and the set of strongly coloured colours.
//
// Each create operation wants an empty slot and takes its record from the state's record set. The
// sources of the image operations are as wp_checkColorSource asks.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "imagelib/core/pixr.h"

namespace mrc {

// R, G and B; or 8-bit CIELAB, which is 2.55 L, a + 128 and b + 128.
using ColorSamples = std::array<uint8_t, kColorChannels>;

struct Xyz {
  double x = 0;
  double y = 0;
  double z = 0;
};

struct Luv {
  double l = 0;
  double u = 0;
  double v = 0;
};

struct Lab {
  double l = 0;
  double a = 0;
  double b = 0;
};

// The white's luminance and chromaticity.
struct LuvContext {
  double y = 0;
  double u = 0;
  double v = 0;
};

struct LabContext {
  Xyz white;
};

// A white of all zeros stands for D50. For CIELUV it is on a scale where RGB white has Y = 1.
IpwResult w_createLuvContext(IPWState* state, Xyz white, LuvContext** emptySlot);
IpwResult w_colorToLuv(IPWState* state, ColorSamples rgb, const LuvContext* context, Luv* luv);
IpwResult w_destroyLuvContext(IPWState* state, LuvContext** slot);

// For CIELAB the white is on the scale of the samples; the default suits samples up to 100.
IpwResult w_createLabContext(IPWState* state, Xyz white, LabContext** emptySlot);
IpwResult w_colorToLab(IPWState* state, ColorSamples rgb, const LabContext* context, Lab* lab);
IpwResult w_destroyLabContext(IPWState* state, LabContext** slot);

// A bit for each cell of 16 x 16 x 16 colours: the high four bits of R, G and B, in that order.
struct ChromaSet {
  static constexpr int kCellBits = 4;

  static constexpr size_t cellOf(ColorSamples rgb) {
    constexpr int kDropped = 8 - kCellBits;
    return (rgb[0] >> kDropped) << 2 * kCellBits | (rgb[1] >> kDropped) << kCellBits |
           rgb[2] >> kDropped;
  }

  std::bitset<size_t{1} << 3 * kCellBits> cells;
};

// The cells whose squared CIELUV chroma exceeds the threshold. A weight from 0 to 1 says how far
// dark colours are discounted.
IpwResult w_createChromaSet(IPWState* state, double threshold, double weight,
                            ChromaSet** emptySlot);
IpwResult w_isInChromaSet(IPWState* state, const ChromaSet* set, ColorSamples rgb, bool* inSet);
IpwResult w_chromaMask(IPWState* state, const ChromaSet* set, const PIXR* source, PIXR** slot);
IpwResult w_destroyChromaSet(IPWState* state, ChromaSet** slot);

// The image conversions divide X, Y, Z and their cube roots into this many steps from 0 to white.
inline constexpr int32_t kLabSteps = 2048;

struct LabTables {
  static constexpr size_t kEntries = kLabSteps + 5;  // Z runs a little past its white.

  LabTables();

  // For X, Y and Z in turn, the steps that each value of R, G and B contributes.
  std::array<std::array<std::array<int32_t, 256>, kColorChannels>, 3> steps;
  std::array<double, kEntries> f;
  std::array<int32_t, kEntries> lightness;
};

// The tables of the way back.
struct RgbTables {
  using Contribution = std::array<int32_t, kColorChannels>;  // To R, G and B.

  RgbTables();

  std::array<int32_t, 256> lightnessStep;
  std::array<int32_t, 256> aOffset;
  std::array<int32_t, 256> bOffset;
  std::array<Contribution, 256> fromY;
  std::array<Contribution, kLabSteps + 1> fromX;
  std::array<Contribution, kLabSteps + 1> fromZ;
};

IpwResult w_colorImageToLab(IPWState* state, const PIXR* source, PIXR** slot);
IpwResult w_labImageToColor(IPWState* state, const PIXR* source, PIXR** slot);

IpwResult w_createLabTables(IPWState* state, LabTables** emptySlot);
// Converts only under a 1-bit mask of at least the source's size. A converted pixel has a
// lightness of at least 2; any other is left as it was, or 0 in a new raster.
IpwResult w_colorImageToLabMasked(IPWState* state, const LabTables* tables, const PIXR* source,
                                  const PIXR* mask, PIXR** slot);
IpwResult w_destroyLabTables(IPWState* state, LabTables** slot);

// Single colours.
Luv ip_colorToLuv(ColorSamples rgb, const LuvContext& context);
Lab ip_colorToLab(ColorSamples rgb, const LabContext& context);
ColorSamples ip_colorToLabPixel(ColorSamples rgb, const LabTables& tables);
ColorSamples ip_labToColorPixel(ColorSamples lab, const RgbTables& tables);
// Without tables, and rounded only at the end.
ColorSamples ip_labToColorPixel(ColorSamples lab);

// Black, which has no chromaticity, gets zeros.
LuvContext chromaticityOf(Xyz color);

}  // namespace mrc
