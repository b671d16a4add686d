// The targets that go straight to a decoder.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/byte_reader.h"
#include "fuzz/targets.h"
#include "imagelib/codecs/ccitt/mmr_decoder.h"
#include "imagelib/codecs/ld/ld_decoder.h"
#include "imagelib/codecs/token/token_decoder.h"
#include "imagelib/codecs/wavelet/wavelet_decoder.h"
#include "iolayer/src/qdc/decoding.h"
#include "jb2/src/libjbig2/page_decoder.h"

namespace mrc::fuzz {
namespace {

using CodecInput = Input<CodecSettings>;

// For what must hold whatever the input is. Bad input makes a target return false; only a broken
// promise aborts, which libFuzzer reports as a crash.
void require(bool condition) {
  if (!condition) std::abort();
}

// At least 1 x 1. The wider it is, the fewer rows it may have.
Size sizeOf(const CodecSettings& settings, int32_t mostPixels = 1 << 19) {
  // Width never exceeds mostPixels, so the quotient is at least 1 and the second clamp has a valid
  // range. A width of 9000 leaves 58 rows, and 65535 leaves 8.
  const int32_t width = std::clamp<int32_t>(settings.width, 1, mostPixels);
  return {width, std::clamp<int32_t>(settings.height, 1, mostPixels / width)};
}

// White, and without a frame or spare words in which a stray write could hide.
class Bitmap {
 public:
  explicit Bitmap(Size size) : size_(size), words_(wordsFor(size.width, 1) * size.height) {}

  // The view points into words_, so the bitmap must outlive it. A temporary lasts until the call
  // it is passed to returns.
  PlaneView view() {
    return {reinterpret_cast<uint8_t*>(words_.data()), wordsFor(size_.width, 1) * kWordBytes,
            size_.width, size_.height, 1};
  }

