// The fuzz targets, and the form of their inputs.
//
// An input is coded data followed by the target's record of settings. So a mutation of the data
// leaves the settings in place, and a document's offsets are those of the input.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/bytes.h"
#include "tests/support/picture.h"

namespace mrc::fuzz {

using test::ByteString;

// Each tells whether the input was decoded to its end, as every seed must be.
bool readerTarget(Bytes input);
bool ccittTarget(Bytes input);
bool ldTarget(Bytes input);
bool tokenTarget(Bytes input);
bool waveletTarget(Bytes input);
bool jbig2Target(Bytes input);

struct ReaderSettings {
  static constexpr uint8_t kOwnSize = 24;
  static constexpr int kCallCycle = 32;

  // A call out of order, made in front of one of the orderly ones.
  struct StrayCall {
    uint8_t before = 0;  // Counted from 1, modulo kCallCycle.
    uint8_t operation = 0;
    uint8_t argument = 0;
  };

  uint32_t width = 0;  // Of the output, where `zoom` is 0.
  uint32_t height = 0;
  uint32_t clip[4] = {};    // None without a width.
  uint8_t zoom = kOwnSize;  // The page's size times zoom / kOwnSize.
  uint8_t format = 0;
  uint8_t flags = 0xFF;
  uint8_t mode = 0;
  int8_t strideExcess = 0;
  uint8_t bottomUp = 0;
  uint8_t rowsPerCall = 50;
  uint8_t withoutHostCodec = 0;
  StrayCall strayCalls[4] = {};
};

// Of the targets that go straight to a decoder.
struct CodecSettings {
  uint16_t width = 0;
  uint8_t height = 0;
  uint8_t variant = 0;  // Bits that the target gives a meaning.
  // CCITT and LD: the bytes in each piece. Token: those of each of two dictionaries, which come
  // before the page.
  uint16_t lengths[2] = {};
};

// Variants of ccittTarget; T.6 without any.
inline constexpr uint8_t kT4 = 1;
inline constexpr uint8_t kTagBits = 2;
inline constexpr uint8_t kAlignedEols = 4;
inline constexpr uint8_t kWordAlignment = 8;
inline constexpr uint8_t kCombine = 16;
// Of waveletTarget; gray without it.
inline constexpr uint8_t kColor = 1;

template <typename Settings>
ByteString inputOf(ByteString data, const Settings& settings) {
  static_assert(std::has_unique_object_representations_v<Settings>);
  data.resize(data.size() + sizeof settings);
  std::memcpy(&data[data.size() - sizeof settings], &settings, sizeof settings);
  return data;
}

// The data is a copy, so that the sanitizer guards its very end.
template <typename Settings>
struct Input {
  explicit Input(Bytes input) {
    if (input.size() < sizeof settings) return;
    const Bytes front = input.first(input.size() - sizeof settings);
    data.assign(front.begin(), front.end());
    std::memcpy(&settings, input.data() + front.size(), sizeof settings);
  }

  ByteString data;
  Settings settings;
};

}  // namespace mrc::fuzz
