// Whole rows between sRGB and L*a*b*, in fixed point.
#include <algorithm>
#include <cmath>

#include "iolayer/src/tfx/conversion.h"

namespace mrc {
namespace {

using enum IoResult;
using ByteMap = std::array<uint8_t, 256>;

// Converts whole rows in place with integer arithmetic and lookup tables. rampsOf turns a variant
// and its Decode ranges into three linear ramps between codes and companded values; a pass over
// the pixels then combines these with tables of labExpand or labCompand and a matrix that has the
// white folded in. A band of one plane holds L* alone, and goes through a map of 256 entries
// instead. Ranges are checked before a sample is written, so a refused Decode leaves the rows as
// they were.
constexpr LabRanges kByteRanges = {{{0, 100}, {INT8_MIN, INT8_MAX}, {INT8_MIN, INT8_MAX}}};
constexpr float kTableOne = 1 << 14;
constexpr double kCompandedOne = 1 << 22;  // On the way to RGB.
constexpr int kCodeBits = 17;              // The fraction of a code on the way to Lab.

IoResult takeRange(LabDecode decode, size_t component, LabRange& range) {
  const std::optional<LabRange> given = labRangeOf(decode, component);
  // A missing or empty range keeps the default already in `range`, so the ramps do not divide by a
  // span of 0.
  if (given && given->min > given->max) return kInvalidParameter;
  if (given && given->min < given->max) range = *given;
  return kOk;
}

// Without a usable pair for L* the Decode values do not count.
IoResult rangesOf(LabVariant variant, LabDecode decode, LabRanges* ranges) {
  *ranges = variant == LabVariant::kItu ? kT42Ranges : kByteRanges;
  if (!labRangeOf(decode, 0)) return kOk;
  // Unlike in ituRanges, an unusable pair for a* does not discard a usable one for b*. The pairs
  // replace the ranges of all three variants.
  for (size_t i = 0; i < ranges->size(); ++i) MRC_TRY(takeRange(decode, i, (*ranges)[i]));
  return kOk;
}

// value * factor + offset. A file chooses the ranges, so both are kept from overflowing it.
struct Ramp {
  Ramp() = default;
  Ramp(double exactFactor, double exactOffset)
      : factor(truncated(exactFactor)), offset(truncated(exactOffset)) {}

  static int64_t truncated(double value) {
    // A code is at most 255 and a companded value about 2^14, so a product stays near 2^60 at
    // most, and the sum with the offset fits 64 bits.
    constexpr double kLimit = int64_t{1} << 46;
    return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
  }
  int64_t operator()(int64_t value) const { return value * factor + offset; }

