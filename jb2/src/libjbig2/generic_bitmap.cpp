// Forms the contexts of the four generic templates, and drives the MMR decoder.
#include "jb2/src/libjbig2/generic_bitmap.h"

#include <algorithm>

#include "jb2/src/libjbig2/mmr.h"

namespace mrc {
namespace {

using enum HbxResult;

// A pixel that is read afresh for each context, and the bit that it takes there.
struct Tap {
  int bit = 0;
  Point offset;
};

// From one pixel to the next, a context keeps the bits of `keptMask`, one place higher.
struct Template {
  // Bit 0 of a context is the pixel just to the left, and the contexts of a template run from 0 to
  // (1 << contextBits) - 1.
  int contextBits;
  // Left out are the adaptive bits and the last bit of each run of fixed pixels, which would
  // otherwise shift into a neighbour's place. Template 0 keeps bits 0 to 2, 5 to 8, 12 and 13. One
  // place higher they are 1 to 3, 6 to 9, 13 and 14, which leaves 0 for the new pixel, 5 and 12
  // for `entering`, and 4, 10, 11 and 15 for the adaptive pixels.
  uint32_t keptMask;
  // The per-row decision of typical prediction shares this context with ordinary pixels, so its
  // adaptation must use the same array.
  uint32_t typicalContext;
  size_t rowsAbove;
  std::array<Tap, 2> entering;  // The rightmost fixed pixel of each row above.
  size_t adaptiveCount;
  std::array<int, 4> adaptiveBits;
};

// Indexed by template number. Template 3 looks at one row above only, so its second `entering` is
// left empty and `rowsAbove` keeps it from being read.
constexpr Template kTemplates[] = {
    {16, 0x31E7, 0x9B25, 2, {{{5, {2, -1}}, {12, {1, -2}}}}, 4, {4, 10, 11, 15}},
    {13, 0x0EF3, 0x0795, 2, {{{4, {2, -1}}, {9, {2, -2}}}}, 1, {3}},
    {10, 0x01B9, 0x00E5, 2, {{{3, {1, -1}}, {7, {1, -2}}}}, 1, {2}},
    {10, 0x01E7, 0x0195, 1, {{{5, {1, -1}}}}, 1, {4}},
};

// This many steps to the left of a row, every fixed pixel of a template is still outside it.
constexpr int32_t kRunUp = 2;

// Decodes one image: decode() goes down the rows, decodeRow() slides the context along a row, and
// decodePixel() takes one decision. It owns nothing, so all that it refers to must outlive it.
struct TemplateDecoder {
  const Template& shape;
  const HbxState& state;
  const PlaneView plane;
  const Jb2GenericParams& params;
  const MutableBytes contexts;
  HbxMqDecoder& mq;
  const HbxImage* skip;

  // Pixels beyond the left, right and top edges count as white. The bottom needs no test, because
  // offsets that jb2ValidGABParams accepts never point below the current row. The 64-bit
  // coordinates keep the sums from overflowing.
  uint32_t read(Tap tap, int64_t x, int64_t y) const {
    x += tap.offset.x;
    y += tap.offset.y;
    return x >= 0 && x < plane.width && y >= 0 ? plane.pixel(x, y) << tap.bit : 0;
  }

  // The result can simply be ORed into the context, since the mask and shift in decodeRow() leave
  // exactly these places zero.
  uint32_t freshBits(int32_t x, int32_t y) const {
    uint32_t bits = 0;
    for (size_t i = 0; i < shape.rowsAbove; ++i) bits |= read(shape.entering[i], x, y);
    for (size_t i = 0; i < shape.adaptiveCount; ++i) {
      bits |= read({shape.adaptiveBits[i], params.adaptivePixels[i]}, x, y);
    }
    return bits;
  }