  // Compares whole words, so the bits behind a row's last pixel count as well.
  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  Size size_;
  std::vector<uint32_t> words_;
};

struct State : OwnedState {
  State() { require(!failed(w_createIPWState(kHeap, kHeap, {}, {}, slot()))); }
};

// Each piece is a copy, so that the sanitizer sees any use of an earlier one.
bool decodeInPieces(Bytes rest, size_t pieceBytes, const PlaneView& rows, auto decode) {
  for (bool begun = false;; begun = true) {
    // A size of SIZE_MAX gives everything in one final piece. Empty input still makes one call,
    // with an empty final piece.
    const Bytes next = rest.first(std::min(pieceBytes, rest.size()));
    const ByteString copy(next.begin(), next.end());
    const CodedPiece piece = {copy, begun, begun, next.size() == rest.size()};
    RowProgress progress;
    const IpwResult result = decode(rows, piece, progress);
    require(progress.bytesConsumed <= next.size());
    // kBufferOverflow asks for more input, so it ends the loop only on the final piece. Any other
    // result ends it at once, even with bytes left over.
    if (result != IpwResult::kBufferOverflow || piece.final) {
      return !failed(result) && progress.rowsComplete;
    }
    // Without progress the loop would never end. What a decoder leaves is offered again: if it
    // takes 2 bytes of 3, the next piece starts at the third. With pieces of one byte it must keep
    // unfinished codes in its own state.
    require(progress.bytesConsumed > 0);
    rest = rest.subspan(progress.bytesConsumed);
  }
}

// A row decoder must give the same rows however its input is cut.
bool decodeRows(const CodecInput& input, auto setUp, auto decode) {
  const auto decodeInto = [&](Bitmap& bitmap, size_t pieceBytes) {
    // Both runs share the target's decoder state, so it is set up anew before each.
    require(!failed(setUp(bitmap.view().width)));
    return decodeInPieces(input.data, pieceBytes, bitmap.view(), decode);
  };
  Bitmap whole(sizeOf(input.settings));
  Bitmap pieced = whole;
  const bool decoded = decodeInto(whole, SIZE_MAX);
  if (const size_t pieceBytes = input.settings.lengths[0]) {
    require(decodeInto(pieced, pieceBytes) == decoded);
    // After a failure the rows may differ, but both runs must agree on whether they failed.
    require(!decoded || pieced == whole);
  }
  return decoded;
}

T4Format t4FormatOf(uint8_t variant) {
  using enum RowAlignment;
  // Word alignment counts only together with kAlignedEols; alone it leaves kNone.
  const RowAlignment boundary = variant & kWordAlignment ? kWord16 : kByte;
  return {(variant & kTagBits) != 0, variant & kAlignedEols ? boundary : kNone};
}

}  // namespace

bool ccittTarget(Bytes bytes) {
  const CodecInput input(bytes);
  const uint8_t variant = input.settings.variant;
  const auto loop = variant & kT4 ? i_decompressRowsMR : i_decompressRowsMMR;
  MMRState mmr;
  return decodeRows(
      input, [&](int32_t width) { return i_initMMRState(mmr, kHeap, width, t4FormatOf(variant)); },
      [&](const PlaneView& rows, const CodedPiece& piece, RowProgress& progress) {
        return loop(mmr, rows, piece, progress, variant & kCombine);
      });
}

bool ldTarget(Bytes bytes) {
  const CodecInput input(bytes);
  LDDecState ld;
  return decodeRows(
      input, [&](int32_t width) { return i_initLDDecState(ld, kHeap, width); },
      [&](const PlaneView& rows, const CodedPiece& piece, RowProgress& progress) {
        return i_decompressRowsLD(ld, rows, piece, progress, input.settings.variant);
      });
}

// The variant is the number of rows by which the page is higher than the strip.
bool tokenTarget(Bytes bytes) {
  const CodecInput input(bytes);
  const State state;
  Owned<TCCompressionInfo> store;
  require(!failed(ip_createTCInfo(kHeap, &store)));

  ByteReader streams(input.data, std::endian::native);
  int32_t number = 0;
  // A length of 0 uses up no number, so {0, 5, 3} gives dictionaries 0 and 1. A length beyond the
  // end is cut to what remains.
  for (const size_t length : input.settings.lengths) {
    if (length == 0) continue;
    const Bytes stream = streams.take(std::min(length, streams.remaining()));
    // The copy is gone before the next dictionary is read, so the sanitizer sees the store reach
    // back into it.
    const ByteString copy(stream.begin(), stream.end());
    if (failed(i_decodeTCSymbols(state.get(), *store, copy, number++, kTCDictionaryMode))) {
      return false;
    }
  }
  const Size strip = sizeOf(input.settings);
  // Height 36 and variant 4 make a strip of 36 rows on a page of 40.
  const Size page = {strip.width, strip.height + input.settings.variant};
  return !failed(i_decodeTCPage(state.get(), *store, streams.rest(), page, Bitmap(strip).view()));
}

// The raster is the target's own, since a stream that ends goes on as zeros to any size it claims.
bool waveletTarget(Bytes bytes) {
  constexpr int32_t kMostPixels = 1 << 13;
  const CodecInput input(bytes);
  const Size size = sizeOf(input.settings, kMostPixels);
  const PixrShape shape = {.width = size.width,
                           .height = size.height,
                           .depth = 8,
                           .channels = input.settings.variant & kColor ? kColorChannels : 1};
  const State state;
  OwnedPixr raster(state.get());
  require(!failed(w_createPixrChannels(state.get(), shape, raster.slot())));
  // The read callback gets the address of rest, which therefore has to live until the call
  // returns.
  Bytes rest = input.data;
  return !failed(iw_waveReadToPixr(state.get(), qdcWaveRead, &rest, raster.slot()));
}

bool jbig2Target(Bytes bytes) {
  const CodecInput input(bytes);
  HbxState* state = nullptr;
  require(!failed(HbxState_create({}, &state)));
  // The result is kept until the state is destroyed, which must succeed after a failed decode too.
  const HbxResult result = jb2DecodePage(*state, input.data, Bitmap(sizeOf(input.settings)).view());
  require(!failed(HbxState_destroy(&state)));
  return !failed(result);
}

}  // namespace mrc::fuzz
