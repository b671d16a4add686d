// Copies images and converts them between element types.
#pragma once

#include "jb2/src/libimage/image.h"

namespace mrc {

// How the values of one element type become those of another.
struct HbxImageConversion {
  bool exists = false;
  bool promotion = false;  // Nothing is lost.
  double scale = 1;
  double offset = 0;
};

HbxImageConversion imConversion(HbxImageType from, HbxImageType to);

// Each makes a new image of the same geometry. Packed images convert by way of kBinary.
HbxResult imConvert(const HbxImage& image, HbxImageType type, OwnedImage& out);
HbxResult imClone(const HbxImage& image, OwnedImage& out);
// Between element types, refuses what is no promotion.
HbxResult imPromote(const HbxImage& image, HbxImageType type, OwnedImage& out);
HbxResult imDemote(const HbxImage& image, HbxImageType type, OwnedImage& out);
HbxResult imPackedToBytes(const HbxImage& image, OwnedImage& out);
HbxResult imBytesToPacked(const HbxImage& image, OwnedImage& out);

}  // namespace mrc