  int64_t factor = 0;
  int64_t offset = 0;
};

// A component is `weight` times a difference of companded values, less `bias`.
Ramp codeToCompanded(LabRange range, double weight, double bias) {
  // For L* from 0 to 100 the factor is 14179 and the offset 578524: code 255 gives 4194169, just
  // under kCompandedOne.
  return {range.span() / (255 * weight) * kCompandedOne,
          (range.min + bias) / weight * kCompandedOne};
}

Ramp compandedToCode(LabRange range, double weight, double bias) {
  // The companded value has 14 fractional bits and the code 17, hence the 8. For L* from 0 to 100,
  // 16384 * 2375 - 5368709, shifted down by 17, is 255.
  return {weight * 256 * 8 / range.span(),
          (range.min + bias) * -256 / range.span() * (1 << kCodeBits)};
}

// L* is 116 f(Y) - 16, a* 500 (f(X) - f(Y)), and b* 200 (f(Y) - f(Z)).
struct LabRamps {
  Ramp lightness;
  Ramp redGreen;
  Ramp yellowBlue;
};

IoResult rampsOf(LabVariant variant, LabDecode decode, Ramp (*ramp)(LabRange, double, double),
                 LabRamps* ramps) {
  LabRanges ranges = {};
  MRC_TRY(rangesOf(variant, decode, &ranges));
  *ramps = {ramp(ranges[0], 116, 16), ramp(ranges[1], 500, 0), ramp(ranges[2], 200, 0)};
  return kOk;
}

// CIELAB's signed a and b differ from codes with an offset of 128 in this bit.
uint8_t chromaFlipOf(LabVariant variant) { return variant == LabVariant::kCie ? 0x80 : 0; }

IoResult mapLightness(const PlaneView& plane, LabDecode decode,
                      float (*convert)(float code, LabRange range)) {
  LabRange range = kByteRanges[0];
  MRC_TRY(takeRange(decode, 0, range));
  // Both scales agree, so the codes can stay as they are.
  if (range == kByteRanges[0]) return kOk;

  ByteMap map = {};
  for (size_t i = 0; i < map.size(); ++i) map[i] = truncatedByte(convert(i, range));
  for (int32_t y = 0; y < plane.height; ++y) {
    uint8_t* row = plane.row(y);
    for (int32_t x = 0; x < plane.width; ++x) row[rasterByte(x)] = map[row[rasterByte(x)]];
  }
  return kOk;
}

template <auto convertLightness, auto convertChannels>
IoResult convertBand(const tiff::Band& band, LabVariant variant, LabDecode decode) {
  // The variants differ in a* and b*, so `variant` plays no part for L* alone.
  if (band.planes().size() == 1) return convertLightness(band.first(), decode);
  if (band.planes().size() != kColorChannels) return kUnsupported;
  return convertChannels({band.planes()[0], band.planes()[1], band.planes()[2]}, variant, decode);
}

// Entry i is valueAt(i / one).
template <typename Table, typename Function>
Table tabulate(float one, Function valueAt) {
  Table table = {};
  for (size_t i = 0; i < table.size(); ++i) {
    // The cast truncates integers towards zero; a caller that wants rounding does it in valueAt.
    table[i] = static_cast<typename Table::value_type>(valueAt(i / one));
  }
  return table;
}

}  // namespace

const LabCompandTable& tfxGetLabCompandTable() {
  static const auto table =
      tabulate<LabCompandTable>(4095, [](float t) { return kTableOne * labCompand(t); });
  return table;
}

const LabInverseTables& tfxGetLabInverseTables() {
  static const LabInverseTables tables = {
      tabulate<decltype(tables.inverse)>(1023, [](float u) { return kTableOne * labExpand(u); }),
      tabulate<decltype(tables.gamma)>(1023,
                                       [](float v) { return truncatedByte(srgbEncode(v) * 256); })};
  return tables;
}

IoResult tfxLabToRgbChannels(const ColorPlanes& planes, LabVariant variant, LabDecode decode) {
  LabRamps ramps;
  MRC_TRY(rampsOf(variant, decode, codeToCompanded, &ramps));
  // A signed -5 is 0xFB, and 0xFB ^ 0x80 is 123, which is -5 + 128, so the ramps can treat both
  // forms alike.
  const uint8_t flip = chromaFlipOf(variant);

  const LabInverseTables& tables = tfxGetLabInverseTables();
  const auto expand = [&](int64_t f) {
    // 2^22 >> 12 is 1024, the last index. Extreme a* and b* can lead past either end. Low entries
    // are negative: the first is -290.
    return tables.inverse[std::clamp<int64_t>(f >> 12, 0, tables.inverse.size() - 1)];
  };
  const auto encode = [&](int32_t linear) {
    // The matrix's 512 times the table's 2^14 is 2^23, so full light gives 1024 and is limited to
    // 1023.
    return tables.gamma[std::clamp<int32_t>((linear + 0x200) >> 13, 0, tables.gamma.size() - 1)];
  };
  // Each row of the matrix sums to 512, so equal x, y and z give a grey.
  convertPixels(planes, [=](uint8_t l, uint8_t a, uint8_t b) -> Rgb {
    const int64_t fy = ramps.lightness(l);
    const int32_t x = expand(fy + ramps.redGreen(a ^ flip));
    const int32_t y = expand(fy);
    const int32_t z = expand(fy - ramps.yellowBlue(b ^ flip));
    // The sRGB matrix with the white point folded in, times 512.
    return {encode(1577 * x - 787 * y - 278 * z), encode(-471 * x + 960 * y + 23 * z),
            encode(27 * x - 104 * y + 589 * z)};
  });
  return kOk;
}

IoResult tfxRgbToLabChannels(const ColorPlanes& planes, LabVariant variant, LabDecode decode) {
  LabRamps ramps;
  MRC_TRY(rampsOf(variant, decode, compandedToCode, &ramps));
  // Linear light with 12 fractional bits: byte 255 is 4096, and byte 128 is 884.
  const auto linear = tabulate<std::array<int32_t, 256>>(
      255, [](float encoded) { return std::round(4096 * srgbDecode(encoded)); });

  const LabCompandTable& table = tfxGetLabCompandTable();
  // Adding 0x2000 rounds to nearest. Each row of weights below sums to at most 16383, so the index
  // stays within 0 to 4096 without a limit, and the table needs its 4097th entry.
  const auto compand = [&](int32_t weighted) { return table[(weighted + 0x2000) >> 14]; };
  const auto codeOf = [](int64_t value, uint8_t flip) -> uint8_t {
    return saturate<uint8_t>(value >> kCodeBits) ^ flip;
  };
  convertPixels(planes, [&](uint8_t red, uint8_t green, uint8_t blue) -> Rgb {
    const int32_t r = linear[red];
    const int32_t g = linear[green];
    const int32_t b = linear[blue];
    // From the primaries of sRGB to XYZ relative to the white, times 2^14.
    const int32_t fx = compand(0x1BC4 * r + 0x1814 * g + 0x0C27 * b);
    const int32_t fy = compand(0x0D9B * r + 0x2DC5 * g + 0x049E * b);
    const int32_t fz = compand(0x0122 * r + 0x0701 * g + 0x37DC * b);
    return {codeOf(ramps.lightness(fy), 0), codeOf(ramps.redGreen(fx - fy), chromaFlipOf(variant)),
            codeOf(ramps.yellowBlue(fy - fz), chromaFlipOf(variant))};
  });
  return kOk;
}

IoResult tfxDecodeLabL(const PlaneView& plane, LabDecode decode) {
  return mapLightness(plane, decode, [](float code, LabRange range) {
    // With a range of 0 to 50, code 255 is an L* of 50 and becomes 127.
    return (range.min + code * range.span() / 255) * 255 / 100;
  });
}

IoResult tfxEncodeLabL(const PlaneView& plane, LabDecode decode) {
  return mapLightness(plane, decode, [](float code, LabRange range) {
    // With a range of 0 to 50, code 64 is an L* of 25.1 and becomes 128.
    return (code * kLPerCode - range.min) * 256 / range.span();
  });
}

IoResult tfxLabToRgbPixr(const tiff::Band& band, LabVariant variant, LabDecode decode) {
  return convertBand<tfxDecodeLabL, tfxLabToRgbChannels>(band, variant, decode);
}

IoResult tfxRgbToLabPixr(const tiff::Band& band, LabVariant variant, LabDecode decode) {
  return convertBand<tfxEncodeLabL, tfxRgbToLabChannels>(band, variant, decode);
}

}  // namespace mrc
