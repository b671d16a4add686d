// The jdx_ operations, and the error manager that turns libjpeg's failures into their results.
#include <algorithm>
#include <utility>

#include "base/checked.h"
#include "imagelib/codecs/jpeg/jdx_private.h"
#include "jerror.h"

namespace mrc {
namespace {

using enum IpwResult;

// Values of libjpeg's global_state.
constexpr int kDestroyed = 0;
constexpr int kCreated = 200;
constexpr int kHeaderRead = 202;
constexpr int kScanning = 205;
constexpr int kRawOutput = 206;
constexpr int kReadingCoefficients = 209;
constexpr int kStopping = 210;

constexpr int kSmallestScaleDenominator = 8;

// The container readers pass results on, and their callers take these numbers for "out of memory",
// "not supported" and "corrupt data".
constexpr std::array kReservedMessageNumbers = {1, 6, 23};

// libjpeg's own output_message prints to stderr. This one keeps the text in the error block, whose
// buffer has the JMSG_LENGTH_MAX characters that format_message may fill.
void formatMessage(j_common_ptr info) {
  info->err->format_message(info, ownerOf(info).errors->message.data());
}

// Lossless, hierarchical and 12-bit images are sound, but libjpeg decodes none of them.
bool isUndecodableProcess(const jpeg_error_mgr& errors) {
  constexpr int kExtendedPrecision = 12;
  if (errors.msg_code == JERR_SOF_UNSUPPORTED) return true;
  return errors.msg_code == JERR_BAD_PRECISION && errors.msg_parm.i[0] == kExtendedPrecision;
}

// libjpeg relies on error_exit not returning, and both ways out end in abandon(). Message 41
// becomes result 41 as it stands, but message 6 would be misread by callers and so becomes
// kDecodeError. An undecodable process is told apart before either.
[[noreturn]] void exitWithError(j_common_ptr info) {
  formatMessage(info);
  const int number = info->err->msg_code;
  const bool reserved =
      std::count(kReservedMessageNumbers.begin(), kReservedMessageNumbers.end(), number) > 0;
  if (isUndecodableProcess(*info->err)) abandon(ownerOf(info), kNotImplemented);
  abandon(ownerOf(info), reserved ? kDecodeError : IpwResult{number});
}

// A sequential image has at most one scan for each component. libjpeg would take any number, and
// pass over the whole image for each ten-byte scan header.
void refuseSurplusScans(j_common_ptr common) {
  // As the progress monitor this runs while libjpeg absorbs scans. With three components the
  // fourth scan raises the error, which leaves through exitWithError().
  jpeg_decompress_struct& info = ownerOf(common).info;
  if (info.input_scan_number > info.num_components) ERREXIT(&info, JERR_EOI_EXPECTED);
}

// Of an image in several scans libjpeg holds every block, at 128 bytes each, before it gives the
// first row, and it makes up the blocks that the data lacks. A real one takes at least two bits.
bool claimsTooManyBlocks(const JdxDecompressor& jdx) {
  constexpr size_t kMostBlocksPerByte = 4;
  constexpr size_t kBlocksOnTrust = 1 << 15;  // So that a small image may be cut off anywhere.
  const jpeg_decompress_struct& info = jdx.info;
  // A single scan with all the components is decoded as it is read, so libjpeg need not hold the
  // whole image.
  if (info.comps_in_scan == info.num_components) return false;
  size_t blocks = 0;
  for (const jpeg_component_info& component : std::span(info.comp_info, info.num_components)) {
    blocks += size_t{component.width_in_blocks} * component.height_in_blocks;
  }
  // Dividing the blocks avoids the overflow that multiplying the size would bring when it is
  // unknown and stands at SIZE_MAX. For 800000 blocks, 200000 bytes are enough and 199999 are not.
  return blocks > kBlocksOnTrust && blocks / kMostBlocksPerByte > jdx.input.source.size;
}

// Makes calls into libjpeg, which may leave them by longjmp: they hold nothing with a destructor.
template <typename Calls>
IpwResult guarded(JdxDecompressor& jdx, Calls calls) {
  // setjmp gives 0 at first and 1 after abandon(). The result travels in jdx.failure because a
  // local changed after setjmp would be indeterminate. The jump is valid only while this frame is
  // active, so every libjpeg call that can fail belongs inside.
  if (setjmp(jdx.escape) == 0) return calls();
  // This sets global_state to kDestroyed but leaves the error block, so the text stays readable
  // until a later operation finds the state and overwrites it.
  jpeg_destroy_decompress(&jdx.info);
  return jdx.failure;
}

// The default range accepts any live decompressor. One that was never created has state 0 and so
// counts as destroyed.
IpwResult requireState(JdxDecompressor& jdx, int first = kCreated, int last = kStopping) {
  const int state = jdx.info.global_state;
  if (state == kDestroyed) return describe(jdx, kJdxDestroyed);
  return state >= first && state <= last ? kOk : describe(jdx, kJdxBadState);
}

IpwResult requireHeader(JdxDecompressor& jdx) {
  return requireState(jdx, kHeaderRead, kHeaderRead);
}

// The caller reads the value before the state is checked; on failure *out keeps its old contents.
IpwResult tellFromHeader(JdxDecompressor& jdx, int64_t value, int32_t* out) {
  MRC_TRY(requireHeader(jdx));
  *out = static_cast<int32_t>(value);
  return kOk;
}

void installHandlers(jpeg_decompress_struct& info, const AppHandlers& handlers) {
  for (size_t n = 0; n < handlers.size(); ++n) {
    // Entry 1 serves APP1, marker 0xE1.
    if (handlers[n]) jpeg_set_marker_processor(&info, JPEG_APP0 + static_cast<int>(n), handlers[n]);
  }
}

int32_t rowsLeft(const jpeg_decompress_struct& info) {
  return static_cast<int32_t>(info.output_height - info.output_scanline);
}

// Outside buffered-image mode the call is skipped and the result is kOk, so a caller that reports
// a value must set it beforehand.
template <typename Call>
IpwResult whenBuffered(JdxDecompressor& jdx, Call call) {
  MRC_TRY(requireState(jdx));
  if (!jdx.info.progressive_mode || !jdx.info.buffered_image) return kOk;
  return guarded(jdx, [&] {
    call();
    return kOk;
  });
}

}  // namespace

IpwResult describe(JdxDecompressor& jdx, IpwResult code) {
  constexpr std::pair<IpwResult, const char*> kTexts[] = {
      {kJdxDestroyed, "Invalid cinfo - probable abort"},
      {kJdxBadState, "Improper call to JPEG library in state %d"},
      {kJdxSuspended, "Suspension not allowed here"},
      {kJdxEmptyInput, "Empty input file"},
      {kJdxEarlyEnd, "Premature end of JPEG file"},
  };
  for (const auto& [known, text] : kTexts) {
    if (known != code || !jdx.errors) continue;
    // Only the text for kJdxBadState uses the state; snprintf ignores the surplus argument for the
    // others. A code that is not in the table leaves the buffer as it was.
    std::snprintf(jdx.errors->message.data(), JMSG_LENGTH_MAX, text, jdx.info.global_state);
  }
  return code;
}

void abandon(JdxDecompressor& jdx, IpwResult code) {
  // The code must be stored before the jump, since guarded() returns it on the other side.
  jdx.failure = code;
  std::longjmp(jdx.escape, 1);
}

IpwResult jdx_create_decompress(IPWState* state, JdxDecompressor& jdx, JpegSource source,
                                const AppHandlers* handlers) {
  // This lets an object be used again: whatever an earlier image left is freed first. On a fresh
  // object it does nothing.
  jdx_destroy_decompress(jdx);
  jdx.errors = makeOwned<JdxErrorBlock>(state->records());
  if (!jdx.errors) return kJdxNoErrorBlock;

  jpeg_decompress_struct& info = jdx.info;
  info.err = jpeg_std_error(&jdx.errors->manager);
  info.err->error_exit = exitWithError;
  info.err->output_message = formatMessage;
  // Both err and client_data must be set before jpeg_CreateDecompress, which can already fail and
  // then needs them to find the way back.
  info.client_data = &jdx;
  return guarded(jdx, [&] {
    jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
    // Handlers go in after creation, which makes the marker reader, and before the header is read,
    // where the APP markers come.
    if (handlers) installHandlers(info, *handlers);
    jdx.monitor.progress_monitor = refuseSurplusScans;
    // jpeg_CreateDecompress clears the whole struct except err and client_data, so a progress
    // pointer set earlier would be lost.
    info.progress = &jdx.monitor;
    jpeg_callback_src(state, jdx, source);
    // The first call accepts a datastream of tables alone, and libjpeg keeps those tables for the
    // image that follows. The second insists on an image and fails without one.
    if (jpeg_read_header(&info, FALSE) == JPEG_HEADER_TABLES_ONLY) jpeg_read_header(&info, TRUE);
    return kOk;
  });
}

IpwResult jdx_start_decompress(JdxDecompressor& jdx) {
  MRC_TRY(requireHeader(jdx));
  // These refusals come before any call into libjpeg, so the decompressor stays in its header
  // state and can still be queried.
  if (jdx.info.progressive_mode || jdx.info.arith_code) return kNotImplemented;
  // This has to precede jpeg_start_decompress, which absorbs all the scans of such an image before
  // it returns.
  if (claimsTooManyBlocks(jdx)) return kDecodeError;
  return guarded(jdx, [&] {
    jpeg_start_decompress(&jdx.info);
    return kOk;
  });
}

IpwResult jdx_read_rows(JdxDecompressor& jdx, std::span<uint8_t*> rows) {
  MRC_TRY(requireState(jdx));
  if (rows.empty()) return kOk;
  MRC_TRY(requireState(jdx, kScanning, kScanning));
  // Past the last row jpeg_read_scanlines gives 0 rows, and the loop below would never end.
  if (std::ssize(rows) > rowsLeft(jdx.info)) return kInvalidParameter;
  if (jdx.smoothing || jdx.info.scale_num != jdx.info.scale_denom) return kNotImplemented;
  return guarded(jdx, [&] {
    // The source never suspends, so every call delivers something.
    for (std::span<uint8_t*> rest = rows; !rest.empty();) {
      // libjpeg may deliver fewer rows than asked, so the span moves on by the number it reports:
      // 8 wanted and 2 delivered leaves 6.
      rest = rest.subspan(jpeg_read_scanlines(&jdx.info, rest.data(), rest.size()));
    }
    return kOk;
  });
}

IpwResult jdx_finish_decompress(JdxDecompressor& jdx) {
  MRC_TRY(requireState(jdx));
  MRC_TRY(guarded(jdx, [&] {
    // A false return means that the source ran dry. Jumping out destroys the decompressor as any
    // libjpeg failure does, but keeps the text.
    if (!jpeg_finish_decompress(&jdx.info)) abandon(jdx, describe(jdx, kJdxSuspended));
    return kOk;
  }));
  // Success frees the error block too, so the message buffer is null from here on.
  jdx_destroy_decompress(jdx);
  return kOk;
}

void jdx_destroy_decompress(JdxDecompressor& jdx) {
  jpeg_destroy_decompress(&jdx.info);
  jdx.errors.reset();
  // The pointer led into the block that was just freed.
  jdx.info.err = nullptr;
}

// A decompressor cannot work without its error manager.
void jdx_free_error_mgr(JdxDecompressor& jdx) { jdx_destroy_decompress(jdx); }

// The text belongs to the error block: the pointer dies when the decompressor is finished,
// destroyed or created anew.
const char* jdx_get_message_buffer(const JdxDecompressor& jdx) {
  return jdx.errors ? jdx.errors->message.data() : nullptr;
}

IpwResult jdx_get_image_width(JdxDecompressor& jdx, int32_t* width) {
  return tellFromHeader(jdx, jdx.info.image_width, width);
}
IpwResult jdx_get_image_height(JdxDecompressor& jdx, int32_t* height) {
  return tellFromHeader(jdx, jdx.info.image_height, height);
}
IpwResult jdx_get_output_width(JdxDecompressor& jdx, int32_t* width) {
  return tellFromHeader(jdx, jdx.info.output_width, width);
}
IpwResult jdx_get_output_height(JdxDecompressor& jdx, int32_t* height) {
  return tellFromHeader(jdx, jdx.info.output_height, height);
}
IpwResult jdx_get_output_components(JdxDecompressor& jdx, int32_t* components) {
  // This is nonzero once jdx_set_gray_output() has chosen; until then the number of stored
  // components stands in.
  const int chosen = jdx.info.output_components;
  return tellFromHeader(jdx, chosen != 0 ? chosen : jdx.info.num_components, components);
}

IpwResult jdx_set_scale(JdxDecompressor& jdx, double scale, Size* output) {
  MRC_TRY(requireHeader(jdx));
  // Halves the denominator until the fraction is no smaller than the scale: 0.3 gives 2.4 at 8,
  // 1.2 at 4 and 0.6 at 2, so 1/2. Anything under 1/8 stays at 1/8.
  int denominator = kSmallestScaleDenominator;
  while (denominator > 1 && scale * denominator > 1) denominator /= 2;
  jpeg_decompress_struct& info = jdx.info;
  info.scale_num = 1;
  info.scale_denom = denominator;
  // Partial pixels count as whole: 1001 pixels at 1/4 give 251. Storing the size here lets the
  // output getters answer before the start.
  info.output_width = ceilDiv(info.image_width, denominator);
  info.output_height = ceilDiv(info.image_height, denominator);
  *output = {static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height)};
  return kOk;
}

