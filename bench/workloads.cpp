// Writes the documents, and drives the shared library over them as a host would.
#include "bench/workloads.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "bench/heap.h"
#include "bench/peers.h"
#include "tests/support/host.h"
#include "tests/support/jbig2_encoder.h"
#include "tests/support/ld_encoder.h"
#include "tests/support/sample_page.h"
#include "tests/support/token_encoder.h"
#include "tests/support/wavelet_encoder.h"

namespace mrc::bench {
namespace {

using namespace test;
using enum Coding;

constexpr Size kAt300Dpi = {2550, 3300};
constexpr Size kAt100Dpi = {850, 1100};
// Width for 1000 rows in the page's own shape: 1000 * 2550 / 3300 = 772.7, rounded to 773.
constexpr Size kThousandRows = {773, 1000};
// The rows that `render` asks for in each call. A band handed to it must have room for this many.
constexpr int kBandRows = 64;

// Turns a result code into an exception, which is how a workload reports that it failed.
void check(QK_RESULT result) {
  if (result == QK_RESULT::kOk) return;
  throw std::runtime_error("the reader answered " + std::to_string(static_cast<int>(result)));
}

// A reader and a file. Each operation runs from Open to CloseDocument.
class Host {
 public:
  explicit Host(ByteString file) : stream_(std::move(file)) {}

  void selectEachPage() {
    const uint32_t pages = open();
    for (uint32_t page = 0; page < pages; ++page) check(reader_->SelectPage(page));
    reader_->CloseDocument();
  }

  void decode() {
    load();
    reader_->CloseDocument();
  }

  // Into new memory for the whole page, unless there is a `band` to use again and again.
  void render(uint32_t format, Size size, uint8_t* band = nullptr) {
    load();
    const size_t stride = strideOf(format, size.width);
    // With a band no page is allocated, so that a heap measurement does not count one. Each call
    // then overwrites the rows of the call before.
    const auto page = newOutput(band ? 0 : stride * size.height);
    check(reader_->SetOutputFormat(format));
    // The height comes before the width here, the reverse of the order in `Size`.
    check(reader_->SetOutputSize(size.height, size.width, 0, 0, nullptr));
    check(reader_->SetRenderFlags(kRenderAll));
    check(reader_->StartRender(stride));
    for (int y = 0; y < size.height; y += kBandRows) {
      check(reader_->RenderNext(band ? band : page.get() + y * stride, 0, kBandRows));
    }
    check(reader_->FinishRender());
    reader_->CloseDocument();
  }

 private:
  uint16_t open() {
    uint16_t pages = 0;
    check(reader_->Open(&stream_, &pages, 0));
    return pages;
  }

  // Selects and decodes the first page alone; the other pages of a document play no part in
  // `decode` and `render`.
  void load() {
    open();
    check(reader_->SelectPage(0));
    check(reader_.decodeAll());
  }

