// Decodes a wavelet stream band by band, and joins the bands in the raster.
#include <algorithm>
#include <array>

#include "base/buffer.h"
#include "base/byte_reader.h"
#include "imagelib/codecs/wavelet/i_wdapi.h"
#include "imagelib/codecs/wavelet/refinement.h"
#include "imagelib/codecs/wavelet/wavelet_decoder.h"
#include "imagelib/core/properties.h"
#include "imagelib/core/step.h"

namespace mrc {
namespace {

using enum IpwResult;
using namespace wavelet;

constexpr uint8_t kVersion = 1;
constexpr size_t kStreamHeaderBytes = 8;
constexpr Resolution kResolution = Resolution::fromDpi(300, 300);
constexpr int32_t kOverlap = 4;  // The rows that a band shares with the one above.

struct StreamHeader {
  Size size;
  int32_t components = 0;
  int32_t bands = 0;
};

using StreamHeaderBytes = std::array<uint8_t, kStreamHeaderBytes>;

IpwResult parseStreamHeader(const StreamHeaderBytes& bytes, StreamHeader& header) {
  ByteReader in(bytes, std::endian::little);
  if (in.u8() != kVersion) return kIllegalVersion;
  in.skip(1);
  header = {{static_cast<int16_t>(in.u16()), static_cast<int16_t>(in.u16())},
            static_cast<int8_t>(in.u8()),
            static_cast<int8_t>(in.u8())};
  const bool valid = (header.components == 1 || header.components == kMaxComponents) &&
                     header.bands >= 1 && !boxOf(header.size).empty();
  return valid ? kOk : kDecodeError;
}

IpwResult readStreamHeader(const WaveSource& source, StreamHeader& header) {
  StreamHeaderBytes bytes = {};
  MRC_TRY(source.read(bytes));
  return parseStreamHeader(bytes, header);
}

// A new raster is cleared, since the bands need not cover it.
IpwResult prepareRaster(IPWState* state, const StreamHeader& header, PIXR** slot) {
  const bool gray = header.components == 1;
  if (*slot) {
    return w_checkPixr(state, *slot, kOrder0, kDepth8, gray ? kOneChannel : kThreeChannels,
                       kFramed);
  }
  const PixrShape shape = {header.size.width,
                           header.size.height,
                           8,
                           kResolution,
                           kFrame,
                           header.components,
                           gray ? ColorModel::kOneChannel : ColorModel::kRgb};
  return w_createPixrChannels(state, shape, slot);
}

// The lowest frequencies come as all their low bytes and then all their high bytes. A value may
// exceed its byte, and is ORed in all the same.
IpwResult readLowestFrequencies(IPWState* state, HuffmanDecoder& huffman,
                                const CoefficientPlane& plane) {
  for (const int shift : {0, 8}) {
    for (int32_t y = 0; y < plane.size.height; ++y) {
      for (int16_t& coefficient : std::span(plane.row(y), plane.size.width)) {
        uint16_t value = 0;
        IPW_STEP(state, i_wdHuffDecodeDC(huffman, &value));
        coefficient = static_cast<int16_t>(coefficient | value << shift);
      }
    }
  }
  return kOk;
}

// The first byte that is not fill is skipped too.
IpwResult iw_waveSkipFill(const WaveSource& source) {
  constexpr uint8_t kFill = 0xF3;
  constexpr int kMostBytes = 4;
  uint8_t byte = kFill;
  for (int count = 0; count < kMostBytes && byte == kFill; ++count)
    MRC_TRY(source.read({&byte, 1}));
  return kOk;
}

void iw_waveAddDcOffset(int16_t offset, const CoefficientPlane& plane) {
  if (offset <= 0) return;
  for (int32_t y = 0; y < plane.size.height; ++y) {
    for (int16_t& coefficient : std::span(plane.row(y), plane.size.width)) {
      coefficient = static_cast<int16_t>(coefficient + offset);
    }
  }
}

// Over the words of `rows`, which `other` has at least.
void averageInto(const PlaneView& rows, const PlaneView& other) {
  for (int32_t y = 0; y < rows.height; ++y) {
    uint8_t* row = rows.row(y);
    std::transform(row, row + rows.wordsPerRow() * kWordBytes, other.row(y), row,
                   [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) / 2); });
  }
}

