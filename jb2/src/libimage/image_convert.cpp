// Converts between any two element types by way of three doubles, which hold every value exactly.
#include "jb2/src/libimage/image_convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace mrc {
namespace {

using enum HbxResult;
using enum HbxImageType;

// A single value is held three times.
using Pixel = std::array<double, 3>;

// Converts pixel by pixel: an element is loaded as doubles, put through the rule for the two
// types, and narrowed into the new image. imConvert chooses between cloning, promoting and
// demoting, but promotion is only a check in front of imDemote, which does the work for both.
// Packed images take a detour through kBinary in convertPacked, which calls back into imConvert;
// that call has no packed side, so the detour is taken once.
constexpr double kWhite = 255;

bool isAmong(HbxImageType type, std::initializer_list<HbxImageType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool isColor(HbxImageType type) { return isAmong(type, {kRgb, kRgbFloat}); }

// In these a binary 1 stays 1. The other types take it for black.
bool isPlainNumber(HbxImageType type) { return isAmong(type, {kFloat, kDouble}); }

// Only kDouble takes kInt32 without loss, because a float has 24 significant bits and would turn
// 16777217 into 16777216.
bool isPromotion(HbxImageType from, HbxImageType to) {
  switch (from) {
    case kBinary: return true;
    case kGray: return to != kBinary;
    case kInt16: return isAmong(to, {kFloat, kDouble, kInt32, kRgbFloat});
    case kFloat: return isAmong(to, {kDouble, kRgbFloat});
    case kRgb: return to == kRgbFloat;
    case kInt32: return to == kDouble;
    default: return false;
  }
}

// Calls `visit` with a value of the type that the samples have.
auto withSampleType(HbxImageType type, auto visit) {
  // The value passed is a dummy that carries only its type. For a colour type it is the type of
  // one channel.
  if (isAmong(type, {kFloat, kRgbFloat})) return visit(float{});
  if (type == kDouble) return visit(double{});
  if (type == kInt32) return visit(int32_t{});
  if (type == kInt16) return visit(int16_t{});
  return visit(uint8_t{});
}

// Integers drop the fraction and then the bits that do not fit.
template <typename Sample>
Sample narrowed(double value) {
  // Casting a double that int64_t cannot hold is undefined, so large values become 0, and so does
  // NaN, for which the comparison is false. Within the limit, 300.7 stored as a byte becomes 300
  // and then 44.
  constexpr double kLimit = 0x1p62;
  if constexpr (std::is_floating_point_v<Sample>) return static_cast<Sample>(value);
  return std::abs(value) < kLimit ? static_cast<Sample>(static_cast<int64_t>(value)) : 0;
}

Pixel loadPixel(const uint8_t* element, HbxImageType type) {
  return withSampleType(type, [&]<typename Sample>(Sample) {
    // With a step of 0 the single sample is read three times.
    const size_t step = isColor(type) ? sizeof(Sample) : 0;
    const auto sample = [&](size_t i) -> double { return load<Sample>(element + i * step); };
    return Pixel{sample(0), sample(1), sample(2)};
  });
}

void storePixel(uint8_t* element, HbxImageType type, const Pixel& pixel) {
  withSampleType(type, [&]<typename Sample>(Sample) {
    for (size_t i = 0; i < (isColor(type) ? pixel.size() : 1); ++i) {
      store(element + i * sizeof(Sample), narrowed<Sample>(pixel[i]));
    }
  });
}

Pixel converted(Pixel pixel, HbxImageType from, HbxImageType to, const HbxImageConversion& rule) {
  // Zero means black, and so 1, except in a plain number, where it stays 0. A gray 0 gives 1 and a
  // gray 200 gives 0, while a float 0 gives 0 and a float 0.5 gives 1.
  if (to == kBinary) return {(pixel == Pixel{}) != isPlainNumber(from) ? 1.0 : 0.0};
  // Weighs the channels into one brightness, with weights that add up to 1: pure red, 255, gives
  // 76.245, stored in a gray image as 76. Only the first value is set, as the target stores no
  // more.
  if (isColor(from) && !isColor(to))
    return {0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]};
  // Changes values only when the source is binary: with -255 and 255, a 1 becomes 0 and a 0
  // becomes 255.
  for (double& value : pixel) value = value * rule.scale + rule.offset;
  return pixel;
}

// Makes an image like `image` but of another type, and calls `convert` with each x and y, counted
// from the corner.
HbxResult mapPixels(const HbxImage& image, HbxImageType type, OwnedImage& out, auto convert) {
  MRC_TRY(imCreateAt(*image.state, type, image.geometry, out));
  for (int32_t y = 0; y < image.geometry.height; ++y) {
    for (int32_t x = 0; x < image.geometry.width; ++x) convert(x, y);
  }
  return kOk;
}

uint8_t* elementAt(const HbxImage& image, int64_t x, int64_t y) {
  // The row table counts from the image's own top, so the corner's y is added; x already counts
  // from the first pixel.
  return image.rows[image.geometry.y + y] + x * imElementSize(image.type);
}

HbxResult convertPacked(const HbxImage& image, HbxImageType type, OwnedImage& out) {
  const bool unpacking = image.type == kPacked;
  OwnedImage bytes;
  // Gray to packed goes through binary bytes and is then packed. Packed to colour is unpacked
  // first and then converted like any binary image.
  MRC_TRY(unpacking ? imPackedToBytes(image, bytes) : imConvert(image, kBinary, bytes));
  return type == kPacked ? imBytesToPacked(*bytes, out) : imConvert(*bytes, type, out);
}

}  // namespace

