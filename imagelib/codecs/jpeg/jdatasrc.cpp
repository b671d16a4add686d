// The libjpeg source manager that pulls its bytes through a read procedure.
#include <algorithm>

#include "imagelib/codecs/jpeg/jdx_private.h"

namespace mrc {
namespace {

// Large, because libjpeg decodes markedly slower while less than a few kilobytes are buffered.
constexpr size_t kBufferBytes = 0x10000;
constexpr std::array<JOCTET, 2> kEndOfImage = {0xFF, JPEG_EOI};

// Lets fillInputBuffer tell input that is empty, which is an error, from input that merely ends
// too soon.
void initSource(j_decompress_ptr info) { ownerOf(info).input.atStart = true; }

// Input that ends early gets an EOI marker, so that the image ends there.
boolean fillInputBuffer(j_decompress_ptr info) {
  JdxDecompressor& jdx = ownerOf(info);
  JdxSourceManager& input = jdx.input;
  size_t delivered = 0;
  const IpwResult result =
      input.source.read(input.state, input.source.handle, {input.buffer, kBufferBytes}, &delivered);
  // The lines below count on abandon not returning.
  if (failed(result)) abandon(jdx, result);
  if (delivered == 0) {
    if (input.atStart) abandon(jdx, describe(jdx, kJdxEmptyInput));
    // Described just when no warning came before it, though each one is counted.
    if (info->err->num_warnings++ == 0) static_cast<void>(describe(jdx, kJdxEarlyEnd));
    delivered = std::copy(kEndOfImage.begin(), kEndOfImage.end(), input.buffer) - input.buffer;
  }
  input.manager.next_input_byte = input.buffer;
  input.manager.bytes_in_buffer = delivered;
  input.atStart = false;
  return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
  jpeg_source_mgr& manager = *info->src;
  size_t left = std::max(count, 0L);
  // Skipping 100 bytes with 40 buffered drops the 40, refills and skips 60 more. When exactly the
  // buffered bytes are skipped the buffer is left empty, and libjpeg refills it once it needs
  // more.
  while (left > manager.bytes_in_buffer) {
    left -= manager.bytes_in_buffer;
    fillInputBuffer(info);
  }
  manager.next_input_byte += left;
  manager.bytes_in_buffer -= left;
}

IpwResult readBytes(IPWState*, void* handle, MutableBytes buffer, size_t* delivered) {
  Bytes& rest = *static_cast<Bytes*>(handle);
  *delivered = std::min(buffer.size(), rest.size());
  std::copy_n(rest.begin(), *delivered, buffer.begin());
  // The caller's span itself is shortened, so the next call goes on after these bytes.
  rest = rest.subspan(*delivered);
  return IpwResult::kOk;
}

}  // namespace

// The handle is the address of bytes, which must therefore outlive the source.
JpegSource jpegSourceOver(Bytes& bytes) { return {readBytes, &bytes, bytes.size()}; }

void jpeg_callback_src(IPWState* state, JdxDecompressor& jdx, JpegSource source) {
  // Pool memory that libjpeg frees when the decompressor is destroyed, so nothing here releases
  // it.
  void* buffer = jdx.info.mem->alloc_large(reinterpret_cast<j_common_ptr>(&jdx.info),
                                           JPOOL_PERMANENT, kBufferBytes);
  jdx.input = {.manager = {.init_source = initSource,
                           .fill_input_buffer = fillInputBuffer,
                           .skip_input_data = skipInputData,
                           .resync_to_restart = jpeg_resync_to_restart,
                           .term_source = [](j_decompress_ptr) {}},
               .state = state,
               .source = source,
               .buffer = static_cast<JOCTET*>(buffer)};
  // libjpeg now holds a pointer into jdx, so jdx must stay at its address while in use.
  jdx.info.src = &jdx.input.manager;
}

}  // namespace mrc
