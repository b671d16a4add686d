// The bounded readers, checked arithmetic and owners that every layer relies on.
#include <gtest/gtest.h>

#include <random>

#include "base/bit_reader.h"
#include "base/buffer.h"
#include "base/byte_reader.h"
#include "base/checked.h"
#include "base/geometry.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/picture.h"

namespace mrc::test {
namespace {

uint32_t bitsAt(const ByteString& data, uint64_t position, int count) {
  uint32_t value = 0;
  for (uint64_t bit = position; bit < position + count; ++bit) {
    value = value << 1 | (bit / 8 < data.size() ? data[bit / 8] >> (7 - bit % 8) & 1 : 0);
  }
  return value;
}

TEST(BitReader, GivesTheDataThenZerosAndKnowsWhenItRanOut) {
  std::mt19937 random(1);
  for (int size = 0; size < 40; ++size) {
    const ByteString data = noise(size, 1, 8).samples;
    BitReader reader(data);
    uint64_t position = random() % 20;
    reader.seek(position);
    while (position < data.size() * 8 + 100) {
      const int count = static_cast<int>(random() % 33);
      ASSERT_EQ(reader.read(count), bitsAt(data, position, count));
      position += count;
      if (count % 5 == 0) {
        reader.alignToByte();
        position = roundUp(position, 8);
      }
      ASSERT_EQ(reader.position(), position);
      ASSERT_EQ(reader.overrun(), position > data.size() * 8);
    }
  }
}

// A caller hands the untaken bytes back with the next piece, as the row decoders' callers do.
TEST(PieceReader, GivesTheSameBitsHoweverTheDataIsCut) {
  std::mt19937 random(2);
  for (int size = 0; size < 40; ++size) {
    const ByteString data = noise(size, 1, 8).samples;
    PieceReader reader;
    size_t taken = 0;
    uint64_t position = 0;
    while (position < data.size() * 8) {
      const size_t cut = std::min(data.size(), taken + random() % 12);
      reader.attach(Bytes(data).subspan(taken, cut - taken));
      for (;;) {
        const int count = static_cast<int>(random() % 33);
        reader.refill();
        if (count > reader.buffered()) break;
        ASSERT_EQ(reader.peek(count), bitsAt(data, position, count));
        reader.skip(count);
        position += count;
        ASSERT_EQ(reader.position(), position);
      }
      const size_t untaken = reader.detach();
      ASSERT_LE(reader.buffered(), PieceReader::kMostBitsKept);
      ASSERT_EQ(reader.position(), position);
      taken = cut - untaken;
      ASSERT_EQ(taken * 8 - reader.buffered(), position);
    }
  }
}

TEST(ByteReader, ReadsBothOrdersAndStaysFailedAfterAShortRead) {
  const ByteString data = {1, 2, 3, 4, 5};
  EXPECT_EQ(ByteReader(data, std::endian::little).u32(), 0x04030201u);
  ByteReader reader(data, std::endian::big);
  EXPECT_EQ(reader.u16(), 0x0102);
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(reader.u32(), 0u);
  EXPECT_EQ(reader.u8(), 0);
  EXPECT_FALSE(reader.ok());
}

TEST(Checked, NothingWraps) {
  EXPECT_EQ(checkedProduct<int32_t>(46340, 46340u), 2147395600);
  EXPECT_FALSE(checkedProduct<int32_t>(65536, 65536, 0));
  EXPECT_FALSE(checkedProduct<size_t>(-1, 2));
  EXPECT_EQ(saturate<int32_t>(int64_t{1} << 40), INT32_MAX);
  EXPECT_EQ(saturate<uint8_t>(-3), 0);
  EXPECT_EQ(floorDiv(-1, 32), -1);
  EXPECT_EQ(ceilDiv(-33, 32), -1);
  EXPECT_FALSE((Box{0, 0, 9, 9}.contains({5, 0, INT32_MAX, 1})));
  EXPECT_EQ(intersect({5, -2, INT32_MAX, 4}, {0, 0, 9, 9}), (Box{5, 0, 4, 2}));
}

TEST(Owners, SurviveRefusalsAndFreeEverything) {
  CountingAllocator memory;
  {
    Buffer<uint64_t> buffer;
    EXPECT_FALSE(buffer.allocate(memory.allocator(), uint64_t{1} << 61));
    ASSERT_TRUE(buffer.allocate(memory.allocator(), 0));

    Vector<Owned<int>> numbers(memory.allocator());
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(numbers.push(makeOwned<int>(memory.allocator(), i)));
    memory.failAfter(0);
    EXPECT_FALSE(numbers.push(nullptr));

    Vector<Owned<int>> moved = std::move(numbers);
    ASSERT_TRUE(moved.resize(3));
    EXPECT_EQ(*moved.back(), 2);
    EXPECT_EQ(memory.liveBlocks(), 5u);
  }
  EXPECT_EQ(memory.liveBlocks(), 0u);
}

}  // namespace
}  // namespace mrc::test
