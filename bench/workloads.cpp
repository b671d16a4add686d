// Writes the documents, and drives the shared library over them as a host would.
#include "bench/workloads.h"

#include <algorithm>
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
constexpr Size kThousandRows = {773, 1000};
constexpr int kBandRows = 64;

void check(QK_RESULT result) {
  if (result == QK_RESULT::kOk) return;
  throw std::runtime_error("the reader answered " + std::to_string(static_cast<int>(result)));
}

// A reader and a file. Each operation runs from Open to CloseDocument.
class Host {
 public:
  explicit Host(const Document& document) : stream_(document.write()) {}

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
    const auto page = newOutput(band ? 0 : stride * size.height);
    check(reader_->SetOutputFormat(format));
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

  void load() {
    open();
    check(reader_->SelectPage(0));
    check(reader_.decodeAll());
  }

  MemoryStream stream_;
  Reader reader_;
};

auto decoding(const Document& document) {
  return [host = std::make_shared<Host>(document)] { host->decode(); };
}

auto rendering(const Document& document, uint32_t format, Size size) {
  return [=, host = std::make_shared<Host>(document)] { host->render(format, size); };
}

auto selecting(size_t pages) {
  const Page small = {{imageOf(blots(64, 64), kT6)}};
  return [host = std::make_shared<Host>(Document{.pages = std::vector(pages, small)})] {
    host->selectEachPage();
  };
}

auto libtiffOn(const Document& document) {
  return [file = document.write()] { decodeWithLibtiff(file); };
}

auto libjpegOn(const Image& image) {
  return [stream = image.strips[0].data] { decodeWithLibjpeg(stream); };
}

auto peersOnLayers(const Document& document) {
  const std::vector<Image>& images = document.pages[0].images;
  return [mask = libtiffOn(document), background = libjpegOn(images[1]),
          foreground = libjpegOn(images[2]),
          row = ByteString(strideOf(kFormatBgr24, kAt300Dpi.width))] {
    mask();
    background();
    foreground();
    copyRows(row, kAt300Dpi.height);
  };
}

Document qdcfOf(const Image& image, std::vector<ByteString> sharedData = {}) {
  return {.container = Container::kQdcf3, .pages = {{{image}}}, .sharedData = sharedData};
}

Document asJbig2(const Picture& text) {
  return documentOf({codedImage(text, kJbig2, {{jbig2::streamOf(text).write()}})});
}

Document asTokens(const Picture& text) {
  const TokenStreams streams = encodeTokens(tokenise({text}));
  return qdcfOf(codedImage(text, kToken, {{streams.pages[0], {0}}}), streams.dictionaries);
}

Document asWavelet(const Picture& picture) {
  const ByteString stream = encodeWavelet(picture, {.levels = 4, .bands = 50, .passes = 7});
  return qdcfOf(codedImage(picture, kWavelet, {{stream}}));
}

HeapUse heapUseOf(const char* name, const Document& document) {
  int64_t layers = 0;
  size_t strip = 0;
  for (const Image& image : document.pages[0].images) {
    layers += int64_t{image.width} * image.height * image.depth * image.channels / 8;
    strip = std::max(strip, image.strips[0].data.size());
  }
  Host host(document);
  ByteString band(strideOf(kFormatBgr24, kAt300Dpi.width) * kBandRows);
  return {name, peakHeapOf([&] { host.render(kFormatBgr24, kAt300Dpi, band.data()); }),
          layers + static_cast<int64_t>(strip)};
}

}  // namespace

std::vector<Workload> makeWorkloads() {
  const SamplePage sample;
  const Document layered = sample.document();
  const Document t6 = documentOf({imageOf(sample.mask, kT6)});
  const Document t4 = documentOf({imageOf(sample.mask, kT4TwoDimensional)});
  const Picture flattened = renderPage(layered.write()).picture;
  const Image jpeg = imageOf(flattened, kJpeg);
  const Picture halftone = ldHalftone(kAt300Dpi.width, kAt300Dpi.height);
  return {
      {"t6", decoding(t6)},
      {"t6_libtiff", libtiffOn(t6)},
      {"t4", decoding(t4)},
      {"t4_libtiff", libtiffOn(t4)},
      {"jbig2", decoding(asJbig2(sample.mask))},
      {"tokens", decoding(asTokens(sample.mask))},
      {"jpeg", decoding(documentOf({jpeg}))},
      {"jpeg_libjpeg", libjpegOn(jpeg)},
      {"layers_300dpi", rendering(layered, kFormatBgr24, kAt300Dpi)},
      {"layers_peers", peersOnLayers(layered)},
      {"layers_100dpi", rendering(layered, kFormatBgr24, kAt100Dpi)},
      {"layers_1000rows", rendering(layered, kFormatBgr24, kThousandRows)},
      {"gray_100dpi", rendering(t6, kFormatGray8, kAt100Dpi)},
      {"pages_500", selecting(500)},
      {"pages_5000", selecting(5000)},
      {"ld", decoding(qdcfOf(imageOf(halftone, kLd)))},
      {"wavelet", decoding(asWavelet(flattened))},
  };
}

std::vector<HeapUse> measureHeapUse() {
  const SamplePage sample;
  const Image photograph = imageOf(sample.background, kJpeg);
  return {heapUseOf("three-layer page", sample.document()),
          heapUseOf("page with a small 300 dpi background",
                    documentOf({imageOf(sample.mask, kT6),
                                photograph.inLayer(kBackground, 300, {600, 900})}))};
}

}  // namespace mrc::bench