  // The pixel must be stored before the next one is decoded, because an adaptive pixel may lie in
  // the same row and is read back from the plane.
  HbxResult decodePixel(Point at, uint32_t context, uint32_t& pixel) const {
    MRC_TRY(jb2DecodeDecision(state, mq, contexts[context], pixel));
    plane.setPixel(at.x, at.y, pixel);
    hbxTrace(state, "@(%4d, ", at.x);
    hbxTrace(state, "%4d) ", at.y);
    hbxTrace(state, "%d", static_cast<int32_t>(pixel));
    // Contexts of 16 and 13 bits are traced with four hexadecimal digits, those of 10 bits with
    // three.
    hbxTrace(state, shape.contextBits > 12 ? "(%04lx)" : "(%03lx)", static_cast<int32_t>(context));
    hbxTrace(state, "[%02x]", contexts[context]);
    return kOk;
  }

  HbxResult decodeRow(int32_t y) const {
    uint32_t context = 0;
    // Nothing is decoded at x = -2 and -1; these steps only load the rows above. In template 0,
    // pixel 0 of the row above enters at bit 5 when x is -2, and has reached bit 7 when x is 0.
    for (int32_t x = -kRunUp; x < plane.width; ++x) {
      context |= freshBits(x, y);
      uint32_t pixel = 0;
      // A skipped pixel takes no decision from the coded data, and counts as 0 in the contexts
      // that follow.
      const bool coded = x >= 0 && !(skip && skip->packedView().pixel(x, y));
      if (coded) MRC_TRY(decodePixel({x, y}, context, pixel));
      context = (context & shape.keptMask) << 1 | pixel;
    }
    return kOk;
  }

