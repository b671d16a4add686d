// What the library is measured against. Each allocates its output, fills it and frees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tests/support/picture.h"

namespace mrc::bench {

// Not cleared, so that nobody pays for writing it twice.
inline std::unique_ptr<uint8_t[]> newOutput(size_t bytes) {
  return std::make_unique_for_overwrite<uint8_t[]>(bytes);
}

// The first image of the file, which has one strip.
void decodeWithLibtiff(const test::ByteString& file);
void decodeWithLibjpeg(const test::ByteString& stream);
// Fills an output of `rows` rows with copies of one, which stays in the cache.
void copyRows(const test::ByteString& row, size_t rows);

}  // namespace mrc::bench
