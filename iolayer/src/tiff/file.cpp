// Reading a client's stream.
#include "iolayer/src/tiff/file.h"

#include <algorithm>

namespace mrc::tiff {
namespace {

using enum IoResult;

constexpr uint16_t kTiffVersion = 42;
constexpr uint64_t kSmallExtent = uint64_t{64} * 1024;  // Cheaper to allocate than to ask about.
constexpr uint64_t kBytesOnTrust = 4 << 20;
constexpr uint64_t kMostReadings = 64;  // Of each byte, on average.

// The client's positions have 32 bits.
bool isAddressable(Extent extent) { return extent.offset + extent.size <= UINT32_MAX; }

constexpr uint64_t proportionTo(uint64_t fileBytes) {
  return kBytesOnTrust + kMostReadings * fileBytes;
}

}  // namespace

IoResult File::readHeader(uint32_t* firstIfd) {
  std::array<uint8_t, kHeaderBytes> header = {};
  MRC_TRY(read(0, header));
  if (header[0] != header[1] || (header[0] != 'I' && header[0] != 'M')) return kNotTiff;
  order_ = header[0] == 'M' ? std::endian::big : std::endian::little;

  ByteReader fields = fieldsOf(Bytes(header).subspan(2));
  if (fields.u16() != kTiffVersion) return kNotTiff;
  *firstIfd = fields.u32();
  return kOk;
}

IoResult File::read(uint64_t offset, MutableBytes bytes) const {
  if (bytes.empty()) return kOk;
  if (!isAddressable({offset, bytes.size()})) return kCorrupt;
  const IoResult result = transfer(static_cast<uint32_t>(offset), bytes);
  const uint64_t end = offset + bytes.size();
  bytesRequested_ += bytes.size();
  if (!failed(result) && end < sizeLimit_) {
    knownSize_ = std::max(knownSize_, end);
    return kOk;
  }
  // The file's end was believed from one refusal: a stream that contradicts it is failing.
  if (!failed(result)) {
    ++streamFailures_;
    return kReadError;
  }
  if (end <= knownSize_ || !endsBefore(static_cast<uint32_t>(end - 1))) {
    ++streamFailures_;
  } else {
    sizeLimit_ = std::min(sizeLimit_, end);
  }
  return result;
}

IoResult File::transfer(uint32_t position, MutableBytes bytes) const {
  const auto count = static_cast<uint32_t>(bytes.size());
  if (stream_.seek(stream_.client, position) != position) return kSeekError;
  return stream_.read(stream_.client, bytes.data(), count) == count ? kOk : kReadError;
}

// A stream tells no length. One that gives its first byte is working, so its refusal is believed.
bool File::endsBefore(uint32_t position) const {
  uint8_t byte = 0;
  return !failed(transfer(0, {&byte, 1})) && failed(transfer(position, {&byte, 1}));
}

IoResult File::probe(Extent extent) const {
  if (!isAddressable(extent)) return kCorrupt;
  if (extent.size <= kSmallExtent) return kOk;
  // However the stream refuses, it is reading the whole extent that would have come up short.
  uint8_t last = 0;
  return failed(read(extent.offset + extent.size - 1, {&last, 1})) ? kReadError : kOk;
}

IoResult File::readBlock(Extent extent, IoBuffer& block, size_t headroom) const {
  MRC_TRY(probe(extent));
  MRC_TRY(allocated(block.allocate(allocator_, headroom + extent.size)));
  return read(extent.offset, block.span().subspan(headroom));
}

IoResult File::readImageData(Extent extent, IoBuffer& block, size_t headroom) const {
  const uint64_t failures = streamFailures_;
  const IoResult result = readBlock(extent, block, headroom);
  return endedWithin(result, failures) ? kCorrupt : result;
}

bool File::justifies(uint64_t bytes) const {
  // A file pays for the search only when it asks for more than the bytes read so far allow.
  if (bytes <= proportionTo(knownSize_)) return true;
  if (!sizeLearnt_) learnSize();
  return sizeLearnt_ && bytes <= proportionTo(knownSize_);
}

// Finds the last byte that the stream gives, with reads of one byte: doubling what is known while
// it holds, since the size is likely to be near what has been read, then halving the gap. A stream
// that fails meanwhile leaves the size to be learnt at the next call, rather than passing for a
// shorter file.
void File::learnSize() const {
  const uint64_t failures = streamFailures_;
  const uint64_t requested = bytesRequested_;
  const auto holds = [&](uint64_t size) {
    uint8_t last = 0;
    return !failed(read(size - 1, {&last, 1}));
  };
  uint64_t atLeast = knownSize_;
  uint64_t below = uint64_t{UINT32_MAX} + 1;
  for (uint64_t size = std::max<uint64_t>(2 * atLeast, 1);
       size < below && streamFailures_ == failures; size = std::min(2 * atLeast, below)) {
    (holds(size) ? atLeast : below) = size;
  }
  while (below - atLeast > 1 && streamFailures_ == failures) {
    const uint64_t middle = atLeast + (below - atLeast) / 2;
    (holds(middle) ? atLeast : below) = middle;
  }
  // The search reads nothing that a caller is charged for.
  bytesRequested_ = requested;
  sizeLearnt_ = streamFailures_ == failures;
  if (sizeLearnt_) knownSize_ = atLeast;
}

IoResult Record::read(const File& file, uint64_t offset, size_t size) {
  const MutableBytes bytes = std::span(bytes_).first(size);
  MRC_TRY(file.read(offset, bytes));
  ByteReader::operator=(file.fieldsOf(bytes));
  return kOk;
}

}  // namespace mrc::tiff
