// HbxImage, the JBIG2 library's image record. The decoder itself uses packed bitmaps only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/buffer.h"
#include "base/geometry.h"
#include "imagelib/core/plane.h"
#include "jb2/src/liberr/hbx_state.h"

namespace mrc {

enum class HbxImageType : uint16_t {
  kGray = 1,
  kFloat = 2,
  kRgb = 3,
  kDouble = 4,
  kBinary = 5,  // A byte for each pixel.
  kInt32 = 6,
  kWord32 = 7,  // Has no file form and no conversions.
  kInt16 = 8,
  kRgbFloat = 9,
  kPacked = 100,  // A bit for each pixel, laid out as in a PlaneView.
};

// Asks imCreate to leave the pixels uninitialised.
inline constexpr uint16_t kUninitialisedImage = 0x80;
constexpr HbxImageType uninitialised(HbxImageType type) {
  return static_cast<HbxImageType>(static_cast<uint16_t>(type) | kUninitialisedImage);
}

// Gives the first byte of row y. The entries are computed, so a tall image costs nothing until its
// rows are touched.
struct HbxRowTable {
  uint8_t* first = nullptr;
  ptrdiff_t stride = 0;
  int32_t top = 0;  // The y of the first row.

  uint8_t* operator[](int64_t y) const { return first + (y - top) * stride; }
};

struct HbxImage {
  const HbxState* state = nullptr;
  HbxImageType type = HbxImageType::kPacked;
  Box geometry;  // The corner is the coordinate of the first pixel.
  HbxRowTable rows;
  Buffer<uint8_t> block;  // Empty when the rows are the caller's.
  Buffer<char> comment;   // With its terminating zero.

  PlaneView packedView() const {
    return {rows.first, rows.stride, geometry.width, geometry.height, 1};
  }
};

HbxResult imDestroy(HbxImage* image);
using OwnedImage = HbxOwned<HbxImage, imDestroy>;

HbxResult imCreateAt(const HbxState& state, HbxImageType type, Box geometry, OwnedImage& out);
HbxResult imCreate(const HbxState& state, HbxImageType type, Size size, OwnedImage& out);

// A packed image over rows that stay the caller's.
HbxResult imWrapPacked(const HbxState& state, const PlaneView& rows, OwnedImage& out);
uint32_t* imUnwrapPacked(OwnedImage image);

inline const Box& imGetGeometry(const HbxImage& image) { return image.geometry; }
HbxResult imSetOrigin(HbxImage& image, Point origin);

// In bytes; 0 for a type that is packed or unknown.
int32_t imElementSize(HbxImageType type);

// The bytes of a packed bitmap, or nothing when its size is negative or no block could hold it.
std::optional<int32_t> imPackedBytes(Size size);

// Give an image whose type and geometry are set its pixels, and take them away again.
HbxResult imAllocRows(HbxImage& image, bool zeroed);
HbxResult imAllocPacked(HbxImage& image, bool zeroed);
void imMakeRowTable(HbxImage& image, uint8_t* first, ptrdiff_t stride);
void imFreeRows(HbxImage& image);

}  // namespace mrc