HbxImageConversion imConversion(HbxImageType from, HbxImageType to) {
  const auto converts = [](HbxImageType type) {
    return imElementSize(type) > 0 && type != kWord32;
  };
  // Equal types have no conversion here, so imConvert must clone before it asks. kWord32 has an
  // element size and is therefore excluded by name.
  if (from == to || !converts(from) || !converts(to)) return {};
  if (from == kBinary && !isPlainNumber(to)) return {true, true, -kWhite, kWhite};
  return {true, isPromotion(from, to)};
}

HbxResult imConvert(const HbxImage& image, HbxImageType type, OwnedImage& out) {
  if (type == image.type) return imClone(image, out);
  // A pair without a conversion is no promotion either, so it reaches imDemote, which reports it.
  return imConversion(image.type, type).promotion ? imPromote(image, type, out)
                                                  : imDemote(image, type, out);
}

HbxResult imClone(const HbxImage& image, OwnedImage& out) {
  const Box& box = imGetGeometry(image);
  // The pixels need no clearing, as whole rows are copied over them. The comment is not carried
  // over.
  MRC_TRY(imCreateAt(*image.state, uninitialised(image.type), box, out));
  for (int64_t y = box.y; y < box.bottom(); ++y) {
    // The length is the new image's stride, since a wrapped source may have a different one.
    std::copy_n(image.rows[y], out->rows.stride, out->rows[y]);
  }
  return kOk;
}

HbxResult imPromote(const HbxImage& image, HbxImageType type, OwnedImage& out) {
  // A packed image on either side passes this check, even where values are lost, as from kRgb to
  // kPacked.
  HBX_REQUIRE(*image.state,
              isAmong(kPacked, {image.type, type}) || imConversion(image.type, type).promotion,
              kInconsistent, "non-promotion request made to imPromote()");
  return imDemote(image, type, out);  // Which takes any conversion there is.
}

HbxResult imDemote(const HbxImage& image, HbxImageType type, OwnedImage& out) {
  if (isAmong(kPacked, {image.type, type})) return convertPacked(image, type, out);
  const HbxImageConversion rule = imConversion(image.type, type);
  HBX_REQUIRE(*image.state, rule.exists, kBadImageType);
  return mapPixels(image, uninitialised(type), out, [&](int32_t x, int32_t y) {
    const Pixel pixel = loadPixel(elementAt(image, x, y), image.type);
    storePixel(elementAt(*out, x, y), type, converted(pixel, image.type, type, rule));
  });
}

HbxResult imPackedToBytes(const HbxImage& image, OwnedImage& out) {
  return mapPixels(image, uninitialised(kBinary), out, [&](int32_t x, int32_t y) {
    *elementAt(*out, x, y) = image.packedView().pixel(x, y);
  });
}

HbxResult imBytesToPacked(const HbxImage& image, OwnedImage& out) {
  // This image starts zeroed, unlike the other results: setPixel reaches only the bits within the
  // width, and the padding at the end of each row would otherwise be left undefined.
  return mapPixels(image, kPacked, out, [&](int32_t x, int32_t y) {
    out->packedView().setPixel(x, y, *elementAt(image, x, y) != 0);
  });
}

}  // namespace mrc
