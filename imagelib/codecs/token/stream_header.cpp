// Reading the headers of a token stream that stands alone.
#include "imagelib/codecs/token/stream_header.h"

#include <algorithm>

namespace mrc::token {
namespace {

using enum IpwResult;

// Parses headers out of a byte view that each reader shortens by what it took. ip_readTCSignature
// only delivers the version; judging it is left to ip_isTCVersionSupported. Readers of several
// fields work on a copy of the view and store it back after the last field.
constexpr std::array<uint8_t, 5> kSignature = {0x54, 0x03, 0x6F, 0x8D, 0x50};
constexpr uint8_t kSupportedVersion = 9;

template <typename T>
IpwResult readNumber(Bytes& in, T* value) {
  if (!value) return kInvalidParameter;
  if (in.size() < sizeof(T)) return kBufferOverflow;
  *value = loadBig<T>(in.data());
  in = in.subspan(sizeof(T));
  return kOk;
}

template <size_t kShorts>
IpwResult readFields(Bytes& in, HeaderFields<kShorts>* fields) {
  if (!fields) return kInvalidParameter;
  Bytes rest = in;
  // Fields read before a failure keep their new values: with 7 bytes left, three shorts are stored
  // and the fourth fails.
  for (uint16_t& field : fields->shorts) MRC_TRY(ip_readTCBigEndian16(rest, &field));
  MRC_TRY(ip_readTCBigEndian32(rest, &fields->last));
  in = rest;
  return kOk;
}

}  // namespace

IpwResult ip_readTCSignature(Bytes& in, uint8_t* version) {
  if (!version) return kInvalidParameter;
  // At least six bytes are asked for, so that reading the version cannot fail once `in` has moved
  // past the signature.
  if (in.size() <= kSignature.size()) return kBufferOverflow;
  if (!std::equal(kSignature.begin(), kSignature.end(), in.begin())) return kDecodeError;
  in = in.subspan(kSignature.size());
  return readNumber(in, version);
}

bool ip_isTCVersionSupported(uint8_t version) { return version == kSupportedVersion; }

// Four 2-byte numbers and a 4-byte one make 12 bytes without padding, so the struct's size equals
// the stream's.
size_t ip_getTCHeaderSize() { return sizeof(HeaderFields<4>); }

IpwResult ip_readTCHeader(Bytes& in, HeaderFields<4>* fields) { return readFields(in, fields); }

IpwResult ip_findTCNameEnd(Bytes data, size_t* index) {
  if (!index) return kInvalidParameter;
  *index = std::find(data.begin(), data.end(), 0) - data.begin();
  return *index < data.size() ? kOk : kBufferOverflow;
}

IpwResult ip_readTCNamedHeader(Bytes& in, std::span<char> name, HeaderFields<2>* fields) {
  size_t length = 0;
  MRC_TRY(ip_findTCNameEnd(in, &length));
  if (length >= name.size()) return kBufferOverflow;
  Bytes rest = in.subspan(length + 1);
  MRC_TRY(readFields(rest, fields));
  // `name` is written last, so a failure in the fields leaves it untouched.
  std::copy_n(in.begin(), length + 1, name.begin());
  in = rest;
  return kOk;
}

IpwResult ip_readTCBigEndian16(Bytes& in, uint16_t* value) { return readNumber(in, value); }
IpwResult ip_readTCBigEndian32(Bytes& in, uint32_t* value) { return readNumber(in, value); }

}  // namespace mrc::token