  // Declared before the reader, which is given its address in `open`, and so destroyed after it.
  MemoryStream stream_;
  Reader reader_;
};

// The file is copied and the reader made here, once, so that neither is part of a run; all runs
// share the one host. The shared pointer keeps the closure copyable, as std::function requires.
auto decoding(const ByteString& file) {
  return [host = std::make_shared<Host>(file)] { host->decode(); };
}

auto rendering(const ByteString& file, uint32_t format, Size size) {
  return [=, host = std::make_shared<Host>(file)] { host->render(format, size); };
}

auto selecting(const ByteString& file) {
  return [host = std::make_shared<Host>(file)] { host->selectEachPage(); };
}

// Captures a copy of the bytes, because the closure outlives the reference it is made from.
// `libjpegOn` does the same.
auto libtiffOn(const ByteString& file) {
  return [file] { decodeWithLibtiff(file); };
}

auto libjpegOn(const ByteString& stream) {
  return [stream] { decodeWithLibjpeg(stream); };
}

// The layered file's mask, and its two JPEG streams.
auto peersOnLayers(const ByteString& file, const ByteString& background,
                   const ByteString& foreground) {
  // Decodes the three layers one after another, then writes as many BGR rows as a 300 dpi page
  // has. The layers are not combined, so this covers less work than rendering the page. The row is
  // made here, outside the run.
  return [mask = libtiffOn(file), background = libjpegOn(background),
          foreground = libjpegOn(foreground),
          row = ByteString(strideOf(kFormatBgr24, kAt300Dpi.width))] {
    mask();
    background();
    foreground();
    copyRows(row, kAt300Dpi.height);
  };
}

// Each page is a copy of the same 64 by 64 image, so documents of 500 and 5000 pages differ in
// their page count alone.
Document manyPages(size_t pages) {
  const Page small = {{imageOf(blots(64, 64), kT6)}};
  return {.pages = std::vector(pages, small)};
}

Document qdcfOf(const Image& image, std::vector<ByteString> sharedData = {}) {
  return {.container = Container::kQdcf3, .pages = {{{image}}}, .sharedData = sharedData};
}

Document asJbig2(const Picture& text) {
  return documentOf({codedImage(text, kJbig2, {{jbig2::streamOf(text).write()}})});
}

// The page's tokens become the image's strip, while the dictionaries go into the data that the
// document shares.
Document asTokens(const Picture& text) {
  const TokenStreams streams = encodeTokens(tokenise({text}));
  return qdcfOf(codedImage(text, kToken, {{streams.pages[0], {0}}}), streams.dictionaries);
}

Document asWavelet(const Picture& picture) {
  const ByteString stream = encodeWavelet(picture, {.levels = 4, .bands = 50, .passes = 7});
  return qdcfOf(codedImage(picture, kWavelet, {{stream}}));
}

// Sets the peak of a banded render beside a figure worked out from the document: the decoded size
// of the first page's images plus the largest of their first strips. `render` loads that same
// page.
HeapUse heapUseOf(const char* name, const Document& document) {
  int64_t layers = 0;
  size_t strip = 0;
  for (const Image& image : document.pages[0].images) {
    // In bytes, rounded down for each image: 2550 x 3300 pixels of one channel and one bit make
    // 8,415,000 / 8 = 1,051,875. The widening comes first, so that the whole product is computed
    // in 64 bits.
    layers += int64_t{image.width} * image.height * image.depth * image.channels / 8;
    strip = std::max(strip, image.strips[0].data.size());
  }
  // The host, with its copy of the file, and the band are made before the measured call, so they
  // are not allocated within it.
  Host host(document.write());
  ByteString band(strideOf(kFormatBgr24, kAt300Dpi.width) * kBandRows);
  return {name, peakHeapOf([&] { host.render(kFormatBgr24, kAt300Dpi, band.data()); }),
          layers + static_cast<int64_t>(strip)};
}

// Files and JPEG streams by name.
using Inputs = std::map<std::string, ByteString>;

// The same mask is written in four codings, so those workloads differ in the coding and not in the
// picture. The layered page is rendered once to a flat picture, which the JPEG and wavelet files
// hold. The bare JPEG streams are taken from the very images in the documents, so that libjpeg
// decodes the same data as the reader.
Inputs writeInputs() {
  const SamplePage sample;
  const Document layered = sample.document();
  const Picture flattened = renderPage(layered.write()).picture;
  const Image jpeg = imageOf(flattened, kJpeg);
  const Picture halftone = ldHalftone(kAt300Dpi.width, kAt300Dpi.height);
  return {
      {"t6", documentOf({imageOf(sample.mask, kT6)}).write()},
      {"t4", documentOf({imageOf(sample.mask, kT4TwoDimensional)}).write()},
      {"jbig2", asJbig2(sample.mask).write()},
      {"tokens", asTokens(sample.mask).write()},
      {"jpeg", documentOf({jpeg}).write()},
      {"jpeg_stream", jpeg.strips[0].data},
      {"layers", layered.write()},
      {"background_stream", layered.pages[0].images[1].strips[0].data},
      {"foreground_stream", layered.pages[0].images[2].strips[0].data},
      {"pages_500", manyPages(500).write()},
      {"pages_5000", manyPages(5000).write()},
      {"ld", qdcfOf(imageOf(halftone, kLd)).write()},
      {"wavelet", asWavelet(flattened).write()},
  };
}

// The length goes first, as a size_t in the machine's own layout, then the bytes. The name "t6" is
// thus a length of 2 and two bytes. `readAll` must mirror this exactly. An empty string is just
// its length.
void writeAll(std::FILE* to, const ByteString& bytes) {
  const size_t size = bytes.size();
  if (std::fwrite(&size, sizeof size, 1, to) != 1 ||
      std::fwrite(bytes.data(), 1, size, to) != size) {
    throw std::runtime_error("cannot hand the inputs over");
  }
}

// Expects a whole record: a missing length or too few bytes throws. A caller that may be at the
// end has to look for it first.
ByteString readAll(std::FILE* from) {
  size_t size = 0;
  if (std::fread(&size, sizeof size, 1, from) != 1) throw std::runtime_error("no more inputs");
  ByteString bytes(size);
  if (std::fread(bytes.data(), 1, size, from) != size) throw std::runtime_error("inputs cut short");
  return bytes;
}

// Writing the inputs frees blocks larger than any workload's.
Inputs writeInputsApart() {
  Inputs inputs;
  apart(
      [](std::FILE* to) {
        // Each input is two records, its name and then its bytes. The function captures nothing,
        // so the inputs reach the other side through the stream alone.
        for (const auto& [name, bytes] : writeInputs()) {
          writeAll(to, ByteString(name.begin(), name.end()));
          writeAll(to, bytes);
        }
      },
      [&](std::FILE* from) {
        // End of file shows only once a read fails, so one byte is read and put back. An end
        // before a name finishes the loop, while one inside a pair makes `readAll` throw.
        for (int next; (next = std::fgetc(from)) != EOF;) {
          std::ungetc(next, from);
          // Read in a statement of its own, because the order in which a call's arguments are
          // evaluated is not fixed, and the name has to be read before the bytes.
          const ByteString name = readAll(from);
          inputs.emplace(std::string(name.begin(), name.end()), readAll(from));
        }
      });
  return inputs;
}

}  // namespace

std::vector<Workload> makeWorkloads() {
  // Never freed, for the same reason.
  static const Inputs in = writeInputsApart();
  // A name that `writeInputs` does not supply throws here, where the map's subscript would not
  // even compile on a const map.
  const ByteString& t6 = in.at("t6");
  const ByteString& layers = in.at("layers");
  return {
      {"t6", decoding(t6)},
      {"t6_libtiff", libtiffOn(t6)},
      {"t4", decoding(in.at("t4"))},
      {"t4_libtiff", libtiffOn(in.at("t4"))},
      {"jbig2", decoding(in.at("jbig2"))},
      {"tokens", decoding(in.at("tokens"))},
      {"jpeg", decoding(in.at("jpeg"))},
      {"jpeg_libjpeg", libjpegOn(in.at("jpeg_stream"))},
      {"layers_300dpi", rendering(layers, kFormatBgr24, kAt300Dpi)},
      {"layers_peers",
       peersOnLayers(layers, in.at("background_stream"), in.at("foreground_stream"))},
      {"layers_100dpi", rendering(layers, kFormatBgr24, kAt100Dpi)},
      {"layers_1000rows", rendering(layers, kFormatBgr24, kThousandRows)},
      {"gray_100dpi", rendering(t6, kFormatGray8, kAt100Dpi)},
      {"pages_500", selecting(in.at("pages_500"))},
      {"pages_5000", selecting(in.at("pages_5000"))},
      {"ld", decoding(in.at("ld"))},
      {"wavelet", decoding(in.at("wavelet"))},
  };
}

std::vector<HeapUse> measureHeapUse() {
  // Built anew instead of taken from the inputs, since `heapUseOf` needs the images' dimensions
  // and strips and not just the written file.
  const SamplePage sample;
  const Image photograph = imageOf(sample.background, kJpeg);
  return {heapUseOf("three-layer page", sample.document()),
          heapUseOf("page with a small 300 dpi background",
                    documentOf({imageOf(sample.mask, kT6),
                                photograph.inLayer(kBackground, 300, {600, 900})}))};
}

}  // namespace mrc::bench
