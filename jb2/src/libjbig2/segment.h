// Jb2Segment, the record of one segment of an ITU-T T.88 stream, and the handlers of its types.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <variant>

#include "base/buffer.h"
#include "jb2/src/libadt/blit.h"
#include "jb2/src/libimage/image.h"
#include "jb2/src/libjbig2/datasource.h"
#include "jb2/src/libjbig2/generic_bitmap.h"
#include "jb2/src/libjbig2/hufftable.h"
#include "jb2/src/libjbig2/jb2file.h"
#include "jb2/src/libjbig2/symbol_list.h"

namespace mrc {

// A header can state any value below kSegmentTypes.
enum class Jb2SegmentType : uint8_t {
  kSymbolDictionary = 0,
  kIntermediateText = 4,
  kImmediateText = 6,
  kLosslessText = 7,
  kPatternDictionary = 16,
  kIntermediateHalftone = 20,
  kImmediateHalftone = 22,
  kLosslessHalftone = 23,
  kIntermediateGeneric = 36,
  kImmediateGeneric = 38,
  kLosslessGeneric = 39,
  kIntermediateRefinement = 40,
  kImmediateRefinement = 42,
  kLosslessRefinement = 43,
  kPageInformation = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kEndOfFile = 51,
  kProfiles = 52,
  kTables = 53,
  kExtension = 62,
};
inline constexpr size_t kSegmentTypes = 64;

// The layout of a segment header, T.88 7.2.
namespace segment_header {

inline constexpr uint8_t kLongPageFlag = 0x40;
inline constexpr uint8_t kDeferredNonRetainFlag = 0x80;
inline constexpr int kShortCountShift = 5;
inline constexpr uint32_t kLongFormMark = 7;  // In place of a short count.
inline constexpr size_t kLongFormBytes = 4;   // The mark and the count.
inline constexpr int kLongCountBits = 29;

// The bytes of each number by which segment `number` refers to another.
constexpr size_t referenceBytes(uint32_t number) {
  return number <= 256 ? 1 : number <= 65536 ? 2 : 4;
}

// The bytes of the page association.
constexpr size_t pageBytes(bool longPage) { return longPage ? 4 : 1; }

}  // namespace segment_header

struct Jb2Reference {
  uint32_t number = 0;
  bool retain = false;
};

struct Jb2RegionInfo {
  Box box;  // As stated, so any field may be negative.
  uint8_t combinationOperator = 0;

  BlitOp op() const { return kCombinationOperators[combinationOperator]; }
};

struct Jb2PageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t xResolution = 0;  // Pixels per metre.
  uint32_t yResolution = 0;
  bool eventuallyLossless = false;
  bool mightContainRefinements = false;
  bool defaultPixel = false;
  uint8_t defaultOperator = 0;
  bool requiresAuxiliaryBuffers = false;
  bool operatorOverridden = false;
  bool striped = false;
  uint16_t maximumStripeSize = 0;
};

struct Jb2StripeEnd {
  uint32_t row = 0;
};

struct Jb2GenericRegion {
  bool mmr = false;
  Jb2GenericParams params;
  Buffer<uint8_t> coded;
};

struct Jb2SymbolDictionary {
  explicit Jb2SymbolDictionary(const Allocator& memory)
      : exported(memory), newSymbols(memory), bitmaps(memory) {}

  Jb2SymbolList exported;
  Vector<Jb2Symbol> newSymbols;
  Vector<Buffer<uint32_t>> bitmaps;  // Those of the new symbols.
  Buffer<uint8_t> genericContexts;   // Empty unless the segment asks to retain them.
};

struct Jb2SymbolInstance {
  Point corner;  // Top left, in the region.
  const Jb2Symbol* symbol = nullptr;
};

struct Jb2TextRegion {
  Vector<Jb2SymbolInstance> instances;
  BlitOp op = BlitOp::kOr;
  bool defaultPixel = false;
};

// A decoded segment points into the segments it refers to, so those must outlive its use.
struct Jb2Segment {
  static constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

  const HbxState* state = nullptr;
  uint32_t number = 0;
  Jb2SegmentType type = {};
  bool retain = false;
  bool deferredNonRetain = false;
  uint32_t page = 0;
  uint32_t dataLength = 0;
  Vector<Jb2Reference> references{state->memory};

  Jb2RegionInfo region;
  OwnedImage bitmap;  // Once the region is rendered.
  // Filled by the type's decode handler.
  std::variant<std::monostate, Jb2PageInfo, Jb2StripeEnd, Owned<Jb2OwnedHuffTable>,
               Jb2GenericRegion, Jb2SymbolDictionary, Jb2TextRegion>
      data;

  std::array<Jb2Segment*, 2> branches = {};  // See Jb2RetainedSegments.

  template <typename Record>
  const Record& as() const {
    return *std::get_if<Record>(&data);
  }
};

// The segments that a header refers to, in its order.
using Jb2Referred = std::span<const Jb2Segment* const>;

// Regions must lie within `size`, but only the top left part that is wanted need have pixels.
struct Jb2Page {
  Size size;
  PlaneView pixels;
};

using Jb2DecodeHandler = HbxResult(Jb2File&, Jb2Source&, Jb2Segment&, Jb2Referred);
using Jb2FreeHandler = void(Jb2Segment&);
// Leaves the region's bitmap in the segment.
using Jb2RenderHandler = HbxResult(Jb2Segment&);
using Jb2RenderIntoPageHandler = HbxResult(Jb2Segment&, const Jb2Page&);

struct Jb2SegmentHandlers {
  Jb2DecodeHandler* decode = nullptr;
  Jb2FreeHandler* free = nullptr;
  Jb2RenderHandler* render = nullptr;
  Jb2RenderIntoPageHandler* renderIntoPage = nullptr;
};

Jb2DecodeHandler jb2DecodeSymDict, jb2DecodeSymReg, jb2DecodeGenReg, jb2DecodePageInfo,
    jb2DecodeEndOfPage, jb2DecodeEndOfStripe, jb2DecodeEndOfFile, jb2DecodeProfiles,
    jb2DecodeTables;
Jb2FreeHandler jb2FreeSymDictSegment, jb2FreeSymRegSegment, jb2FreeGenRegSegment,
    jb2FreePageInfoSegment, jb2FreeEndOfPageSegment, jb2FreeEndOfStripeSegment,
    jb2FreeEndOfFileSegment, jb2FreeProfilesSegment, jb2FreeTablesSegment;
Jb2RenderHandler jb2RenderSymReg, jb2RenderGenReg;
Jb2RenderIntoPageHandler jb2RenderSymRegIntoPage, jb2RenderGenRegIntoPage;

HbxResult jb2ReadSegmentHeader(Jb2Source& source, Jb2Segment& segment);

// These call the handler of the segment's type.
Jb2DecodeHandler jb2DecodeSegment;
Jb2RenderIntoPageHandler jb2RenderSegmentIntoPage;
// Frees what the record holds, at any stage of its decoding.
Jb2FreeHandler jb2FreeSegment;

// Frees the record too.
void jb2DestroySegment(Jb2Segment* segment);
using OwnedSegment = HbxOwned<Jb2Segment, jb2DestroySegment>;

}  // namespace mrc
