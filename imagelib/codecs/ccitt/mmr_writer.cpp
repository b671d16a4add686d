// Writing EOL codes through the encoder's bit accumulator.
#include "imagelib/codecs/ccitt/mmr_writer.h"

#include "imagelib/codecs/ccitt/t4_codes.h"

namespace mrc {
namespace {

using enum IpwResult;

constexpr int kUnitBits = 16;

void append(MMREncState& mmr, PrefixCode code) {
  // Bits already written stay above pendingBits, where drain's cast to a byte drops them.
  mmr.pending = mmr.pending << code.length | code.bits;
  mmr.pendingBits += code.length;
}

// Adds the zeros after which `following` more bits end on a byte boundary.
void padFor(MMREncState& mmr, int following) {
  // With 3 bits pending and an EOL of 12 to follow, -15 & 7 gives 1 zero, and the EOL ends at bit
  // 16.
  append(mmr, {0, -(mmr.pendingBits + following) & 7});
}

IpwResult drain(MMREncState& mmr, int unitBits, MutableBytes output, size_t& written) {
  while (mmr.pendingBits >= unitBits) {
    // A unit goes out whole or not at all, so pendingBits still counts what is unwritten.
    if (written + unitBits / 8 > output.size()) return kBufferOverflow;
    for (int bits = 0; bits < unitBits; bits += 8) {
      mmr.pendingBits -= 8;
      output[written++] = static_cast<uint8_t>(mmr.pending >> mmr.pendingBits);
    }
  }
  return kOk;
}

}  // namespace

size_t i_getMMREncStateSize(int32_t width) { return i_getMMRStateSize(width); }

IpwResult i_initMMREncState(MMREncState& mmr, const Allocator& allocator, int32_t width,
                            T4Format format, int32_t k) {
  if (format.twoDimensional && k != 2 && k != 4) return kInvalidParameter;
  mmr = {.k = k};
  return i_initMMRState(mmr.rows, allocator, width, format);
}

IpwResult i_writeMMREOL(MMREncState& mmr, RowAlignment alignment, EolTag tag, MutableBytes output,
                        size_t& written) {
  written = 0;
  if (tag > EolTag::kTwoDimensional) return kInvalidParameter;
  if (!mmr.eolPending) {
    // Leaves at most 15 bits, so padding, EOL and tag fit in pending. On failure nothing was
    // appended, and the repeated call starts afresh.
    MRC_TRY(drain(mmr, kUnitBits, output, written));
    if (alignment == RowAlignment::kByte) padFor(mmr, t4::kEol.length);
    append(mmr, t4::kEol);
    if (tag != EolTag::kNone) append(mmr, {tag == EolTag::kOneDimensional, 1});
  }
  const IpwResult result = drain(mmr, kUnitBits, output, written);
  // Once set, it makes the repeated call skip the append, or the EOL would be written twice.
  mmr.eolPending = failed(result);
  return result;
}

IpwResult i_flushMMR(MMREncState& mmr, MutableBytes output, size_t& written) {
  written = 0;
  mmr.eolPending = false;
  // Adds nothing when the call is repeated, as drain takes whole bytes.
  padFor(mmr, 0);
  return drain(mmr, 8, output, written);
}

}  // namespace mrc
