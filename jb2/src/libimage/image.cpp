// Creates and destroys image records.
#include "jb2/src/libimage/image.h"

#include <array>

namespace mrc {
namespace {

using enum HbxResult;

// Creates an image record in the state's memory and lays a row table over its pixels. Packed and
// element images differ only in how their stride is computed; both get a single block from
// allocateBlock. A wrapped image gets just the row table and an empty block, so destroying it
// leaves the caller's rows alone. Type and geometry must be set before pixels are allocated, as
// the sizes come from them.
bool isKnown(HbxImageType type) { return type == HbxImageType::kPacked || imElementSize(type) > 0; }

int64_t packedStride(int32_t width) { return wordsFor(width, 1) * kWordBytes; }

std::optional<int32_t> blockBytes(int64_t stride, int32_t height) {
  // Gives nothing when the product does not fit 32 bits: 50000 rows of 50000 bytes make
  // 2500000000, above the limit of 2147483647.
  return checkedProduct<int32_t>(stride, height);
}

HbxResult allocateBlock(HbxImage& image, int64_t stride, bool zeroed) {
  const HbxState& state = *image.state;
  const std::optional<int32_t> bytes = blockBytes(stride, image.geometry.height);
  HBX_REQUIRE(state, bytes, kNoPixelMemory);
  const bool allocated = zeroed ? image.block.allocateZeroed(state.memory, *bytes)
                                : image.block.allocate(state.memory, *bytes);
  HBX_REQUIRE(state, allocated, kNoPixelMemory);
  imMakeRowTable(image, image.block.data(), stride);
  return kOk;
}

}  // namespace

HbxResult imCreateAt(const HbxState& state, HbxImageType type, Box geometry, OwnedImage& out) {
  // Takes off the request bit: uninitialised(kGray) is 0x81 and is stored as 1. The type then
  // differs from the stored one, which is what turns zeroing off below.
  const auto stored = static_cast<HbxImageType>(static_cast<uint16_t>(type) & ~kUninitialisedImage);
  HBX_REQUIRE(state, isKnown(stored), kBadImageType);
  HBX_REQUIRE(state, geometry.width >= 0 && geometry.height >= 0, kBadData);
  // Filled in locally, so a failure leaves `out` as it was.
  OwnedImage image;
  MRC_TRY(hbxNew(state, HbxImage{&state, stored, geometry}, image));
  const auto allocate = stored == HbxImageType::kPacked ? imAllocPacked : imAllocRows;
  MRC_TRY(allocate(*image, type == stored));
  out = std::move(image);
  return kOk;
}

HbxResult imCreate(const HbxState& state, HbxImageType type, Size size, OwnedImage& out) {
  return imCreateAt(state, type, boxOf(size), out);
}

HbxResult imDestroy(HbxImage* image) {
  // A record with an unknown type is reported and not freed.
  HBX_REQUIRE(*image->state, isKnown(image->type), kInconsistent, "bad image tag");
  imFreeRows(*image);
  image->state->memory.destroy(image);
  return kOk;
}

HbxResult imWrapPacked(const HbxState& state, const PlaneView& rows, OwnedImage& out) {
  MRC_TRY(hbxNew(state, HbxImage{&state, HbxImageType::kPacked, boxOf(rows.size())}, out));
  imMakeRowTable(*out, rows.origin, rows.stride);
  return kOk;
}

// The record is destroyed on return. The pointer outlives it only for a wrapped image, whose rows
// are not in its block.
uint32_t* imUnwrapPacked(OwnedImage image) { return image->packedView().words(0); }

HbxResult imSetOrigin(HbxImage& image, Point origin) {
  HBX_REQUIRE(*image.state, isKnown(image.type), kBadImageType);
  image.geometry = boxAt(origin, image.geometry.size());
  // No pixel moves; the same first row merely answers to a new y.
  image.rows.top = origin.y;
  return kOk;
}

int32_t imElementSize(HbxImageType type) {
  // Indexed by the type's number. kPacked, at 100, lies past the end and gives 0.
  constexpr std::array kSizes = {0, 1, 4, 3, 8, 1, 4, 4, 2, 12};
  const auto index = static_cast<size_t>(type);
  return index < kSizes.size() ? kSizes[index] : 0;
}

std::optional<int32_t> imPackedBytes(Size size) {
  if (size.width < 0 || size.height < 0) return std::nullopt;
  return blockBytes(packedStride(size.width), size.height);
}

HbxResult imAllocRows(HbxImage& image, bool zeroed) {
  return allocateBlock(image, int64_t{image.geometry.width} * imElementSize(image.type), zeroed);
}

HbxResult imAllocPacked(HbxImage& image, bool zeroed) {
  return allocateBlock(image, packedStride(image.geometry.width), zeroed);
}

void imMakeRowTable(HbxImage& image, uint8_t* first, ptrdiff_t stride) {
  image.rows = {first, stride, image.geometry.y};
}

void imFreeRows(HbxImage& image) {
  image.block = {};
  image.rows = {};
}

}  // namespace mrc
