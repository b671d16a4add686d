// JPEG coding through libjpeg, whose standard error manager ends the program on a failure.
#include "tests/support/jpeg_encoder.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "jpeglib.h"

namespace mrc::test {
namespace {

// Holds one libjpeg compressor and its settings for a single picture. It keeps only a reference,
// so the picture must outlive it. It can't be copied because `info_` points into its own `errors_`
// and `scans_`.
class Compressor {
 public:
  Compressor(const Picture& picture, const JpegOptions& options) : picture_(picture) {
    // The error manager comes first, since creating the compressor can already report a failure.
    info_.err = jpeg_std_error(&errors_);
    jpeg_CreateCompress(&info_, JPEG_LIB_VERSION, sizeof info_);
    info_.image_width = picture.width;
    info_.image_height = picture.height;
    info_.input_components = picture.channels;
    // jpeg_set_defaults derives the stored colour space and the components from this, so it must
    // be set before that call, and all overrides after it.
    info_.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_UNKNOWN;
    // Declaring the input as YCbCr makes libjpeg store the samples without a conversion.
    if (picture.channels == 3) info_.in_color_space = options.rawComponents ? JCS_YCbCr : JCS_RGB;
    jpeg_set_defaults(&info_);
    jpeg_set_quality(&info_, options.quality, TRUE);
    // The defaults give the first component factors of 2 where chroma is subsampled. With 1 all
    // components have the same resolution.
    if (!options.subsample) info_.comp_info[0].h_samp_factor = info_.comp_info[0].v_samp_factor = 1;
    if (options.numberedFromZero) {
      info_.write_JFIF_header = FALSE;
      for (int c = 0; c < picture.channels; ++c) info_.comp_info[c].component_id = c;
    }
    if (options.dpi != 0) {
      info_.density_unit = 1;
      info_.X_density = info_.Y_density = options.dpi;
    }
    choose(options.coding);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor() { jpeg_destroy_compress(&info_); }

  ByteString tables() {
    return capture([&] { jpeg_write_tables(&info_); });
  }

  // Leaves out the tables that were written before.
  ByteString image() {
    // FALSE skips only tables already marked as sent. Without a call to `tables` before it, the
    // stream is complete in itself.
    return capture([&] {
      jpeg_start_compress(&info_, FALSE);
      for (size_t y = 0; y < info_.image_height; ++y) {
        auto* row = const_cast<uint8_t*>(&picture_.samples[y * picture_.width * picture_.channels]);
        jpeg_write_scanlines(&info_, &row, 1);
      }
      jpeg_finish_compress(&info_);
    });
  }

 private:
  void choose(JpegCoding coding) {
    info_.arith_code = coding == JpegCoding::kArithmetic;
    if (coding == JpegCoding::kProgressive) jpeg_simple_progression(&info_);
    if (coding != JpegCoding::kScanPerComponent) return;
    // Each scan holds one component with all its coefficients, 0 to 63, at full precision.
    for (int c = 0; c < picture_.channels; ++c) scans_[c] = {1, {c}, 0, DCTSIZE2 - 1, 0, 0};
    info_.scan_info = scans_.data();
    info_.num_scans = picture_.channels;
  }

  template <typename Write>
  ByteString capture(Write write) {
    // With a null buffer libjpeg allocates one itself and enlarges it as needed. The caller then
    // has to free it.
    uint8_t* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info_, &data, &size);
    write();
    // Pointer and size are final only once `write` has finished the stream.
    ByteString bytes(data, data + size);
    std::free(data);
    return bytes;
  }

  const Picture& picture_;
  jpeg_error_mgr errors_ = {};
  jpeg_compress_struct info_ = {};
  std::array<jpeg_scan_info, MAX_COMPONENTS> scans_ = {};
};

}  // namespace

ByteString encodeJpeg(const Picture& picture, const JpegOptions& options) {
  return Compressor(picture, options).image();
}

AbbreviatedJpeg encodeAbbreviatedJpeg(const Picture& picture, const JpegOptions& options) {
  Compressor compressor(picture, options);
  // Braces evaluate from left to right, so the tables are written first and the image then omits
  // them.
  return {compressor.tables(), compressor.image()};
}

Picture decodeJpeg(const ByteString& stream, bool rawComponents) {
  jpeg_error_mgr errors;
  jpeg_decompress_struct info = {.err = jpeg_std_error(&errors)};
  jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof info);
  jpeg_mem_src(&info, stream.data(), stream.size());
  jpeg_read_header(&info, TRUE);
  // Equal colour spaces switch off the conversion. This only works between reading the header and
  // starting to decompress.
  if (rawComponents) info.out_color_space = info.jpeg_color_space;
  jpeg_start_decompress(&info);

  // The output size and component count are settled by jpeg_start_decompress.
  Picture picture(info.output_width, info.output_height, 8, info.output_components);
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = &picture.at(0, y);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

}  // namespace mrc::test