// What the bands may cover: the raster and the picture that the header declares, both of which
// they may pass by a frame's width. So a stream's work follows its header, whatever the raster.
Size reachOf(Size raster, Size picture) {
  return {std::min(raster.width, picture.width), std::min(raster.height, picture.height)};
}

class ImageDecoder {
 public:
  ImageDecoder(IPWState* state, WaveSource source, const StreamHeader& header, const PIXR& raster)
      : state_(state),
        source_(source),
        header_(header),
        raster_(raster),
        rasterSize_(shapeOf(raster).size()),
        reach_(reachOf(rasterSize_, header.size)),
        overlap_(state) {}

  IpwResult iw_waveDecodeImage() {
    int32_t top = 0;
    for (int32_t index = 0; index < header_.bands; ++index) {
      IPW_STEP(state_, readBandHeader(top));
      IPW_STEP(state_, iw_waveDecodeBand());
      for (int32_t c = 0; c < header_.components; ++c) IPW_STEP(state_, reconstruct(c));
      const int32_t shared = index == 0 ? 0 : kOverlap;
      if (shared > 0) IPW_STEP(state_, blendOverlap(top));
      IPW_STEP(state_, convert(shared, raster_, top + shared));
      top += band_.size().height - kOverlap;
    }
    return kOk;
  }

 private:
  IpwResult readBandHeader(int32_t top) {
    std::array<uint8_t, kBandHeaderBytes> bytes = {};
    MRC_TRY(source_.read(bytes));
    MRC_TRY(parseBandHeader(bytes, &band_));
    const Size size = band_.size();
    const bool fits =
        size.width - kFrame <= reach_.width && top + size.height - kFrame <= reach_.height;
    const bool joins = band_.componentCount == header_.components &&
                       (header_.bands == 1 || size.height >= kOverlap);
    return fits && joins ? kOk : kDecodeError;
  }

  CoefficientPlane level(int32_t c, int32_t index) const {
    return planes_[c].part(boxOf(band_.components[c].sizeAt(index)));
  }
  CoefficientPlane lowestFrequencies(int32_t c) const {
    return level(c, band_.components[c].levels);
  }

  IpwResult iw_waveDecodeBand() {
    HuffmanDecoder huffman;
    IPW_STEP(state_, i_wdHuffDecoderInit(huffman, source_));
    for (int32_t c = 0; c < header_.components; ++c) {
      IPW_TRY(state_, makePlane(c));
      IPW_STEP(state_, i_wdHuffSelectTables(huffman, c, true));
      MRC_TRY(readLowestFrequencies(state_, huffman, lowestFrequencies(c)));
    }
    IPW_STEP(state_, iw_waveSkipFill(source_));
    SymbolReader symbols = {source_};
    for (int32_t c = 0; c < header_.components; ++c) {
      IPW_STEP(state_, refineComponent(*state_, symbols, band_.components[c], planes_[c]));
    }
    return kOk;
  }

  IpwResult makePlane(int32_t c) {
    const Size size = band_.components[c].size;
    if (!coefficients_[c].allocateZeroed(state_->records(), int64_t{size.width} * size.height)) {
      return kOutOfMemory;
    }
    planes_[c] = {coefficients_[c].data(), size.width, size};
    return kOk;
  }

  IpwResult reconstruct(int32_t c) {
    const Component& component = band_.components[c];
    IPW_REQUIRE(state_, work_.allocate(state_->records(), synthesisWorkSize(component.size)),
                kOutOfMemory);
    iw_waveAddDcOffset(component.dcOffset, lowestFrequencies(c));
    for (int32_t index = component.levels - 1; index >= 0; --index) {
      IPW_STEP(state_, i_wdSynthesisFilter(level(c, index), work_.span()));
    }
    return kOk;
  }

