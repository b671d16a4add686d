// Finding one's way around a little-endian file that a test writes, in order to damage it.
#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "tests/support/picture.h"

namespace mrc::test {

struct Surgeon {
  uint32_t u16(uint32_t at) const { return load<uint16_t>(&file.at(at)); }
  uint32_t u32(uint32_t at) const { return load<uint32_t>(&file.at(at)); }
  void set16(uint32_t at, uint16_t value) { store(&file.at(at), value); }
  void set32(uint32_t at, uint32_t value) { store(&file.at(at), value); }

  uint32_t firstIfd() const { return u32(4); }
  uint32_t linkOf(uint32_t ifd) const { return ifd + 2 + 12 * u16(ifd); }
  uint32_t entryOf(uint32_t ifd, uint16_t tag) const {
    uint32_t entry = ifd + 2;
    while (u16(entry) != tag) entry += 12;
    return entry;
  }
  // Where the entry holds its value, or the offset of its values.
  uint32_t fieldOf(uint32_t ifd, uint16_t tag) const { return entryOf(ifd, tag) + 8; }
  uint32_t valueOf(uint32_t ifd, uint16_t tag) const { return u32(fieldOf(ifd, tag)); }

  ByteString file;
};

}  // namespace mrc::test
