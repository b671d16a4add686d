// Files laid out by hand, so that the reader and the document writer cannot agree on a mistake.
#include <string_view>

#include "iolayer/src/tag_queries.h"
#include "tests/iolayer/fixture.h"

namespace mrc::test {
namespace {

using Numbers = std::initializer_list<uint32_t>;

// Writes big-endian fields at given offsets. The gaps hold a byte that suits no field.
struct Sheet {
  // Offsets have to come in rising order: the resize pads forward, and an offset that went back
  // would cut off bytes already written, which the check reports.
  Sheet& at(size_t offset) {
    EXPECT_GE(offset, bytes.size());
    bytes.resize(offset, 0xEE);
    return *this;
  }
  Sheet& put(int bits, Numbers values) {
    for (const uint32_t value : values) {
      // Highest byte first, so 42 in 16 bits becomes 0, 42. `bits` has to be a multiple of 8.
      for (int shift = bits - 8; shift >= 0; shift -= 8) bytes.push_back(value >> shift);
    }
    return *this;
  }
  Sheet& u8(Numbers values) { return put(8, values); }
  Sheet& u16(Numbers values) { return put(16, values); }
  Sheet& u32(Numbers values) { return put(32, values); }
  Sheet& text(std::string_view letters) {
    bytes.insert(bytes.end(), letters.begin(), letters.end());
    return *this;
  }
  Sheet& entry(uint32_t tag, uint32_t type, uint32_t count, uint32_t field) {
    return u16({tag, type}).u32({count, field});
  }
  Sheet& number(uint32_t tag, uint32_t value) { return entry(tag, Tag::kLong, 1, value); }
  // Opens the IFD of a raw bitonal image of one row, whose strip is the 'M' of the header.
  Sheet& ifd(uint32_t width, uint32_t furtherEntries) {
    // The count is written first, so the caller must append exactly `furtherEntries` entries, and
    // then the offset of the next IFD. The SHORT 1 is shifted by 16 bits because a big-endian
    // value shorter than its field stands at the left.
    u16({5 + furtherEntries}).number(256, width).number(257, 1);
    return entry(259, Tag::kShort, 1, 1 << 16).number(273, 0).number(279, 1);
  }