  // Writes the band from its row `firstRow` on to `target` from its row `top` on.
  IpwResult convert(int32_t firstRow, const PIXR& target, int32_t top) const {
    const int32_t rows = shapeOf(target).height - top;
    if (rows <= 0) return kOk;
    std::array<PlaneView, kMaxComponents> channels;
    for (int32_t c = 0; c < header_.components; ++c)
      channels[c] = viewOf(target, c).band(top, rows);
    return i_wdYccToRgb(std::span(planes_).first(header_.components), firstRow,
                        std::span(channels).first(header_.components));
  }

  // Columns that no band reaches are left as they are.
  IpwResult blendOverlap(int32_t top) {
    const int32_t rows = std::min(kOverlap, rasterSize_.height - top);
    if (rows <= 0) return kOk;
    const int32_t width = std::min(rasterSize_.width, reach_.width + kFrame);
    if (!overlap_) {
      const PixrShape shape = {width, kOverlap, 8, kResolution, 0, header_.components};
      MRC_TRY(w_createPixrChannels(state_, shape, overlap_.slot()));
    }
    MRC_TRY(convert(0, *overlap_, 0));
    for (int32_t c = 0; c < header_.components; ++c) {
      PlaneView reached = viewOf(raster_, c).band(top, rows);
      reached.width = width;
      averageInto(reached, viewOf(*overlap_, c));
    }
    return kOk;
  }

  IPWState* state_;
  WaveSource source_;
  StreamHeader header_;
  const PIXR& raster_;
  Size rasterSize_;
  Size reach_;
  OwnedPixr overlap_;
  Buffer<int16_t> work_;

  // The band in progress.
  Band band_;
  std::array<Buffer<int16_t>, kMaxComponents> coefficients_;
  std::array<CoefficientPlane, kMaxComponents> planes_;
};

IpwResult iw_waveFileRead(void* file, MutableBytes buffer) {
  const size_t count = std::fread(buffer.data(), 1, buffer.size(), static_cast<std::FILE*>(file));
  std::fill(buffer.begin() + static_cast<ptrdiff_t>(count), buffer.end(), 0);
  return kOk;
}

}  // namespace

IpwResult iw_waveReadToPixr(IPWState* state, IwWaveReadProc read, void* source, PIXR** slot) {
  IPW_REQUIRE(state, read && source && slot, kNullPointer);
  const WaveSource bytes = {read, source};
  StreamHeader header;
  IPW_STEP(state, readStreamHeader(bytes, header));
  IPW_STEP(state, prepareRaster(state, header, slot));
  IPW_STEP(state, ImageDecoder(state, bytes, header, **slot).iw_waveDecodeImage());
  return kOk;
}

bool iw_waveIsFarTooShort(Bytes stream) {
  // Under five levels 32 x 32 pixels have one lowest frequency, which takes at least four bits.
  constexpr int64_t kMostPixelsPerByte = 2048;
  // A cut stream of a picture up to this size is decoded, with zeros for the bytes it lost.
  constexpr int64_t kPixelsOnTrust = 1 << 20;
  StreamHeaderBytes bytes = {};
  std::copy_n(stream.begin(), std::min(stream.size(), bytes.size()), bytes.begin());
  StreamHeader header;
  if (failed(parseStreamHeader(bytes, header))) return false;  // The decoder refuses it at once.
  return int64_t{header.size.width} * header.size.height >
         kPixelsOnTrust + kMostPixelsPerByte * std::ssize(stream);
}

IpwResult iw_waveReadFileToPixr(IPWState* state, std::FILE* file, PIXR** slot) {
  return iw_waveReadToPixr(state, iw_waveFileRead, file, slot);
}

}  // namespace mrc
