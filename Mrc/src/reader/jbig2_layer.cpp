// Gathers a JBIG2 image's stream from its strip and the blocks it shares, and has it decoded.
#include "Mrc/src/reader/jbig2_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Mrc/src/support/api_log.h"
#include "Mrc/src/support/trace.h"
#include "base/scope_guard.h"
#include "iolayer/src/reader_layer.h"
#include "jb2/src/libjbig2/page_decoder.h"

namespace mrc {
namespace {

using enum QK_RESULT;

// The longest trace item that the log takes. A longer one is cut.
constexpr size_t kTraceItemBytes = 32;

// A report is a line of the log. A trace item is a piece of one: its text is a format for its
// value, and one with %lx wants an unsigned long.
void TraceJbig2Error(void* core, int32_t code, const char* text, int32_t value) {
  if (code != kHbxTraceItem) {
    static_cast<ApiContext*>(core)->OnMessage(text);
    return static_cast<ApiContext*>(core)->OnMessage(kLineEnd);
  }
  if (!ApiLog_IsLevelEnabled(kErrorLevel)) return;
  char item[kTraceItemBytes];
  if (std::strstr(text, "lx")) {
    std::snprintf(item, sizeof item, text, static_cast<unsigned long>(value));
  } else {
    std::snprintf(item, sizeof item, text, value);
  }
  static_cast<ApiContext*>(core)->OnMessage(item);
}

struct SharedBlock {
  uint32_t number = 0;
  bool read = false;
  IoSharedData content;
};

// One block for each number that the strip names, sorted by number.
QK_RESULT makeBlocks(const Allocator& memory, std::span<const uint32_t> named,
                     Vector<SharedBlock>& blocks) {
  Buffer<uint32_t> numbers;
  if (!numbers.allocate(memory, named.size())) return kOutOfMemory;
  std::partial_sort_copy(named.begin(), named.end(), numbers.begin(), numbers.end());
  for (const uint32_t number : numbers) {
    if ((blocks.empty() || blocks.back().number != number) && !blocks.push({number})) {
      return kOutOfMemory;
    }
  }
  return kOk;
}

SharedBlock& blockNumbered(Vector<SharedBlock>& blocks, uint32_t number) {
  const auto isBefore = [&](const SharedBlock& block) { return block.number < number; };
  return *std::partition_point(blocks.begin(), blocks.end(), isBefore);
}

// Reads the blocks in the order that the strip names them, each once however often it is named,
// and sums the lengths as often. So the first named block that fails gives the answer, and a stream
// that is too long is refused before memory goes into it.
QK_RESULT readBlocks(const Allocator& memory, IoDocument* document, const IoStripRefs& refs,
                     Vector<SharedBlock>& blocks, uint64_t& streamLength) {
  MRC_TRY(makeBlocks(memory, refs.numbers, blocks));
  streamLength = refs.payload.size();
  for (const uint32_t number : refs.numbers) {
    SharedBlock& block = blockNumbered(blocks, number);
    if (!block.read) {
      MRC_TRY(MapContainerResult(IO_ReadSharedData(document, number, &block.content)));
      block.read = true;
    }
    streamLength += block.content.length;
    if (!std::in_range<int32_t>(streamLength) || !IO_IsInProportion(*document, streamLength)) {
      return kOutOfMemory;
    }
  }
  return kOk;
}

// The stream is the shared blocks, in the order that the strip names them, and then its payload.
QK_RESULT gatherStream(const Allocator& memory, IoDocument* document, const IoImageInfo& image,
                       Buffer<uint8_t>& stream) {
  IoBuffer strip;
  MRC_TRY(MapContainerResult(IO_CompressedReadStrip(image.image, {0, image.size.height}, &strip)));
  IoStripRefs refs;
  MRC_TRY(MapContainerResult(IO_GetStripDataRefs(image.image, strip.span(), &refs)));
  Vector<SharedBlock> blocks(memory);
  uint64_t length = 0;
  MRC_TRY(readBlocks(memory, document, refs, blocks, length));
  if (!stream.allocate(memory, length)) return kOutOfMemory;

  uint8_t* end = stream.data();
  const auto append = [&](Bytes bytes) { end = std::copy(bytes.begin(), bytes.end(), end); };
  for (const uint32_t number : refs.numbers) append(blockNumbered(blocks, number).content.data());
  append(refs.payload);
  return kOk;
}

}  // namespace

QK_RESULT DecodeJbig2Record(ApiContext& core, IoDocument* document, const IoImageInfo& image,
                            PIXR* raster) {
  if (image.type != IoImageType::kBitonal) return kNoSupport;
  Buffer<uint8_t> stream;
  MRC_TRY(gatherStream(core.allocator(), document, image, stream));

  HbxState* state = nullptr;
  MRC_TRY(MapJbig2Result(
      HbxState_create({.memory = &core.allocator(), .handler = {&core, TraceJbig2Error}}, &state)));
  const ScopeGuard end([&] { static_cast<void>(HbxState_destroy(&state)); });
  const HbxResult result = jb2DecodePage(*state, stream.span(), viewOf(*raster));
  return result == HbxResult::kUnsupportedCoding ? kNoSupport : MapJbig2Result(result);
}

}  // namespace mrc
