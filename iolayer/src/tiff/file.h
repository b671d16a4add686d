// A client's stream seen as a TIFF file: checked reads at absolute offsets, in its byte order.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "base/byte_reader.h"
#include "iolayer/src/guard.h"
#include "iolayer/src/io_types.h"

namespace mrc::tiff {

inline constexpr uint32_t kHeaderBytes = 8;  // So no structure has a smaller offset.

// A run of the file's bytes.
struct Extent {
  uint64_t offset = 0;
  uint64_t size = 0;
};

class File {
 public:
  // `allocator` serves whatever is read from the file.
  File(const IoStream& stream, const Allocator& allocator)
      : stream_(stream), allocator_(allocator) {}
  // Reads the stream that `recognised` reads, and starts from what it has learnt of the file's
  // size.
  File(const File& recognised, const Allocator& allocator)
      : stream_(recognised.stream_),
        allocator_(allocator),
        knownSize_(recognised.knownSize_),
        sizeLimit_(recognised.sizeLimit_),
        sizeLearnt_(recognised.sizeLearnt_) {}

  // Learns the byte order.
  IoResult readHeader(uint32_t* firstIfd);

  IoResult read(uint64_t offset, MutableBytes bytes) const;
  // Fails unless the file holds a large extent's last byte. A size that the file states passes
  // here before any memory is taken for it.
  IoResult probe(Extent extent) const;
  // The block takes the extent's size, after `headroom` bytes that are left for the caller.
  IoResult readBlock(Extent extent, IoBuffer& block, size_t headroom = 0) const;
  // As readBlock, for the data of an image: data that the file claims and does not hold is damage,
  // and only a failing stream answers as one.
  IoResult readImageData(Extent extent, IoBuffer& block, size_t headroom = 0) const;

  // How many reads have failed other than by passing the file's end. The codes cannot tell the two
  // apart, so whoever would pass over a broken structure checks that this has not grown. A read
  // that the stream answers with bytes past an end that it has shown before fails too, and counts.
  uint64_t streamFailures() const { return streamFailures_; }
  // Whether a read that answered `result` failed only because the file ends inside what it asked
  // for. `failures` is what streamFailures() was before it.
  bool endedWithin(IoResult result, uint64_t failures) const {
    return isStreamError(result) && streamFailures_ == failures;
  }
  uint64_t bytesRequested() const { return bytesRequested_; }
  // Whether reading this much for one purpose is in proportion to the file. TIFF 6.0 (section 7)
  // has no data referenced from two places. Sharing a palette or a blank strip is harmless all the
  // same, and passes; naming the same large data again and again does not. The file's whole size
  // counts, however little of it has been read, so the answer is the same whatever came before.
  // Learning that size may read the stream; if the stream fails meanwhile, the answer is no, and
  // the failure shows in streamFailures().
  bool justifies(uint64_t bytes) const;

  // Calls read() between the stream lock pair, as the signature and directories are read.
  template <typename Read>
  IoResult whileLocked(Read read) const {
    MRC_TRY(GuardLockStream(&lockWord_));
    const IoResult result = read();
    const IoResult unlocked = GuardUnlockStream(&lockWord_);
    return failed(result) ? result : unlocked;
  }

  // whileLocked() for a container's signature: a file that ends before its signature does is
  // `absent` and not a failure, while a stream that fails answers as it did.
  template <typename Read>
  IoResult recognise(Read read, IoResult absent) const {
    const uint64_t failures = streamFailures_;
    const IoResult result = whileLocked(read);
    return endedWithin(result, failures) ? absent : result;
  }

  ByteReader fieldsOf(Bytes bytes) const { return {bytes, order_}; }
  std::endian order() const { return order_; }
  const Allocator& allocator() const { return allocator_; }

 private:
  IoResult transfer(uint32_t position, MutableBytes bytes) const;
  bool endsBefore(uint32_t position) const;
  void learnSize() const;

  IoStream stream_;
  const Allocator& allocator_;
  uint32_t lockWord_ = 0;
  std::endian order_ = std::endian::little;
  mutable uint64_t streamFailures_ = 0;
  mutable uint64_t bytesRequested_ = 0;
  mutable uint64_t knownSize_ = 0;           // The file has at least this many bytes,
  mutable uint64_t sizeLimit_ = UINT64_MAX;  // and fewer than this, once a byte is refused.
  mutable bool sizeLearnt_ = false;          // Once this is set, it has knownSize_ exactly.
};

// What a look at the file may still ask of the stream. The look checks each read against it for
// the most that the read could ask, before it is made, and stops rather than pass it.
class ReadAllowance {
 public:
  ReadAllowance(const File& file, uint64_t bytes)
      : file_(file), end_(file.bytesRequested() + bytes) {}

  uint64_t left() const { return end_ - std::min(end_, file_.bytesRequested()); }
  bool allows(uint64_t bytes) const { return bytes <= left(); }

 private:
  const File& file_;
  uint64_t end_;
};

// The fields of one small structure of the file.
class Record : public ByteReader {
 public:
  Record() : ByteReader({}, std::endian::native) {}
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  IoResult read(const File& file, uint64_t offset, size_t size);

 private:
  std::array<uint8_t, 32> bytes_ = {};  // The largest is an annotation entry with five values.
};

// One number of the file.
template <typename T>
IoResult readNumber(const File& file, uint64_t offset, T* number) {
  std::array<uint8_t, sizeof(T)> bytes = {};
  MRC_TRY(file.read(offset, bytes));
  *number = load<T>(bytes.data(), file.order());
  return IoResult::kOk;
}

// For the answer of an allocation.
constexpr IoResult allocated(bool success) {
  return success ? IoResult::kOk : IoResult::kOutOfMemory;
}

}  // namespace mrc::tiff
