// Whatever allocation or stream call fails, and wherever a file is cut, the host gets an error or
// the right picture, nothing leaks, and the reader goes on working.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "base/result.h"
#include "tests/robustness/heap_watch.h"
#include "tests/support/document.h"
#include "tests/support/host.h"
#include "tests/support/jbig2_encoder.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/ld_encoder.h"
#include "tests/support/token_encoder.h"

namespace mrc::test {
namespace {

using enum QK_RESULT;
using enum Coding;
using enum Container;

// The size of the small samples' main image and also the default output size, so a small sample
// that names no output is rendered unscaled.
constexpr int kWidth = 24;
constexpr int kHeight = 18;
const Annotation kNote = {3, {1, 2, 3, 4}, {'n', 'o', 't', 'e'}};

struct Sample {
  std::string name;
  Document document;
  uint32_t format = kFormatBgr24;
  Size output = {kWidth, kHeight};
};

// GoogleTest finds this by its name and signature, and PrintToStringParamName builds the test
// names from it. Sample names must therefore be unique within a suite and hold nothing but
// letters, digits and underscores.
void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

// Puts all images on a single page with kNote as its annotation, because View reads page 0 and
// annotation 0.
Document annotated(Container container, std::vector<Image> images,
                   std::vector<ByteString> sharedData = {}) {
  return {.container = container,
          .pages = {{std::move(images), {kNote}}},
          .sharedData = std::move(sharedData)};
}

Image paletteImage(int width, int height, int depth) {
  Image image = imageOf(noise(width, height, depth));
  // Three samples for each possible pixel value: a depth of 4 gives 3 << 4 = 48, for 16 colors.
  image.palette = noise(3 << depth, 1, 8).samples;
  return image;
}

std::vector<Sample> plainSamples() {
  const Picture bits = blots(kWidth, kHeight);
  const Picture photo = shading(kWidth, kHeight, 3);
  const ByteString scans = encodeJpeg(photo, {.coding = JpegCoding::kScanPerComponent});
  const jbig2::Stream stream = jbig2::streamOf(bits);
  // The stream is split in two: this strip holds one part and names shared block 0, which is the
  // other part, passed as shared data below. Reading the sample thus goes through both.
  const Image symbols = codedImage(bits, kJbig2, {{stream.write(1), {0}}});
  const Tag ituLab = {262, Tag::kShort, {10}};
  return {
      {"T4", annotated(kTiffFx, {imageOf(bits, kT4TwoDimensional, 8)}), kFormatBitonal},
      {"ReducedT6", annotated(kQdcf2, {imageOf(bits, kT6)}), kFormatGray8, {10, 7}},
      {"EnlargedT6", annotated(kTiffFx, {imageOf(bits, kT6)}), kFormatBitonal, {61, 70}},
      {"Gray", annotated(kQdcf3, {imageOf(noise(kWidth, kHeight, 4))}), kFormatGray4, {17, 13}},
      {"Palette", annotated(kTiffFx, {paletteImage(kWidth, kHeight, 4)}), kFormatPalette8},
      {"LabJpeg", annotated(kTiffFx, {imageOf(photo, kJpeg, 16).withTag(ituLab)})},
      {"JpegScans", annotated(kQdcf3, {codedImage(photo, kJpeg, {{scans}})}), kFormatPalette4},
      {"Wavelet", annotated(kQdcf2, {imageOf(photo, kWavelet)})},
      {"Jbig2", annotated(kTiffFx, {symbols}, {stream.write(0, 0)})},
  };
}

std::vector<Sample> layeredSamples() {
  const Picture bits = blots(kWidth, kHeight);
  const Image mask = imageOf(bits, kT6);
  const Image color = imageOf(noise(8, 6, 8, 3));
  // The mask has to come first in these lists, since remnants() keeps image 0 in every choice.
  const std::vector<Image> layers = {mask, color.inLayer(kBackground, 100),
                                     imageOf(noise(4, 3, 8)).inLayer(kForeground, 100, {6, 3}),
                                     imageOf(noise(8, 6, 1)).inLayer(kMaskLayer, 300, {9, 9})};
  const std::vector<Image> items = {
      mask, color.inLayer(kItemLayer, 300, {3, 6}).withMask(imageOf(noise(8, 6, 1), kT6)),
      imageOf(noise(8, 6, 1)).inLayer(kItemLayer, 300, {12, 3})};
  // The dictionary numbers given to the encoder must match those that the strip names below, and
  // the dictionaries must go into the document in that same order.
  const TokenStreams streams = encodeTokens(tokenise({bits}), {.dictionaryNumbers = {0, 1, 2}});
  const std::vector<Image> tokens = {
      codedImage(bits, kToken, {{streams.pages[0], {0, 1, 2}}}),
      imageOf(ldHalftone(16, 12), kLd).inLayer(kMaskLayer, 300, {3, 3})};
  return {
      {"TiffFxLayers", annotated(kTiffFx, layers)},
      {"QdcfLayers", annotated(kQdcf3, layers), kFormatPalette8, {16, 12}},
      {"Qdcf2Items", annotated(kQdcf2, items)},
      {"Qdcf3Items", annotated(kQdcf3, items)},
      {"TokensAndLd", annotated(kQdcf3, tokens, streams.dictionaries)},
  };
}

// Fails `failures` calls in a row, after `successes` others.
class FailingStream final : public IMrcStream {
 public:
  explicit FailingStream(ByteString bytes, int successes = 0, int failures = 0)
      : stream_(std::move(bytes)), successes_(successes), failures_(failures) {}