  HbxResult decode() const {
    // The coded bit tells whether the state changes, not the state itself: bits 1, 0, 1 mean copy,
    // copy, decode.
    uint32_t typical = 0;
    for (int32_t y = 0; y < plane.height; ++y) {
      if (params.typicalPrediction) {
        uint32_t change = 0;
        MRC_TRY(jb2DecodeDecision(state, mq, contexts[shape.typicalContext], change));
        hbxTrace(state, "TP%d", static_cast<int32_t>(change));
        typical ^= change;
      }
      if (!typical) MRC_TRY(decodeRow(y));
      // Row 0 has no row to copy, so a typical first row stays as the caller supplied it.
      if (typical && y > 0) std::copy_n(plane.words(y - 1), plane.wordsPerRow(), plane.words(y));
      hbxTrace(state, "%c", '\n');
    }
    return kOk;
  }
};

// `kNumber` alone picks the template, whatever params.templateNumber says, so `contexts` must be
// large enough for it. `rest` fills the last members of TemplateDecoder in their order of
// declaration.
template <int kNumber, typename... Rest>
HbxResult decodeWith(HbxImage& image, Rest&... rest) {
  return TemplateDecoder{kTemplates[kNumber], *image.state, image.packedView(), rest...}.decode();
}

}  // namespace

// The template number must be set, from 0 to 3, before the call, since it decides how many pairs
// are read: four for template 0, which adds 8 to `bytesRead`, and otherwise one, which adds 2.
HbxResult jb2DecodeGABParams(Jb2Source& source, Jb2GenericParams& params, uint32_t& bytesRead) {
  // Offsets that the template does not use must be zero to pass jb2ValidGABParams.
  params.adaptivePixels = {};
  for (size_t i = 0; i < kTemplates[params.templateNumber].adaptiveCount; ++i) {
    int8_t x = 0;
    int8_t y = 0;
    MRC_TRY(jb2SourceReadFields(source, x, y));
    params.adaptivePixels[i] = {x, y};
    bytesRead += sizeof x + sizeof y;
  }
  HBX_REQUIRE(source.state, jb2ValidGABParams(params), kInvalidParameter, "bad AT params");
  return kOk;
}

bool jb2ValidGABParams(const Jb2GenericParams& params) {
  if (params.templateNumber >= std::size(kTemplates)) return false;
  const auto& pixels = params.adaptivePixels;
  const auto unused = pixels.begin() + kTemplates[params.templateNumber].adaptiveCount;
  // An offset may only name a pixel that is decoded before the current one: (3, -1) and (-1, 0)
  // pass, while (0, 0) and (1, 0) do not.
  const auto comesEarlier = [](Point at) { return at.y < 0 || (at.y == 0 && at.x < 0); };
  return std::all_of(pixels.begin(), unused, comesEarlier) &&
         std::all_of(unused, pixels.end(), [](Point at) { return at == Point{}; });
}

// One byte for each context: 65536 for template 0, 8192 for template 1 and 1024 for the other two.
size_t jb2GABContextsNeeded(const Jb2GenericParams& params) {
  return size_t{1} << kTemplates[params.templateNumber].contextBits;
}

HbxResult jb2ArithDecodeGenericT0(HbxImage& image, const Jb2GenericParams& params,
                                  MutableBytes contexts, HbxMqDecoder& mq, const HbxImage* skip) {
  return decodeWith<0>(image, params, contexts, mq, skip);
}
HbxResult jb2ArithDecodeGenericT1(HbxImage& image, const Jb2GenericParams& params,
                                  MutableBytes contexts, HbxMqDecoder& mq, const HbxImage* skip) {
  return decodeWith<1>(image, params, contexts, mq, skip);
}
HbxResult jb2ArithDecodeGenericT2(HbxImage& image, const Jb2GenericParams& params,
                                  MutableBytes contexts, HbxMqDecoder& mq, const HbxImage* skip) {
  return decodeWith<2>(image, params, contexts, mq, skip);
}
HbxResult jb2ArithDecodeGenericT3(HbxImage& image, const Jb2GenericParams& params,
                                  MutableBytes contexts, HbxMqDecoder& mq, const HbxImage* skip) {
  return decodeWith<3>(image, params, contexts, mq, skip);
}

HbxResult jb2ArithDecodeGeneric(HbxImage& image, const Jb2GenericParams& params,
                                MutableBytes contexts, HbxMqDecoder& mq, const HbxImage* skip) {
  // The order matters, as the template number is the index.
  constexpr std::array kProcedures = {jb2ArithDecodeGenericT0, jb2ArithDecodeGenericT1,
                                      jb2ArithDecodeGenericT2, jb2ArithDecodeGenericT3};
  if (params.templateNumber >= kProcedures.size()) return kOk;
  return kProcedures[params.templateNumber](image, params, contexts, mq, skip);
}

HbxResult jb2ArithDecodeGenericBitmap(const HbxState& state, const PlaneView& rows,
                                      const Jb2GenericParams& params, MutableBytes contexts,
                                      HbxMqDecoder& mq) {
  OwnedImage image;
  MRC_TRY(imWrapPacked(state, rows, image));
  // Declared outside the branch because `contexts` may refer to it until decoding ends.
  Buffer<uint8_t> fresh;
  if (contexts.empty()) {
    MRC_TRY(hbxAllocated(state, fresh.allocateZeroed(state.memory, jb2GABContextsNeeded(params))));
    contexts = fresh.span();
  }
  return jb2ArithDecodeGeneric(*image, params, contexts, mq, nullptr);
}

HbxResult jb2MMRDecodeRows(const HbxState& state, const PlaneView& destination, Box area,
                           Bytes coded) {
  size_t used = 0;
  MRC_TRY(jb2MmrDecodeBitmap(destination, area, coded, true, used, state));
  HBX_REQUIRE(state, used == coded.size(), "not all MMR-encoded data consumed");
  return kOk;
}

HbxResult jb2MMRDecodeBitmapFromSource(Jb2Source& source, uint32_t codedLength,
                                       const PlaneView& destination) {
  Buffer<uint8_t> coded;
  // The block is read even for an empty bitmap, so that the source moves past it.
  MRC_TRY(jb2SourceReadBlock(source, codedLength, coded));
  if (destination.width == 0) return kOk;
  return jb2MMRDecodeRows(source.state, destination, boxOf(destination.size()), coded.span());
}

}  // namespace mrc
