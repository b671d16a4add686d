// Jb2File, the context that the segments of one stream share.
#pragma once

#include <array>
#include <cstdint>

#include "jb2/src/liberr/hbx_state.h"

namespace mrc {

struct Jb2Sink;

struct Jb2File {
  const HbxState* state = nullptr;
  Jb2Sink* sink = nullptr;  // For the segment writers.

  // What the stream's dictionaries have cost so far in bitmaps.
  uint64_t symbolBytes = 0;

  // The caller's, to read and set at will. The decoder looks at none of them.
  uint32_t userWord = 0;
  uint32_t callerWord = 0;
  std::array<int8_t, 28> parameters = {0,  1,  0, 2, 2, -3, 2, -2, -1, -1,
                                       -2, -2, 0, 0, 1, 0,  0, 0,  0,  2};
};

inline void jb2CloseFile(Jb2File* file) { file->state->memory.destroy(file); }
using OwnedJb2File = HbxOwned<Jb2File, jb2CloseFile>;

inline HbxResult jb2NewFile(Jb2Sink* sink, uint32_t callerWord, const HbxState& state,
                            OwnedJb2File& out) {
  return hbxNew(state, Jb2File{.state = &state, .sink = sink, .callerWord = callerWord}, out);
}

inline const HbxState& jb2FileGetState(const Jb2File& file) { return *file.state; }
inline Jb2Sink* jb2FileGetSink(const Jb2File& file) { return file.sink; }

// Steps a counter of the caller's, such as its next segment number.
inline void jb2Increment(uint32_t& counter) { ++counter; }

}  // namespace mrc