  ByteString bytes;
};

class Layout : public IoTest {
 protected:
  void expectAnnotation(uint16_t kind, std::array<uint32_t, 5> values, uint8_t onlyByte) {
    IoAnnotation annotation;
    uint8_t data = 0;
    ASSERT_EQ(IO_GetAnnotationInfo(page.page, 0, &annotation), kOk);
    ASSERT_EQ(IO_GetAnnotationData(page.page, 0, {&data, 1}), kOk);
    EXPECT_EQ(annotation.kind, kind);
    EXPECT_EQ(annotation.values, values);
    EXPECT_EQ(data, onlyByte);
  }
};

// Page 1 is the IFD at 200, reached through 90, 110 and 130. Its tag 330 leads to the item at 300,
// whose tag 34731 leads to the mask at 400. The item's position of 1/100 comes out as 3 pixels.
// The mask's three pixels are the top bits of 'M', 0x4D: 0, 1, 0. The stored property 8 is
// reported as 7.
TEST_F(Layout, AQdcfVersion2FileLeadsToItsTablesItemsAndAnnotations) {
  Sheet s;
  s.text("MM").u16({42}).u32({0}).text("ZANOR MOLT").u8({2, 0});
  s.u16({3}).u16({4}).u32({50}).u16({2}).u32({70}).u16({3}).u32({80});
  s.at(50).u16({1}).u16({1}).u32({90});
  s.at(70).u16({2}).text("ab").at(80).u32({8});
  s.at(90).u16({2, 1, 9}).u32({110});
  s.at(110).u16({1}).u8({9}).u32({400}).u32({130});
  s.at(130).u16({2}).u8({9}).u32({200}).u32({0});
  s.at(200).ifd(8, 2).number(330, 300).number(34730, 500).u32({0});
  s.at(300).ifd(4, 2).entry(286, Tag::kRational, 1, 550).number(34731, 400).u32({0});
  s.at(400).ifd(3, 0).u32({0});
  s.at(500).u32({19}).u16({6}).u32({1, 2, 3, 4}).text("x");
  s.at(550).u32({1, 100});

  ASSERT_EQ(open(s.bytes), kOk);
  std::optional<Bytes> table;
  std::optional<int32_t> property;
  ASSERT_EQ(IO_GetDocTable(document, &table), kOk);
  ASSERT_EQ(IO_GetDocProperty(document, &property), kOk);
  EXPECT_TRUE(table && std::ranges::equal(*table, std::string_view("ab")));
  EXPECT_EQ(property, 7);

  ASSERT_EQ(select(1), kOk);
  ASSERT_EQ(find(kItemLayer), kOk);
  EXPECT_EQ(image.position, (Point{3, 0}));
  ASSERT_EQ(IO_GetMaskInfo(image.image, 0, &image), kOk);
  ASSERT_EQ(decode(), kOk);
  EXPECT_EQ(pixels.samples, (ByteString{0, 1, 0}));

  expectAnnotation(6, {1, 2, 3, 4, 0}, 'x');
}

TEST_F(Layout, AQdcfVersion3FileLeadsToItsLayersMasksAndSharedItems) {
  Sheet s;
  s.text("MM").u16({42}).u32({0}).text(" eXtended ").u8({3, 7});
  s.u16({2}).u16({1}).u32({40}).u16({5}).u32({70});
  s.at(40).u16({1, 1, 9}).u32({50}).u16({1}).u8({9}).u32({200}).u32({0});
  s.at(70).u16({2, 2, 9}).u32({80}).u16({1}).u32({11, 600, 13, 700}).u32({0});
  s.at(110).u32({1, 1}).at(120).u8({0}).u32({0}).u16({1}).u32({1});
  s.at(200).ifd(8, 2).number(330, 300).entry(34733, Tag::kLong, 2, 110).u32({0});
  s.at(300).ifd(4, 2).number(330, 400).entry(34732, Tag::kLong, 2, 110).u32({0});
  // The strip is the 11 bytes at 120, which name shared item 1, the pair {13, 700}. Offsets 600
  // and 700 lie past the end of this file, so the size 13 has to come from the table alone. Tags
  // 259, 273 and 279 stand here a second time, and the later values count.
  s.at(400).ifd(3, 3).number(259, 34667).number(273, 120).number(279, 11).u32({0});

  ASSERT_EQ(open(s.bytes), kOk);
  ASSERT_EQ(find(kBackground), kOk);
  EXPECT_EQ(image.size.width, 4);
  ASSERT_EQ(IO_GetMaskInfo(image.image, 0, &image), kOk);
  IoImageStats stats;
  ASSERT_EQ(IO_GetImageStats(image.image, &stats), kOk);
  EXPECT_TRUE(std::ranges::equal(stats.sharedSizes, Numbers{13}));
}

TEST_F(Layout, ATiffFxFileLeadsToItsSharedDataAndAnnotations) {
  Sheet s;
  s.text("MM").u16({42}).u32({8}).ifd(8, 2).number(400, 100).number(34730, 200).u32({0});
  s.at(100).u16({1}).number(437, 120).u32({0});
  s.at(120).u16({0}).u32({130});
  s.at(130).u16({1}).u32({8, 160}).u16({1, 5}).u32({6}).u32({0});
  // The block has 8 bytes, but its own length says 2, so 'c' is left out of the shared data. The
  // annotation points to offset 165, past the first byte and the length, where 'a' stands.
  s.at(160).u8({0}).u32({2}).text("abc");
  s.at(200).u16({1, 1, 32, 9}).u32({220});
  s.at(220).u16({1}).u16({0, 6}).u32({1, 2, 3, 4, 1, 165, 5}).u32({0});

  ASSERT_EQ(open(s.bytes), kOk);
  IoSharedData shared;
  ASSERT_EQ(IO_ReadSharedData(document, 0, &shared), kOk);
  EXPECT_TRUE(std::ranges::equal(shared.data(), std::string_view("ab")));
  EXPECT_EQ(shared.valueA, 5);
  EXPECT_EQ(shared.valueB, 6U);

  expectAnnotation(6, {1, 2, 3, 4, 5}, 'a');
}

}  // namespace
}  // namespace mrc::test
