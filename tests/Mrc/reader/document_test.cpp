// Opening documents, selecting pages and asking about them.
#include <array>

#include "tests/Mrc/reader/fixture.h"

namespace mrc::test {
namespace {

using Geometry = std::array<uint32_t, 4>;

// documentType and geometry check the result with EXPECT and still return the value, so a refused
// call is reported and the test goes on to its comparison.
class DocumentTest : public ReaderTest {
 protected:
  uint32_t documentType() {
    // Starts at 1, which is none of the types 60, 0 and 7 expected below. A call that returned kOk
    // without writing would otherwise pass for type 0.
    uint32_t type = 1;
    EXPECT_EQ(reader->GetDocumentType(&type), kOk);
    return type;
  }

  Geometry geometry() {
    Geometry g = {};
    // The order is height, width, horizontal and then vertical resolution: blots(64, 20) at 204 by
    // 196 dpi gives {20, 64, 204, 196}.
    EXPECT_EQ(reader->GetPageGeometry(&g[0], &g[1], &g[2], &g[3]), kOk);
    return g;
  }

  std::vector<uint32_t> itemCounts() {
    std::vector<uint32_t> counts;
    // The position in the result is the layer number. A lone colour image counts at 0, a mask at 1
    // and further items at 4.
    for (uint32_t layer = 0; layer < 6; ++layer) counts.push_back(reader->GetLayerItemCount(layer));
    return counts;
  }
};

TEST_F(DocumentTest, EveryContainerReportsItsTypePagesAndLayers) {
  Image fax = imageOf(blots(64, 20));
  // Unequal resolutions, like unequal sides, show up an exchange of the two axes.
  fax.xDpi = 204;
  fax.yDpi = 196;
  const Image item = imageOf(noise(8, 8, 8)).inLayer(kItemLayer);
  Document document = documentOf({imageOf(page.mask)});
  document.pages.push_back({{fax, item, item}});

  for (const auto& [container, type] :
       {std::pair{Container::kTiffFx, 60u}, {Container::kQdcf2, 0u}, {Container::kQdcf3, 7u}}) {
    SCOPED_TRACE(type);
    document.container = container;
    ASSERT_EQ(reader.open(document.write()), kOk);
    EXPECT_EQ(documentType(), type);
    EXPECT_EQ(reader.pageCount(), 2);

    // The later page is selected first. Going back to page 0 must then drop the two items counted
    // here, so the selection has to replace the counts and not add to them.
    ASSERT_EQ(reader->SelectPage(1), kOk);
    EXPECT_EQ(geometry(), (Geometry{20, 64, 204, 196}));
    EXPECT_EQ(itemCounts(), (std::vector<uint32_t>{0, 1, 0, 0, 2, 0}));

    ASSERT_EQ(reader->SelectPage(0), kOk);
    EXPECT_EQ(geometry(), (Geometry{90, 45, 300, 300}));
    EXPECT_EQ(itemCounts(), (std::vector<uint32_t>{0, 1, 0, 0, 0, 0}));
    ASSERT_EQ(reader.decodeAll(), kOk);
    EXPECT_EQ(reader.render({kFormatBitonal}).picture, page.mask);

    reader->CloseDocument();
    // Closing empties the layers and image types, but the type of the closed document can still be
    // asked for. An open that fails, by contrast, resets it, as the next test shows.
    EXPECT_EQ(reader->GetLayerItemCount(kLayerMask), 0u);
    EXPECT_EQ(reader->HasImageType(kFormatBitonal), 0u);
    EXPECT_EQ(documentType(), type);
  }
}

TEST_F(DocumentTest, AnOpenThatFailsLeavesNoDocument) {
  EXPECT_EQ(documentType(), kDocumentUnknown);
  ByteString headerOnly = page.document().write();
  headerOnly.resize(10);
  for (const ByteString& file : {ByteString{}, ByteString(100, 'x'), headerOnly}) {
    // Loads and renders a good document before each failing open. SelectPage would succeed below
    // if that document survived the failure, and from the second round on this also shows that the
    // last failure did no lasting harm.
    expectStillUsable();
    EXPECT_EQ(reader.open(file), kInternalError);
    EXPECT_EQ(reader->SelectPage(0), kBadSequence);
    // For the file cut to ten bytes only the failed open and selection are checked, not the type.
    if (file != headerOnly) {
      EXPECT_EQ(documentType(), kDocumentUnknown);
    }
  }
}

TEST_F(DocumentTest, ASelectionThatFailsLeavesNoLayers) {
  const Image photo = imageOf(page.background);
  Document document = page.document();
  document.pages.push_back({{photo, photo}});  // Two backgrounds, and no mask to size the page.
  ASSERT_EQ(reader.open(document.write()), kOk);

  // Page 1 exists but cannot be laid out, and page 2 is one past the last.
  for (const uint32_t unusable : {1, 2}) {
    // Page 0 is selected and decoded again each time, so that there are layers and pixels which a
    // failed selection could wrongly leave behind.
    ASSERT_EQ(reader->SelectPage(0), kOk);
    ASSERT_EQ(reader.decodeAll(), kOk);
    EXPECT_EQ(reader->SelectPage(unusable), kInternalError);
    EXPECT_EQ(itemCounts(), std::vector<uint32_t>(6, 0));
    EXPECT_EQ(reader->DecodeLayerItem(kLayerBackground, 0), kInternalError);
    EXPECT_EQ(reader.render().result, kInternalError);
  }
}

TEST_F(DocumentTest, APageOfOneColourImageIsItsBackground) {
  // With no mask on the page, its size and resolution come from this image: 45 by 90 at 200 dpi.
  ASSERT_EQ(reader.load(fileOf({imageOf(page.background).inLayer(0, 200)})), kOk);
  EXPECT_EQ(itemCounts(), (std::vector<uint32_t>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(geometry(), (Geometry{90, 45, 200, 200}));
  EXPECT_EQ(reader.render().picture, page.background);
}

TEST_F(DocumentTest, ImageTypesAreThoseOfTheSelectedPage) {
  Document document = page.document();
  document.pages.push_back({{imageOf(noise(8, 8, 4))}});
  ASSERT_EQ(reader.open(document.write()), kOk);
  const auto present = [&] {
    std::vector<uint32_t> formats;
    for (uint32_t format = 0; format <= 8; ++format) {
      if (reader->HasImageType(format) == 1) formats.push_back(format);
    }
    return formats;
  };

  ASSERT_EQ(reader->SelectPage(0), kOk);
  EXPECT_EQ(present(), (std::vector<uint32_t>{0, 1, 6, 7, 8}));  // Unknown numbers mean colour.
  ASSERT_EQ(reader->SelectPage(1), kOk);
  // The page holds one 4-bit gray image, so anything carried over from page 0 would lengthen the
  // list.
  EXPECT_EQ(present(), std::vector<uint32_t>{kFormatGray4});
}

TEST_F(DocumentTest, AnnotationsReadBack) {
  Document document = page.document();
  document.pages[0].annotations = {
      {1, {}, {9}}, {2, {}, {8, 7}}, {0xFFFE, {11, 12, 13, 14, 15}, {1, 2, 3}}};
  for (const Container container : kLayeredContainers) {
    document.container = container;
    select(document.write());
    uint32_t count = 0;
    EXPECT_EQ(reader->GetPageProperty(&count), kOk);
    EXPECT_EQ(count, 3u);

    std::array<uint32_t, 7> v = {};
    const auto ask = [&](uint32_t index) {
      return reader->GetAnnotationInfo(index, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    };
    EXPECT_EQ(ask(2), kOk);
    EXPECT_EQ(ask(3), kBadParam);
    // Compared after the refused index 3, so this also proves that a refused call leaves the
    // outputs of index 2 as they were.
    EXPECT_EQ(v, (std::array<uint32_t, 7>{0xFFFE, 11, 12, 13, 14, 15, 3}));
    // Outputs that the caller does not want may be null. The second annotation has two bytes of
    // data.
    EXPECT_EQ(reader->GetAnnotationInfo(1, {}, {}, {}, {}, {}, {}, &v[6]), kOk);
    EXPECT_EQ(v[6], 2u);

    ByteString data(3);
    // The size must match the three bytes held. A smaller one is refused outright, with no partial
    // copy, as the untouched buffer shows.
    EXPECT_EQ(reader->GetAnnotationData(2, 2, data.data()), kBadParam);
    EXPECT_EQ(reader->GetAnnotationData(2, 3, nullptr), kBadParam);
    EXPECT_EQ(data, ByteString(3));
    EXPECT_EQ(reader->GetAnnotationData(2, 3, data.data()), kOk);
    EXPECT_EQ(data, (ByteString{1, 2, 3}));
    // The next stream call fails, and the request with it: annotation data is read from the stream
    // when it is asked for, even a second time.
    reader.stream().failAfter(0);
    EXPECT_EQ(reader->GetAnnotationData(2, 3, data.data()), kInternalError);
  }
}

}  // namespace
}  // namespace mrc::test