IpwResult jdx_set_gray_output(JdxDecompressor& jdx) {
  MRC_TRY(requireHeader(jdx));
  jdx.info.out_color_space = JCS_GRAYSCALE;
  jdx.info.output_components = 1;
  return kOk;
}

// Useful only between header and start: reading the header sets both fields anew, and the start
// picks the converter from them.
void jdx_set_color_spaces(JdxDecompressor& jdx, J_COLOR_SPACE space) {
  jdx.info.jpeg_color_space = jdx.info.out_color_space = space;
}

IpwResult jdx_set_deblocking(JdxDecompressor& jdx, bool smooth) {
  MRC_TRY(requireState(jdx, kHeaderRead, kReadingCoefficients));
  // The wish is only recorded; jdx_read_rows() is what refuses it.
  jdx.smoothing = smooth;
  return kOk;
}

// Without a JFIF marker libjpeg reports 1 by 1 with unit 0, which is an aspect ratio and no
// resolution.
IpwResult jdx_get_density(JdxDecompressor& jdx, JpegDensity* density) {
  MRC_TRY(requireState(jdx));
  *density = {jdx.info.X_density, jdx.info.Y_density, jdx.info.density_unit};
  return kOk;
}

IpwResult jdx_get_output_position(JdxDecompressor& jdx, int32_t* scan, int32_t* row) {
  MRC_TRY(requireState(jdx, kScanning, kRawOutput));
  *scan = jdx.info.output_scan_number;
  *row = static_cast<int32_t>(jdx.info.output_scanline);
  return kOk;
}

