// The generic region decoding procedure of ITU-T T.88 6.2, for regions and symbols alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "jb2/src/libimage/image.h"
#include "jb2/src/libjbig2/datasource.h"
#include "jb2/src/libjbig2/mq_decoder.h"

namespace mrc {

struct Jb2GenericParams {
  uint8_t templateNumber = 0;
  bool typicalPrediction = false;
  std::array<Point, 4> adaptivePixels = {};  // Templates 1 to 3 have only the first.
};

// Reads the adaptive pixels that the template has, and adds their bytes to `bytesRead`.
HbxResult jb2DecodeGABParams(Jb2Source& source, Jb2GenericParams& params, uint32_t& bytesRead);
bool jb2ValidGABParams(const Jb2GenericParams& params);
size_t jb2GABContextsNeeded(const Jb2GenericParams& params);

// Decode into a white image. Pixels that are set in `skip`, if there is one, are not coded.
using Jb2GenericProcedure = HbxResult(HbxImage& image, const Jb2GenericParams& params,
                                      MutableBytes contexts, HbxMqDecoder& mq,
                                      const HbxImage* skip);
Jb2GenericProcedure jb2ArithDecodeGeneric, jb2ArithDecodeGenericT0, jb2ArithDecodeGenericT1,
    jb2ArithDecodeGenericT2, jb2ArithDecodeGenericT3;

// The same for the caller's white rows. Given no contexts, it uses fresh ones.
HbxResult jb2ArithDecodeGenericBitmap(const HbxState& state, const PlaneView& rows,
                                      const Jb2GenericParams& params, MutableBytes contexts,
                                      HbxMqDecoder& mq);

// OR an MMR-coded bitmap, which must take up all the coded bytes, into `area` of the destination.
HbxResult jb2MMRDecodeRows(const HbxState& state, const PlaneView& destination, Box area,
                           Bytes coded);
HbxResult jb2MMRDecodeBitmapFromSource(Jb2Source& source, uint32_t codedLength,
                                       const PlaneView& destination);

}  // namespace mrc
