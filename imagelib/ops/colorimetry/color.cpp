// The wrappers of the colorimetric conversions. They report under the same unit as ../color.cpp.
#include "imagelib/ops/color.h"

#include <algorithm>

#include "imagelib/core/destination.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"
#include "imagelib/ops/colorimetry/colorimetry.h"
#include "imagelib/ops/line_pixels.h"

namespace mrc {
namespace {

using enum IpwResult;

// The two defaults are on different scales because ip_colorToLuv divides its XYZ by 255, while
// ip_colorToLab leaves it on the scale of the samples.
constexpr Xyz kDefaultLuvWhite = {0.964, 1.0, 0.8246};
constexpr Xyz kDefaultLabWhite = {96.42, 100, 82.49};

// The fallback needs all three components to be 0. A white with a single zero passes through, and
// the caller's validity test decides on it.
Xyz whiteOr(Xyz white, Xyz fallback) {
  return white.x == 0 && white.y == 0 && white.z == 0 ? fallback : white;
}

// The shared body of the create operations. The slot is tested before it is read, and it must be
// empty so that no record is overwritten and lost. Validity comes next, before anything is
// allocated. On success the slot owns a record that destroy() gives back to the same record set.
template <typename Record, typename... Args>
IpwResult create(IPWState* state, bool valid, Record** emptySlot, Args... args) {
  IPW_REQUIRE(state, emptySlot, kNullPointer);
  IPW_REQUIRE(state, !*emptySlot, kExpectedNull);
  IPW_REQUIRE(state, valid, kInvalidParameter);
  *emptySlot = makeOwned<Record>(state->records(), args...).release();
  IPW_REQUIRE(state, *emptySlot, kOutOfMemory);
  return kOk;
}

template <typename Record>
IpwResult destroy(IPWState* state, Record** slot) {
  IPW_REQUIRE(state, slot, kNullPointer);
  // The exchange empties the caller's slot before the record goes, so the slot is not left
  // pointing at a destroyed record.
  state->records().destroy(std::exchange(*slot, nullptr));
  return kOk;
}

// Gathers a pixel from three planes and scatters it again. Its methods are const although set()
// writes: the constness covers the plane views, not the samples.
class ColorPixels {
 public:
  explicit ColorPixels(const PIXR& pixr) : planes_(colorPlanesOf(pixr)) {}

  ColorSamples at(ptrdiff_t x, ptrdiff_t y) const {
    return {sample(0, x, y), sample(1, x, y), sample(2, x, y)};
  }
  void set(ptrdiff_t x, ptrdiff_t y, ColorSamples color) const {
    for (size_t channel = 0; channel < color.size(); ++channel) {
      sample(channel, x, y) = color[channel];
    }
  }

 private:
  // Reading and writing both go through this one mapping from x to a byte of the row, so they
  // agree on the order of bytes within a word.
  uint8_t& sample(size_t channel, ptrdiff_t x, ptrdiff_t y) const {
    return planes_[channel].row(y)[rasterByte(x)];
  }

