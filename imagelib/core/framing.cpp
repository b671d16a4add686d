// Framing works from the last line back and unframing from the first on, so both can be in place.
#include "imagelib/core/framing.h"

#include <algorithm>
#include <cstring>

#include "imagelib/core/drawing.h"
#include "imagelib/core/pixr_buffer.h"

namespace mrc {
namespace {

// Moves an image between bare lines at the start of a buffer and lines surrounded by a zeroed
// frame. Framing shifts data to higher addresses and unframing to lower ones, which fixes the
// order of rows and words in each direction. The in-place functions only work out where the other
// layout lies and leave the work to the copy loops.
int32_t frameWords(int32_t depth) { return kFrame * depth / kWordBits; }

int32_t lineBytes(int32_t width, int32_t depth) {
  return static_cast<int32_t>(ceilDiv(int64_t{width} * depth, 8));
}

}  // namespace

void ip_copyLineIntoFrame(uint32_t* line, const uint32_t* source, int32_t offset, int32_t bytes,
                          int32_t frameBytes, uint32_t lastMask) {
  const int32_t margin = frameBytes / kWordBytes;
  const int64_t words = ceilDiv(bytes, kWordBytes);
  // Source words that the bytes touch, so that the last pair does not read past them. For 6 bytes
  // at offset 1 that is 2, and the second output word is completed with zeros; at offset 3 it is
  // 3.
  const int64_t sourceWords = ceilDiv(offset % kWordBytes + bytes, kWordBytes);
  const int shift = offset % kWordBytes * 8;
  source += offset / kWordBytes;
  for (int64_t i = words - 1; i >= 0; --i) {
    // Joined in 64 bits because an aligned source shifts the pair right by a full 32 bits.
    const uint64_t pair =
        uint64_t{source[i]} << kWordBits | (i + 1 < sourceWords ? source[i + 1] : 0);
    line[margin + i] = static_cast<uint32_t>(pair >> (kWordBits - shift));
  }
  if (words > 0) line[margin + words - 1] &= lastMask;
  // The margins are cleared last: in place, the left one may lie on source words that the loop
  // still had to read.
  std::fill_n(line, margin, 0);
  std::fill_n(line + margin + words, margin, 0);
}

void i_copyIntoFramedBuffer(const uint32_t* bare, ptrdiff_t stride, const PlaneView& framed) {
  if (stride == 0) return;
  const int32_t margin = frameWords(framed.depth);
  for (int32_t y = framed.height - 1; y >= 0; --y) {
    // At a stride of 5 bytes, row 3 starts at byte 15, which is byte 3 of word 3.
    ip_copyLineIntoFrame(framed.words(y) - margin, bare + y * stride / kWordBytes,
                         static_cast<int32_t>(y * stride % kWordBytes),
                         lineBytes(framed.width, framed.depth), margin * kWordBytes,
                         lastWordMask(framed.width, framed.depth));
  }
  // Whole lines, so that nothing of the bare image is left in their padding.
  std::memset(framed.words(-kFrame) - margin, 0, kFrame * framed.stride);
  std::memset(framed.words(framed.height) - margin, 0, kFrame * framed.stride);
}

IpwResult i_frameBufferInPlace(const IPWState& state, uint32_t* buffer, Size size, int32_t depth,
                               ptrdiff_t stride) {
  PixrGeometry geometry;
  if (failed(i_computePixrGeometry(state, size, depth, kFrame, &geometry))) {
    return IpwResult::kInternalError;
  }
  uint8_t* origin = reinterpret_cast<uint8_t*>(buffer + frameWords(depth)) +
                    ptrdiff_t{kFrame} * geometry.bytesPerLine;
  i_copyIntoFramedBuffer(buffer, stride,
                         {origin, geometry.bytesPerLine, size.width, size.height, depth, kFrame});
  return IpwResult::kOk;
}

void i_copyOutOfFramedBuffer(const PlaneView& framed, uint32_t* bare, ptrdiff_t stride) {
  if (framed.stride == 0) return;
  const int32_t bytes = lineBytes(std::max(framed.width, 1), framed.depth);
  for (int32_t y = 0; y < std::max(framed.height, 1); ++y) {
    ip_copyLineToOffset(bare + y * stride / kWordBytes,
                        static_cast<int32_t>(y * stride % kWordBytes), framed.words(y), bytes);
  }
}

void i_unframeBufferInPlace(const PlaneView& framed, ptrdiff_t stride) {
  // The copy takes a height below 1 as one row, so an empty image has to leave here.
  if (framed.height < 1) return;
  i_copyOutOfFramedBuffer(framed, framed.words(-kFrame) - frameWords(framed.depth), stride);
}

}  // namespace mrc