// With a vertical sampling factor of 2 this is 16 rows, or 10 when only 10 are left.
IpwResult jdx_get_rows_per_read(JdxDecompressor& jdx, int32_t* rows) {
  if (jdx.info.global_state == kHeaderRead) return describe(jdx, kJdxBadState);
  *rows = std::min(DCTSIZE * jdx.info.max_v_samp_factor, rowsLeft(jdx.info));
  return kOk;
}

bool jdx_has_multiple_scans(JdxDecompressor& jdx, bool setBuffered) {
  const bool multiple = jdx.info.progressive_mode && jdx.info.input_scan_number > 0;
  // libjpeg looks at this flag when decompression starts, so it has to be set before that.
  if (multiple && setBuffered) jdx.info.buffered_image = TRUE;
  return multiple;
}

IpwResult jdx_start_output(JdxDecompressor& jdx, int32_t scan) {
  return whenBuffered(jdx, [&] { jpeg_start_output(&jdx.info, scan); });
}

IpwResult jdx_finish_output(JdxDecompressor& jdx) {
  return whenBuffered(jdx, [&] { jpeg_finish_output(&jdx.info); });
}

// The value is set first because whenBuffered() may return without running the call. Otherwise the
// input also counts as complete once the output scan has caught up with the input scan.
IpwResult jdx_input_complete(JdxDecompressor& jdx, bool* complete) {
  *complete = true;
  return whenBuffered(jdx, [&] {
    *complete =
        jpeg_input_complete(&jdx.info) || jdx.info.output_scan_number >= jdx.info.input_scan_number;
  });
}

}  // namespace mrc
