// Reading and drawing the bitmaps of token streams.
#include "imagelib/codecs/token/bitmap.h"

#include "imagelib/core/pcconv.h"
#include "imagelib/core/rasterop.h"

namespace mrc::token {
namespace {

using enum IpwResult;

// Turns the bitmaps of token streams into bitonal planes, or draws them into an image. Plain rows
// are first read into a white plane of whole words, which drawPlain then copies or ORs into place;
// drawCoded needs no plane, as it decodes a line at a time and writes its changes to the image
// row.
IpwResult makeWhite(Size size, const Allocator& allocator, Bitmap& bitmap) {
  const int64_t rowWords = wordsFor(size.width, 1);
  if (!bitmap.words.allocateZeroed(allocator, rowWords * size.height)) return kOutOfMemory;
  bitmap.plane = {reinterpret_cast<uint8_t*>(bitmap.words.data()), rowWords * kWordBytes,
                  size.width, size.height, 1};
  return kOk;
}

IpwResult drawPlain(IPWState* state, Bytes data, bool combine, const PlaneView& image, Box area) {
  ByteReader in(data, std::endian::big);
  Bitmap bitmap;
  MRC_TRY(readPlainBitmap(in, area.size(), state->records(), bitmap));
  return i_rasterop(image, area, (combine ? kRopOr : kRopCopy) | kRopNoClip, bitmap.plane, {});
}

IpwResult drawCoded(IPWState* state, Bytes data, bool combine, const PlaneView& image, Box area) {
  MMRState mmr;
  MRC_TRY(i_initMMRState(mmr, state->records(), area.width));
  PieceReader bits(data);
  for (int32_t y = area.y; y < area.bottom(); ++y) {
    MRC_TRY(ip_decodeLine2D(mmr, bits));
    MRC_TRY(ip_changesToRow(image.words(y), area.x + area.width, i_getMMRLastRowChanges(mmr),
                            combine, area.x));
  }
  return kOk;
}

}  // namespace

IpwResult readPlainBitmap(ByteReader& in, Size size, const Allocator& allocator, Bitmap& bitmap) {
  const int64_t rowBytes = ceilDiv(size.width, 8);
  // The bytes are taken before the plane is allocated, so a size that the data cannot fill fails
  // without claiming memory. A row 10 pixels wide has 2 bytes here but a whole word in the plane.
  const Bytes rows = in.take(rowBytes * size.height);
  if (!in.ok()) return kBufferOverflow;
  MRC_TRY(makeWhite(size, allocator, bitmap));
  // A width or height of zero leaves no bytes, and rows[0] would not exist.
  if (rows.empty()) return kOk;

  const PlaneView& plane = bitmap.plane;
  for (int32_t y = 0; y < size.height; ++y) {
    copyBytesToLine(&rows[y * rowBytes], static_cast<int32_t>(rowBytes), plane.row(y));
    // The last byte may carry set bits beyond the width, 6 of them for a width of 10.
    clearBeyondWidth(plane.row(y), size.width, 1);
  }
  return kOk;
}

IpwResult readCodedBitmap(MMRState& mmr, Bytes data, Size size, const Allocator& allocator,
                          Bitmap& bitmap) {
  MRC_TRY(makeWhite(size, allocator, bitmap));
  RowProgress progress;
  MRC_TRY(i_decompressRowsMMR(mmr, bitmap.plane, {data}, progress));
  // Bytes whose bits the reader still holds count as consumed, so a short tail after the last row
  // passes and a longer one fails.
  return progress.rowsComplete && progress.bytesConsumed == data.size() ? kOk : kInternalError;
}

IpwResult i_drawTCBitmap(IPWState* state, Bytes data, bool coded, bool combine,
                         const PlaneView& image, Box area) {
  // The whole area must lie in the image, because drawPlain turns clipping off and drawCoded goes
  // straight to the image's words.
  if (!data.data() || !image.origin || area.width < 0 || area.height < 0 ||
      !boxOf(image.size()).contains(area)) {
    return kInvalidParameter;
  }
  return (coded ? drawCoded : drawPlain)(state, data, combine, image, area);
}

}  // namespace mrc::token