  uint32_t Read(void* buffer, uint32_t count) override {
    return fails() ? 0 : stream_.Read(buffer, count);
  }
  // The complement differs from the position in every bit, so a failed seek can't be taken for one
  // that arrived.
  uint32_t Seek(uint32_t position) override { return fails() ? ~position : stream_.Seek(position); }

  // True once a call has gone past the successes. With at least one failure asked for, that call
  // was refused.
  bool hasFailed() const { return calls_ > successes_; }

 private:
  // Reads and seeks share one count. With 2 successes and 1 failure, call 3 fails and call 4 works
  // again. The difference is compared, and not the sum of both limits, because failures may be
  // INT_MAX and the sum would overflow.
  bool fails() { return ++calls_ > successes_ && calls_ - successes_ <= failures_; }

  MemoryStream stream_;
  int successes_;
  int failures_;
  int calls_ = 0;
};

// All that a host takes from a sample's page. Reading allocates nothing on the host's side.
class View {
 public:
  // Both buffers get their full size here, so that read() need not grow them. The size of rows_ is
  // worked out from format_ and size_, which must stay declared before it.
  explicit View(const Sample& sample)
      : format_(sample.format),
        size_(sample.output),
        rows_(strideOf(format_, size_.width) * size_.height),
        note_(kNote.data.size()) {}

  // Stops at the first call that fails, which may leave the buffers partly filled. The contents
  // count as a result only when the return value is a success.
  QK_RESULT read(IMrcReader& reader, IMrcStream& stream) {
    uint16_t pages = 0;
    MRC_TRY(reader.Open(&stream, &pages, 0));
    MRC_TRY(reader.SelectPage(0));
    MRC_TRY(reader.GetAnnotationData(0, note_.size(), note_.data()));
    MRC_TRY(decodeAll(reader));
    MRC_TRY(reader.SetOutputFormat(format_));
    MRC_TRY(reader.SetOutputSize(size_.height, size_.width, 0, 0, nullptr));
    MRC_TRY(reader.SetRenderFlags(kRenderAll));
    MRC_TRY(reader.StartRender(strideOf(format_, size_.width)));
    MRC_TRY(reader.RenderNext(rows_.data(), 0, size_.height));
    return reader.FinishRender();
  }

  // Compares the pixels and the annotation along with the format and size, so a wrong byte in
  // either buffer makes two views differ.
  friend bool operator==(const View&, const View&) = default;

 private:
  uint32_t format_;
  Size size_;
  ByteString rows_;
  ByteString note_;
};

class FailureTest : public ::testing::TestWithParam<Sample> {
 protected:
  // The reference comes from an undisturbed read. If that fails, the assertion keeps the test body
  // from running against a meaningless picture.
  void SetUp() override { ASSERT_EQ(readFile(file, whole), kOk); }

  static QK_RESULT readFile(const ByteString& bytes, View& view) {
    MemoryStream stream(bytes);
    // The temporary reader lives until the whole expression is done and is gone before the stream,
    // so no state passes from one call to the next.
    return view.read(*Reader(), stream);
  }

  struct Outcome {
    View view;
    // Stays as it is when the reader can't be created or initialised, so such a run counts as a
    // failed one.
    QK_RESULT result = kOutOfMemory;
    bool refused = false;
  };