  ColorPlanes planes_;
};

// Converts the pixels under the mask, or all of them. The source has been checked.
template <typename Convert>
IpwResult convertImage(IPWState* state, const PIXR& source, const PIXR* mask, ColorModel model,
                       PIXR** slot, Convert convert) {
  // The result takes the source's shape, but with the new colour model and without a colormap.
  PixrShape shape = shapeOf(source);
  shape.colorModel = model;
  shape.colormap = nullptr;
  Destination out(state, slot);
  IPW_STEP(state, out.prepareCleared(shape));

  IPW_TRY(state, yieldStep(*state));
  const ColorPixels from(source);
  const ColorPixels to(*out);
  for (int32_t y = 0; y < shape.height; ++y) {
    // A null row of the mask stands for no mask at all, and then each pixel is converted.
    const uint8_t* selected = mask ? viewOf(*mask).row(y) : nullptr;
    for (int32_t x = 0; x < shape.width; ++x) {
      // The whole pixel is read before any channel is written, so the conversion sees three old
      // samples even where source and result share memory.
      if (!selected || pixelAt<1>(selected, x)) to.set(x, y, convert(from.at(x, y)));
    }
  }
  // This follows the last write to the pixels. The result is kept only if every step before has
  // succeeded.
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

// Builds the tables for this one call and frees them on return. The parameter type of `convert`
// also selects the overload of ip_labToColorPixel that takes tables.
template <typename Tables>
IpwResult convertWhole(IPWState* state, const PIXR* source, ColorModel model, PIXR** slot,
                       ColorSamples (*convert)(ColorSamples, const Tables&)) {
  IPW_REQUIRE(state, slot, kNullPointer);
  MRC_TRY(wp_checkColorSource(state, source));
  const Owned<Tables> tables = makeOwned<Tables>(state->records());
  IPW_REQUIRE(state, tables, kOutOfMemory);
  return convertImage(state, *source, nullptr, model, slot,
                      [&](ColorSamples color) { return convert(color, *tables); });
}

IpwResult markChroma(const ChromaSet& set, const PIXR& source, const PlaneView& out) {
  const ColorPixels planes(source);
  const Size size = shapeOf(source).size();
  for (int32_t y = 0; y < size.height; ++y) {
    // packLine asks for the pixels by number and packs the answers, one bit each, into the row of
    // the mask.
    packLine<1>(out.row(y), size.width,
                [&](size_t x) -> uint32_t { return set.cells[set.cellOf(planes.at(x, y))]; });
  }
  return kOk;
}

}  // namespace

IpwResult w_createLuvContext(IPWState* state, Xyz white, LuvContext** emptySlot) {
  // The context is computed before it is judged. A white of {1, 0, 0} gives u = 4 and v = 0 and is
  // refused, as ip_colorToLuv would divide by its y of 0.
  const LuvContext context = chromaticityOf(whiteOr(white, kDefaultLuvWhite));
  // v is 0 just when one of the white's two divisors is.
  return create(state, context.v != 0, emptySlot, context);
}

IpwResult w_colorToLuv(IPWState* state, ColorSamples rgb, const LuvContext* context, Luv* luv) {
  IPW_REQUIRE(state, context && luv, kNullPointer);
  *luv = ip_colorToLuv(rgb, *context);
  return kOk;
}

IpwResult w_destroyLuvContext(IPWState* state, LuvContext** slot) { return destroy(state, slot); }

IpwResult w_createLabContext(IPWState* state, Xyz white, LabContext** emptySlot) {
  white = whiteOr(white, kDefaultLabWhite);
  // ip_colorToLab divides by each of the three components, so none may be 0.
  return create(state, white.x != 0 && white.y != 0 && white.z != 0, emptySlot, LabContext{white});
}

IpwResult w_colorToLab(IPWState* state, ColorSamples rgb, const LabContext* context, Lab* lab) {
  IPW_REQUIRE(state, context && lab, kNullPointer);
  *lab = ip_colorToLab(rgb, *context);
  return kOk;
}

IpwResult w_destroyLabContext(IPWState* state, LabContext** slot) { return destroy(state, slot); }

// Does the CIELUV arithmetic once for each of the 4096 cells, so that testing a colour later takes
// a single bit look-up.
IpwResult w_createChromaSet(IPWState* state, double threshold, double weight,
                            ChromaSet** emptySlot) {
  MRC_TRY(create(state, true, emptySlot));
  const LuvContext white = chromaticityOf(kDefaultLuvWhite);
  auto& cells = (*emptySlot)->cells;
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    constexpr int kBits = ChromaSet::kCellBits;
    // A cell is judged by its darkest corner. The cast drops the bits of the higher channels: cell
    // 0xA5C gives 0xA0, 0x50 and 0xC0.
    const auto corner = [cell](int shift) {
      return static_cast<uint8_t>((cell >> shift) << (8 - kBits));
    };
    const Luv color = ip_colorToLuv({corner(2 * kBits), corner(kBits), corner(0)}, white);
    // L* runs to about 100, so this is the square of a fraction: L* = 50 gives 0.25.
    const double brightness = (0.01 * color.l) * (0.01 * color.l);
    const double chroma = color.u * color.u + color.v * color.v;
    // Both sides are squared, so a threshold of 400 means a chroma of 20. With weight 0 the factor
    // is 1, and with weight 1 it is the brightness alone. At L* = 50 and weight 0.5 it is 0.625.
    cells[cell] = chroma * ((1 - weight) + brightness * weight) > threshold;
  }
  return kOk;
}

// Uses the same cellOf as markChroma, so a single colour and a pixel of the mask get the same
// answer.
IpwResult w_isInChromaSet(IPWState* state, const ChromaSet* set, ColorSamples rgb, bool* inSet) {
  IPW_REQUIRE(state, set && inSet, kNullPointer);
  *inSet = set->cells[ChromaSet::cellOf(rgb)];
  return kOk;
}

IpwResult w_chromaMask(IPWState* state, const ChromaSet* set, const PIXR* source, PIXR** slot) {
  IPW_REQUIRE(state, set && slot, kNullPointer);
  MRC_TRY(wp_checkColorSource(state, source));
  PixrShape shape = shapeOf(*source);
  // The mask has the size of the source, at one bit a pixel.
  shape.depth = 1;
  Destination out(state, slot);
  IPW_STEP(state, out.prepareGray(shape));
  IPW_STEP(state, markChroma(*set, *source, viewOf(*out)));
  IPW_STEP(state, out.clearOverflow());
  return out.keep();
}

IpwResult w_destroyChromaSet(IPWState* state, ChromaSet** slot) { return destroy(state, slot); }

IpwResult w_colorImageToLab(IPWState* state, const PIXR* source, PIXR** slot) {
  return convertWhole<LabTables>(state, source, ColorModel::kLab, slot, ip_colorToLabPixel);
}

IpwResult w_labImageToColor(IPWState* state, const PIXR* source, PIXR** slot) {
  return convertWhole<RgbTables>(state, source, ColorModel::kRgb, slot, ip_labToColorPixel);
}

IpwResult w_createLabTables(IPWState* state, LabTables** emptySlot) {
  // An occupied slot is reported here as kNullPointer, before create() could report it as
  // kExpectedNull.
  IPW_REQUIRE(state, emptySlot && !*emptySlot, kNullPointer);
  return create(state, true, emptySlot);
}

// The caller supplies the tables, so a series of masked conversions builds them once.
IpwResult w_colorImageToLabMasked(IPWState* state, const LabTables* tables, const PIXR* source,
                                  const PIXR* mask, PIXR** slot) {
  IPW_REQUIRE(state, tables && mask && slot, kNullPointer);
  MRC_TRY(wp_checkColorSource(state, source));
  IPW_STEP(state, w_checkPixr(state, mask, kOrder0, kDepth1, kOneChannel, kAnyFrame));
  // convertImage reads the mask at the source's coordinates, so a smaller mask would be read
  // outside its pixels. A larger one is fine.
  IPW_REQUIRE(state, boxOf(shapeOf(*mask).size()).contains(boxOf(shapeOf(*source).size())),
              kDimensionsDiffer);
  return convertImage(state, *source, mask, ColorModel::kLab, slot, [&](ColorSamples rgb) {
    ColorSamples lab = ip_colorToLabPixel(rgb, *tables);
    // Black converts to lightness 0, which could not be told from an unconverted pixel of a new
    // raster. Raising it to 2 keeps the two apart.
    lab[0] = std::max<uint8_t>(lab[0], 2);
    return lab;
  });
}

IpwResult w_destroyLabTables(IPWState* state, LabTables** slot) {
  // Unlike the other destroy operations, this one refuses a slot that is already empty.
  IPW_REQUIRE(state, slot && *slot, kNullPointer);
  return destroy(state, slot);
}

}  // namespace mrc
