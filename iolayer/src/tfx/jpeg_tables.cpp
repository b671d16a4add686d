// Checking JPEGTables, and making a complete datastream of a strip.
#include "iolayer/src/tfx/jpeg_tables.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/byte_reader.h"

namespace mrc {
namespace {

using enum IoResult;

// Splices shared JPEG tables back into strips by walking marker segments. trimJpegTables cuts a
// tables stream down to its segments, and insertJpegTables puts such bytes into a strip, in room
// left at its front. Both find the cut with findMarker, and answer kCorrupt where it finds none.
constexpr size_t kMarkerBytes = 2;
constexpr uint16_t kLowestMarker = 0xFF00;
constexpr uint16_t kSoi = 0xFFD8;
constexpr uint16_t kEoi = 0xFFD9;
constexpr uint16_t kApp0 = 0xFFE0;
constexpr uint16_t kApp15 = 0xFFEF;
constexpr uint16_t kComment = 0xFFFE;

// The position of the first marker after the SOI that is `wanted`. The others must begin segments.
std::optional<size_t> findMarker(Bytes stream, bool (*wanted)(uint16_t marker)) {
  ByteReader in(stream, std::endian::big);
  if (in.u16() != kSoi) return std::nullopt;
  for (uint16_t marker = in.u16(); marker >= kLowestMarker; marker = in.u16()) {
    if (wanted(marker)) return stream.size() - in.remaining() - kMarkerBytes;
    const uint16_t length = in.u16();
    // The length counts its own two bytes, so a smaller one would wrap the skip below.
    if (length < sizeof length) break;
    in.skip(length - sizeof length);
  }
  return std::nullopt;
}

}  // namespace

IoResult trimJpegTables(const Allocator& allocator, IoBuffer& tables) {
  const IoBuffer stream = std::exchange(tables, {});
  const auto end = findMarker(stream.span(), [](uint16_t marker) { return marker == kEoi; });
  if (!end) return kCorrupt;
  if (!tables.allocate(allocator, *end - kMarkerBytes)) return kOutOfMemory;
  std::copy_n(&stream[kMarkerBytes], tables.size(), tables.begin());
  return kOk;
}

IoResult insertJpegTables(Bytes segments, MutableBytes strip) {
  const Bytes stored = strip.subspan(segments.size());
  if (stored.size() < kEmptyJpegBytes) return kCorrupt;
  const auto place = findMarker(stored.first(stored.size() - kMarkerBytes), [](uint16_t marker) {
    return (marker < kApp0 || marker > kApp15) && marker != kComment;
  });
  if (!place) return kCorrupt;
  // memmove, since the two ranges can overlap. With 69 bytes of segments and a place of 20, bytes
  // 69 to 88 move to 0 to 19, the segments fill 20 to 88, and the rest stays put from 89.
  std::memmove(strip.data(), stored.data(), *place);
  std::ranges::copy(segments, &strip[*place]);
  return kOk;
}

}  // namespace mrc
