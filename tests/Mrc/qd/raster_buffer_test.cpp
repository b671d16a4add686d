// The raster buffers.
#include "Mrc/src/qd/raster_buffer.h"

#include "Mrc/src/support/api_context.h"
#include "tests/imagelib/fixture.h"

namespace mrc::test {
namespace {

using enum BufferResult;
using RasterBuffers = ImagelibTest;

TEST_F(RasterBuffers, ARasterTakesAndGivesBackRowsOfEveryDepth) {
  for (const Picture& picture : {noise(40, 5, 1), noise(10, 5, 4), noise(7, 5, 8, 3)}) {
    const ByteString rows = picture.packed();
    // Each picture has five rows, so this is the packed size of one: 5, 5 and 21 bytes.
    const auto stride = static_cast<int32_t>(rows.size() / 5);
    IpwRasterBuffer buffer(state);
    ASSERT_EQ(buffer.Create(
                  {{picture.width, 5}, picture.depth * picture.channels, stride, kPutByteStream}),
              kOk);
    // Asking for 99 rows must stop at the fifth, where both the raster and the source bytes end.
    ASSERT_EQ(buffer.PutRows(rows.data(), 0, 99), kOk);
    EXPECT_EQ(pictureOf(*buffer.raster()), picture);
    EXPECT_TRUE(surroundIsClear(*buffer.raster()));

    ByteString expected = rows;
    std::fill(expected.begin() + 3 * stride, expected.end(), 0);
    // Rows 0 to 2 must survive; the count is cut at the last row here as well.
    buffer.ClearRows(3, 99);
    ByteString back(rows.size());
    ASSERT_EQ(buffer.GetRows(back.data(), 0, 99), kOk);
    EXPECT_EQ(back, expected);
  }
}

TEST_F(RasterBuffers, ABlockSwapsInvertsAndFlipsOnTheWayInAndOut) {
  MemoryRasterBuffer buffer;
  ASSERT_EQ(buffer.Create({{4, 3}, 8, 4, kPutByteStream | kPutInverted | kPutBottomUp}), kOk);
  const ByteString rows = {0, 1, 2, 3, 4, 5, 6, 7};
  // Bottom-up rows count from 1, so the first row goes to the end of the block and the second
  // above it. Bytes 0, 1, 2, 3 invert to 255, 254, 253, 252 and swap to 252, 253, 254, 255. Only
  // two of the five rows asked for are taken, and the block's first row stays zero.
  ASSERT_EQ(buffer.PutRows(rows.data(), 1, 5), kOk);
  EXPECT_EQ(ByteString(buffer.block(), buffer.block() + buffer.totalBytes()),
            (ByteString{0, 0, 0, 0, 248, 249, 250, 251, 252, 253, 254, 255}));
  ByteString back(rows.size());
  ASSERT_EQ(buffer.GetRows(back.data(), 1, 2), kOk);
  EXPECT_EQ(back, rows);
}

TEST_F(RasterBuffers, BadGeometryAndFramingFail) {
  IpwRasterBuffer buffer(state);
  alignas(4) uint8_t data[16] = {};
  EXPECT_EQ(buffer.Create({{0, 4}, 8, 4}), kFailure);
  EXPECT_EQ(buffer.Create({{4, 4}, 2, 4}), kBadArgument);
  EXPECT_EQ(buffer.CreateFramed({{4, 4}, 8, 4}, k300Dpi, data), kFailure);
  // No creation above succeeded, so the buffer has no raster to take rows.
  EXPECT_EQ(buffer.PutRows(data, 0, 1), kBadArgument);
}

}  // namespace
}  // namespace mrc::test
