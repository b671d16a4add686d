// The fixture of the container readers' tests: a file in memory, read through the reader layer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "iolayer/src/reader_layer.h"
#include "iolayer/src/tiff/description.h"
#include "tests/imagelib/fixture.h"
#include "tests/support/document.h"
#include "tests/support/surgeon.h"

namespace mrc {

inline void PrintTo(IoResult result, std::ostream* out) { *out << static_cast<int>(result); }

}  // namespace mrc

namespace mrc::test {

inline constexpr Container kContainers[] = {Container::kTiffFx, Container::kQdcf2,
                                            Container::kQdcf3};
inline constexpr Container kLayeredContainers[] = {Container::kTiffFx, Container::kQdcf3};
inline constexpr std::endian kByteOrders[] = {std::endian::little, std::endian::big};

inline Tag shortTag(uint16_t id, std::vector<uint32_t> values) { return {id, Tag::kShort, values}; }
inline Tag longTag(uint16_t id, std::vector<uint32_t> values) { return {id, Tag::kLong, values}; }

inline ByteString fileOf(Document document, Container container,
                         std::endian order = std::endian::little) {
  document.container = container;
  document.order = order;
  return document.write();
}

inline ByteString fileOf(std::vector<Image> images, Container container = Container::kTiffFx) {
  return fileOf(documentOf(std::move(images)), container);
}

// Fails any test after which the reader layer holds memory.
class IoTest : public ImagelibTest {
 protected:
  using enum IoResult;

  IoTest() { EXPECT_EQ(IO_InitInstance(&instance), kOk); }
  ~IoTest() override { endInstance(); }

  void close() {
    if (document) {
      EXPECT_EQ(IO_CloseDocument(std::exchange(document, nullptr)), kOk);
    }
  }

  void endInstance() {
    close();
    EXPECT_EQ(IO_EndInstance(instance), kOk);
  }

  IoStream streamOver(ByteString bytes) {
    file_ = std::move(bytes);
    const auto read = [](void* client, void* buffer, uint32_t count) {
      IoTest& test = *static_cast<IoTest*>(client);
      count = std::min<size_t>(count, test.file_.size() - test.position_);
      std::copy_n(test.file_.begin() + test.position_, count, static_cast<uint8_t*>(buffer));
      test.position_ += count;
      ++test.reads;
      return count;
    };
    const auto seek = [](void* client, uint32_t position) {
      IoTest& test = *static_cast<IoTest*>(client);
      return test.position_ = std::min<size_t>(position, test.file_.size());
    };
    return {this, read, seek};
  }

  // Goes as far as the first page.
  IoResult open(ByteString bytes) {
    close();
    IoFormat format;
    MRC_TRY(IO_OpenDocumentRead(instance, streamOver(std::move(bytes)), &format, &document));
    MRC_TRY(IO_GetDocInfo(document, &docInfo));
    return select(0);
  }

  IoResult select(int32_t index) { return IO_GetPageInfo(document, index, &page); }

  std::vector<uint32_t> layerCounts() const {
    return {page.layerCounts.begin(), page.layerCounts.end()};
  }

  IoResult find(uint32_t layer, uint32_t index = 0) {
    return IO_GetImageInfo(page.page, layer, index, &image);
  }

  // Opens a file and finds the first image of its first layer that has any.
  IoResult openImage(ByteString bytes) {
    MRC_TRY(open(std::move(bytes)));
    uint32_t layer = 1;
    while (page.layerCounts[layer - 1] == 0) ++layer;
    return find(layer);
  }

  // A raster for `image`. Its rows are full of ones up to their last word's end.
  OwnedPixr dirtyRaster() {
    const int32_t channels = tiff::channelsOf(image.type);
    OwnedPixr raster =
        blank({image.size.width, image.size.height, tiff::depthOf(image.type), k300Dpi, kFrame,
               channels, channels == 1 ? ColorModel::kOneChannel : ColorModel::kRgb});
    for (int c = 0; c < channels; ++c) {
      const PlaneView plane = viewOf(*raster, c);
      for (int y = 0; y < plane.height; ++y) std::fill_n(plane.words(y), plane.wordsPerRow(), ~0U);
    }
    return raster;
  }

  // Reads `image` into `pixels`, so many rows at a time; by default, strip by strip.
  IoResult decode(IoReadOptions options = 0, int32_t rowsPerCall = 0) {
    const OwnedPixr raster = dirtyRaster();
    MRC_TRY(IO_ImageReadStart(image.image, options));
    if (rowsPerCall == 0) rowsPerCall = image.rowsPerStrip ? image.rowsPerStrip : INT32_MAX;
    IoResult result = kOk;
    for (int32_t row = 0, done = 0; row < image.size.height && result == kOk; row += done) {
      result = IO_ImageReadStrip(image.image, {row, rowsPerCall}, raster.get(), row, &done);
    }
    EXPECT_EQ(IO_ImageReadFinish(image.image), kOk);
    return keepPixels(result, *raster);
  }

  // From now on the stream gives no byte at all, as a failing one does.
  void stopStream() { file_.clear(); }

  IoResult decodeLayer(uint32_t layer) {
    MRC_TRY(IO_GetLayerInfo(page.page, layer, &image));
    const OwnedPixr raster = dirtyRaster();
    int32_t done = 0;
    return keepPixels(IO_ImageReadLayer(image.image, 0, raster.get(), &done), *raster);
  }

  // Gray and colour come with 0 as black, and bitonal images with 0 as white.
  IoResult decodeAsShown(int32_t rowsPerCall = 0) {
    return decode(image.type == IoImageType::kBitonal ? 0 : kReadZeroIsBlack, rowsPerCall);
  }

  IoResult read(ByteString bytes) {
    MRC_TRY(openImage(std::move(bytes)));
    return decodeAsShown();
  }

  IoInstance* instance = nullptr;
  IoDocument* document = nullptr;
  IoDocInfo docInfo;
  IoPageInfo page;
  IoImageInfo image;
  Picture pixels;
  int reads = 0;

 private:
  IoResult keepPixels(IoResult result, const PIXR& raster) {
    pixels = result == kOk ? pictureOf(raster) : Picture();
    EXPECT_TRUE(result != kOk || surroundIsClear(raster));
    return result;
  }

  ByteString file_;
  uint32_t position_ = 0;
};

}  // namespace mrc::test
