// Reads numbers from untrusted bytes without ever leaving them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace mrc {

// A read that does not fit gives 0 (or no bytes) and turns ok() false for good, so a whole record
// can be read first and tested once.
class ByteReader {
 public:
  ByteReader(Bytes data, std::endian order) : rest_(data), order_(order) {}

  uint8_t u8() { return number<uint8_t>(); }
  uint16_t u16() { return number<uint16_t>(); }
  uint32_t u32() { return number<uint32_t>(); }

  Bytes take(uint64_t count) {
    if (count > rest_.size()) {
      ok_ = false;
      rest_ = {};
      return {};
    }
    const Bytes taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
  }
  void skip(uint64_t count) { take(count); }

  Bytes rest() const { return rest_; }
  size_t remaining() const { return rest_.size(); }
  bool ok() const { return ok_; }

 private:
  template <typename T>
  T number() {
    const Bytes bytes = take(sizeof(T));
    return bytes.empty() ? 0 : load<T>(bytes.data(), order_);
  }

  Bytes rest_;
  std::endian order_;
  bool ok_ = true;
};

}  // namespace mrc
