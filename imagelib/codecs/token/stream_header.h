// The headers of a token stream that stands alone. QDCF stores its token streams without them.
//
// Each reader takes its bytes from `in`, in big-endian order. When they are not all there it
// answers kBufferOverflow; a failure leaves `in` as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "imagelib/core/ipw_result.h"

namespace mrc::token {

// Some 16-bit numbers and a 32-bit one.
template <size_t kShorts>
struct HeaderFields {
  std::array<uint16_t, kShorts> shorts = {};
  uint32_t last = 0;
};

// Other bytes than the signature answer kDecodeError.
IpwResult ip_readTCSignature(Bytes& in, uint8_t* version);
bool ip_isTCVersionSupported(uint8_t version);

size_t ip_getTCHeaderSize();
IpwResult ip_readTCHeader(Bytes& in, HeaderFields<4>* fields);

// The index of the first zero byte.
IpwResult ip_findTCNameEnd(Bytes data, size_t* index);
// A name that does not fit `name` with its terminator answers kBufferOverflow too.
IpwResult ip_readTCNamedHeader(Bytes& in, std::span<char> name, HeaderFields<2>* fields);

IpwResult ip_readTCBigEndian16(Bytes& in, uint16_t* value);
IpwResult ip_readTCBigEndian32(Bytes& in, uint32_t* value);

}  // namespace mrc::token