  // A reader's whole life: it reads `stream`, while the heap refuses one request if told to, and
  // then the sound file.
  Outcome attempt(IMrcStream& stream, int allocations = INT_MAX) const {
    // All that the host side needs is allocated before the watch begins, which keeps it out of the
    // count of live blocks and away from the refused request.
    Outcome outcome = {View(GetParam())};
    View next(GetParam());
    MemoryStream sound(file);
    IMrcReader* reader = nullptr;

    HeapWatch heap;
    heap.failAfter(allocations);
    if (CreateMrcReader(&reader) && reader->Init()) {
      outcome.result = outcome.view.read(*reader, stream);
    }
    // The refusal is lifted before the second read, which must succeed on a heap that works again.
    // Init is repeated there because the first one may be what failed. If no reader was made,
    // there is nothing to reuse.
    outcome.refused = !heap.cancelFailure();
    const bool usable = !reader || (reader->Init() && next.read(*reader, sound) == kOk);
    if (reader) reader->Release();
    // Counted after the release and before the expectations, so that nothing they allocate can
    // enter the number.
    const int64_t leaked = heap.liveBlocks();

    EXPECT_EQ(leaked, 0);
    EXPECT_TRUE(usable && (!reader || next == whole));
    return outcome;
  }

  // The page with each choice of its further images, and with and without their masks.
  std::vector<View> remnants() const {
    const std::vector<Image>& images = GetParam().document.pages[0].images;
    std::vector<View> views;
    // Image 0 is always kept, which frees bit 0 to mean "without masks"; bit i keeps image i. With
    // three images, choice 5 (binary 101) keeps images 0 and 2 and clears their masks.
    for (uint32_t choice = 0; choice < 1U << images.size(); ++choice) {
      Document document = GetParam().document;
      std::vector<Image>& kept = document.pages[0].images = {images[0]};
      for (size_t i = 1; i < images.size(); ++i) {
        if (choice >> i & 1) kept.push_back(images[i]);
        if (choice & 1) kept.back().masks.clear();
      }
      View view(GetParam());
      // A choice that can't be read has no picture to allow, so it is left out.
      if (readFile(document.write(), view) == kOk) views.push_back(view);
    }
    return views;
  }

  void failEachAllocation() {
    int allocations = 0;
    // Each round lets one more request through before the refusal. The round in which nothing was
    // refused has covered them all and ends the loop; a failed expectation ends it sooner.
    for (; !HasFailure(); ++allocations) {
      SCOPED_TRACE(allocations);
      MemoryStream stream(file);
      const Outcome outcome = attempt(stream, allocations);
      // A refused request need not make the call fail, but a success must then show the complete
      // page.
      EXPECT_TRUE(failed(outcome.result) || outcome.view == whole);
      if (!outcome.refused) break;
    }
    // If the requests did not reach the watch, the first round would see no refusal and the test
    // would pass without trying anything.
    EXPECT_GT(allocations, 20) << "the library's requests go past the watch";
  }

  const ByteString file = GetParam().document.write();
  View whole{GetParam()};
};

// Its rasters are large enough for a reader to keep them for the next page, which here is the sound
// file after a failure.
class KeptRasterFailureTest : public FailureTest {};

TEST_P(FailureTest, AnyAllocationMayFail) { failEachAllocation(); }

TEST_P(FailureTest, AnyReadOrSeekMayFailOnceOrForAWhileOrForGood) {
  // A single failure, two in a row, and a stream that never recovers: a reader that tries again
  // meets a different outcome in each.
  for (const int failures : {1, 2, INT_MAX}) {
    for (int calls = 0; !HasFailure(); ++calls) {
      SCOPED_TRACE(::testing::Message() << failures << " failures after " << calls);
      FailingStream stream(file, calls, failures);
      const Outcome outcome = attempt(stream);
      EXPECT_TRUE(failed(outcome.result) || outcome.view == whole);
      if (!stream.hasFailed()) break;
    }
  }
}

// An image or mask that is cut off is a broken one, which may be left out. None is shown in part.
TEST_P(FailureTest, AFileMayEndAnywhere) {
  // Worked out once, as it takes a full read for each choice and the loop below runs once for each
  // byte of the file.
  const std::vector<View> allowed = remnants();
  // Starts with an empty file and stops one byte short of the whole one.
  for (size_t size = 0; size < file.size() && !HasFailure(); ++size) {
    SCOPED_TRACE(size);
    MemoryStream stream({file.begin(), file.begin() + size});
    const Outcome outcome = attempt(stream);
    EXPECT_TRUE(failed(outcome.result) || std::ranges::count(allowed, outcome.view) > 0);
  }
}

// Tests of the base fixture are not inherited by this suite, so the large sample runs through this
// loop alone and not through those over stream calls and file lengths.
TEST_P(KeptRasterFailureTest, AnyAllocationMayFail) { failEachAllocation(); }

INSTANTIATE_TEST_SUITE_P(Plain, FailureTest, ::testing::ValuesIn(plainSamples()),
                         ::testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(Layered, FailureTest, ::testing::ValuesIn(layeredSamples()),
                         ::testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(Large, KeptRasterFailureTest,
                         ::testing::Values(Sample{
                             "Jpeg", annotated(kTiffFx, {imageOf(shading(400, 400, 3), kJpeg)})}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace mrc::test
