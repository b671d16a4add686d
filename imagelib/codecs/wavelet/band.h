// A band of a wavelet stream: what its header says, and how its coefficients are arranged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "imagelib/core/ipw_result.h"

namespace mrc::wavelet {

inline constexpr int32_t kMaxComponents = 3;  // Y, Cb and Cr.
inline constexpr int32_t kMaxLevels = 5;
inline constexpr size_t kBandHeaderBytes = 80;

// A line of coefficients holds this many low-pass samples, and then its high-pass ones.
constexpr int32_t lowHalf(int32_t length) { return (length + 1) / 2; }
constexpr Size lowHalf(Size size) { return {lowHalf(size.width), lowHalf(size.height)}; }

struct CoefficientPlane {
  int16_t* origin = nullptr;
  ptrdiff_t stride = 0;  // In coefficients.
  Size size;

  int16_t* row(ptrdiff_t y) const { return origin + y * stride; }
  CoefficientPlane part(const Box& box) const { return {row(box.y) + box.x, stride, box.size()}; }
};

struct Component {
  // The top left corner that a level covers. At level `levels` only the lowest frequencies remain.
  Size sizeAt(int32_t level) const { return level == 0 ? size : lowHalf(sizeAt(level - 1)); }

  Size size;
  int32_t levels = 0;
  int32_t finestLevel = 0;  // The finest that has details; the coarsest always has.
  int16_t dcOffset = 0;
  int16_t firstStep = 0;
};

struct Band {
  Size size() const { return components[0].size; }

  int32_t componentCount = 0;
  std::array<Component, kMaxComponents> components;
};

// A header whose counts or sizes do not fit together answers kDecodeError.
IpwResult parseBandHeader(std::span<const uint8_t, kBandHeaderBytes> header, Band* band);

}  // namespace mrc::wavelet
