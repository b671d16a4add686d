// The jdx_ operations: libjpeg's decompressor behind result codes.
//
// When libjpeg fails, the decompressor is destroyed, the text is left in the message buffer and
// the result is the number of libjpeg's message. Progressive and arithmetic coding, scaled output
// and smoothing answer kNotImplemented.
#pragma once

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared.
#include <span>

#include "base/bytes.h"
#include "base/geometry.h"
#include "imagelib/core/ipw_state.h"
#include "jpeglib.h"

namespace mrc {

// The results that the API raises itself.
inline constexpr IpwResult kJdxDestroyed{5};
inline constexpr IpwResult kJdxBadState{19};
inline constexpr IpwResult kJdxSuspended{22};
inline constexpr IpwResult kJdxEmptyInput{41};
inline constexpr IpwResult kJdxNoErrorBlock{43};
inline constexpr IpwResult kJdxEarlyEnd{117};  // Only ever a warning.

// Delivering no bytes says that the input has ended. A failure ends the decode with its code.
using IwReadProc = IpwResult (*)(IPWState* state, void* handle, MutableBytes buffer,
                                 size_t* delivered);

struct JpegSource {
  IwReadProc read = nullptr;
  void* handle = nullptr;
  size_t size = SIZE_MAX;  // All the bytes it has, if that is known.
};

// Reads from `bytes`, which shrinks as it is read and must outlive the source.
JpegSource jpegSourceOver(Bytes& bytes);

// For APP0 to APP15; a null entry leaves libjpeg's own handler in place.
using AppHandlers = std::array<jpeg_marker_parser_method, 16>;

struct JdxErrorBlock {
  jpeg_error_mgr manager;
  std::array<char, JMSG_LENGTH_MAX> message;
};

struct JdxSourceManager {
  jpeg_source_mgr manager;
  IPWState* state;
  JpegSource source;
  JOCTET* buffer;  // In libjpeg's permanent pool.
  bool atStart;
};

// libjpeg keeps pointers into it, so it stays in place. Going out of scope ends it.
struct JdxDecompressor {
  JdxDecompressor() = default;
  JdxDecompressor(const JdxDecompressor&) = delete;
  JdxDecompressor& operator=(const JdxDecompressor&) = delete;
  ~JdxDecompressor() { jpeg_destroy_decompress(&info); }

  jpeg_decompress_struct info = {};
  Owned<JdxErrorBlock> errors;  // Outlives `info`, so that a failure's text can be read.
  JdxSourceManager input = {};
  jpeg_progress_mgr monitor = {};
  bool smoothing = false;

  std::jmp_buf escape = {};  // From libjpeg's callbacks back into the running operation.
  IpwResult failure = IpwResult::kOk;
};

struct JpegDensity {
  uint16_t x = 0;
  uint16_t y = 0;
  uint8_t unit = 0;
};

// Reads up to the first scan, past a tables-only datastream if one comes first.
IpwResult jdx_create_decompress(IPWState* state, JdxDecompressor& jdx, JpegSource source,
                                const AppHandlers* handlers = nullptr);
// An image in several scans whose source is far too short for its size answers kDecodeError.
IpwResult jdx_start_decompress(JdxDecompressor& jdx);
// Asking for more rows than are left answers kInvalidParameter.
IpwResult jdx_read_rows(JdxDecompressor& jdx, std::span<uint8_t*> rows);
// Both end the decompressor and free the error block. Finishing needs every row read.
IpwResult jdx_finish_decompress(JdxDecompressor& jdx);
void jdx_destroy_decompress(JdxDecompressor& jdx);
void jdx_free_error_mgr(JdxDecompressor& jdx);
// Null without an error block.
const char* jdx_get_message_buffer(const JdxDecompressor& jdx);

// Between creation and start.
IpwResult jdx_get_image_width(JdxDecompressor& jdx, int32_t* width);
IpwResult jdx_get_image_height(JdxDecompressor& jdx, int32_t* height);
IpwResult jdx_get_output_width(JdxDecompressor& jdx, int32_t* width);
IpwResult jdx_get_output_height(JdxDecompressor& jdx, int32_t* height);
IpwResult jdx_get_output_components(JdxDecompressor& jdx, int32_t* components);
// The scale is rounded up to 1/8, 1/4 or 1/2, or else taken as 1.
IpwResult jdx_set_scale(JdxDecompressor& jdx, double scale, Size* output);
IpwResult jdx_set_gray_output(JdxDecompressor& jdx);
// Names the stored and the output colour space alike, so that nothing is converted.
void jdx_set_color_spaces(JdxDecompressor& jdx, J_COLOR_SPACE space);

IpwResult jdx_set_deblocking(JdxDecompressor& jdx, bool smooth);
IpwResult jdx_get_density(JdxDecompressor& jdx, JpegDensity* density);

// After the start.
IpwResult jdx_get_output_position(JdxDecompressor& jdx, int32_t* scan, int32_t* row);
// One row of MCUs, or the rows that are left.
IpwResult jdx_get_rows_per_read(JdxDecompressor& jdx, int32_t* rows);

// Buffered-image mode, which only a progressive image enters. Outside it the last three do
// nothing, and the input counts as complete.
bool jdx_has_multiple_scans(JdxDecompressor& jdx, bool setBuffered);
IpwResult jdx_start_output(JdxDecompressor& jdx, int32_t scan);
IpwResult jdx_finish_output(JdxDecompressor& jdx);
IpwResult jdx_input_complete(JdxDecompressor& jdx, bool* complete);

}  // namespace mrc
