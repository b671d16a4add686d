// Writes segment headers and bit fields to a data sink. The decoder has no use for these, and
// whatever reaches one of the sink's own operations answers kNotImplemented.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jb2/src/libjbig2/segment.h"

namespace mrc {

struct Jb2Sink {
  const HbxState& state;
  MutableBytes data;
  size_t position = 0;
  // Takes the bytes before the position and replaces data and position with fresh room.
  HbxResult (*flush)(Jb2Sink& sink) = nullptr;
};

// The header leaves a mark for the data length, which is filled in once it is known.
HbxResult jb2WriteSegmentHeader(const Jb2File& file, const Jb2Segment& segment);
HbxResult jb2WriteSegmentDataLength(const Jb2File& file, const Jb2Segment& segment);
HbxResult jb2WriteRegionInfo(const Jb2File& file, Jb2Sink* sink, const Jb2RegionInfo& region);
HbxResult jb2AddReferredSegments(Jb2Segment& segment, Jb2Referred referred);

// Jb2BitFile's counterpart. The sink stands still until it is full, or jbfSync moves it on.
struct Jb2BitWriter {
  Jb2Sink* sink = nullptr;
  size_t position = 0;  // In the sink's data.
  size_t written = 0;
  uint64_t pending = 0;  // Right-aligned.
  int pendingBits = 0;   // At most 32 between calls.
};

Jb2BitWriter jbfNewSinkWriter(Jb2Sink& sink);
HbxResult jbfWriteBits(Jb2BitWriter& bits, uint32_t value, int count);
// Writes the whole bytes that are pending.
HbxResult jbfEmitWord(Jb2BitWriter& bits);
HbxResult jbfSinkFlush(Jb2BitWriter& bits);

void jbfAlignByte(Jb2BitWriter& bits);
HbxResult jbfFlush(Jb2BitWriter& bits);
HbxResult jbfTell(Jb2BitWriter& bits, uint8_t*& position);
HbxResult jbfSync(Jb2BitWriter& bits);
void jbfReset(Jb2BitWriter& bits);
HbxResult jbfCloseWriter(Jb2BitWriter& bits);

}  // namespace mrc
