// Calls in the wrong order or with bad arguments, and the course of a render.
#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <vector>

#include "tests/Mrc/reader/fixture.h"

namespace mrc::test {
namespace {

// Drives the reader with calls out of order, with bad arguments and over a failing stream, and
// pins the code that each call answers and the state it leaves. The course in order is Open,
// SelectPage, DecodeLayerItem, StartRender, RenderNext, FinishRender; loadPage takes the shared
// reader as far as StartRender needs, RenderNext fills rows, and delivered makes a picture of them
// to compare. Without a document the listed calls answer kBadSequence; with one, but too early,
// they answer kInternalError. The later tests look for leftovers by comparing answersOf a used
// reader with answersOf one that did nothing else.
constexpr uint32_t kStride = 136;  // Of the page's colour rows.

// The reader, its stream and the layered page come from ReaderTest. Added here is an output
// buffer, so that tests can make the render calls one by one instead of through reader.render.
class CallOrderTest : public ReaderTest {
 protected:
  // A failed assertion ends only this helper, not the test that called it.
  void loadPage() {
    ASSERT_EQ(reader.load(page.document().write()), kOk);
    ASSERT_EQ(reader->SetRenderFlags(kRenderAll), kOk);
  }

  // Takes a reader that has no document, whether it never had one or lost it. The braced list
  // makes its calls from left to right before the first result is checked, and they may share n
  // because only the codes count. The calls after the loop have answers of their own, and the last
  // three need only return. CloseDocument comes last and must bear having nothing to close.
  void expectNoDocument(IMrcReader& idle) {
    uint32_t n = 0;
    for (const QK_RESULT result :
         {idle.SelectPage(0), idle.GetPageGeometry(&n, &n, &n, &n), idle.GetPageProperty(&n),
          idle.GetAnnotationInfo(0, &n, &n, &n, &n, &n, &n, &n),
          idle.GetAnnotationData(0, 1, rows.data()), idle.DecodeLayerItem(kLayerMask, 0),
          idle.SetRenderFlags(0), idle.StartRender(kStride), idle.RenderNext(rows.data(), 0, 1),
          idle.FinishRender(), idle.GetPalette(rows.data())}) {
      EXPECT_EQ(result, kBadSequence);
    }
    EXPECT_EQ(idle.SetRenderFlagsEx(0, nullptr, 0), kInternalError);
    EXPECT_EQ(idle.SetOutputSize(0, 0, 0, 0, nullptr), kOk);
    EXPECT_EQ(idle.GetLayerItemCount(kLayerMask), 0u);
    idle.ReleaseLayerImages();
    idle.ReleaseOutputImage();
    idle.CloseDocument();
  }

  // The size has to match the stride of the render: 45 pixels go with 136 bytes, 40 pixels with
  // 120.
  Picture delivered(Size size = {45, 90}) { return pictureOfRows(rows.data(), kFormatBgr24, size); }

  // Holds exactly one page: 45 pixels of 3 bytes are 135, padded to 136, for each row. A reader
  // that wrote more rows than the page has would run past it.
  ByteString rows = ByteString(kStride * LayeredPage::kHeight);
};

TEST_F(CallOrderTest, NothingWorksBeforeInitOrWithoutADocument) {
  IMrcReader* raw = nullptr;
  ASSERT_EQ(CreateMrcReader(&raw), 1u);
  MemoryStream stream(page.document().write());
  uint16_t pages = 0;
  // Open needs Init first. Expectations rather than assertions follow the creation, because an
  // assertion that fails would return before Release.
  EXPECT_EQ(raw->Open(&stream, &pages, 0), kInternalError);
  expectNoDocument(*raw);
  raw->Release();

  expectNoDocument(*reader);
  loadPage();
  reader->CloseDocument();
  expectNoDocument(*reader);
}

// With a document open the codes change from kBadSequence to kInternalError, first for want of a
// page, then for want of a decoded layer.
TEST_F(CallOrderTest, NothingRendersBeforeAPageIsSelectedAndDecoded) {
  ASSERT_EQ(reader.open(page.document().write()), kOk);
  EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, 0), kInternalError);
  EXPECT_EQ(reader->StartRender(kStride), kInternalError);
  ASSERT_EQ(reader->SelectPage(0), kOk);
  EXPECT_EQ(reader->StartRender(kStride), kInternalError);
  EXPECT_EQ(reader->RenderNext(rows.data(), 0, 1), kInternalError);
  EXPECT_EQ(reader->FinishRender(), kInternalError);
}

TEST_F(CallOrderTest, NullPointersAreRefused) {
  loadPage();
  // The palette format and the started render clear the other grounds for refusal: GetPalette
  // would answer kBadImageType for another format, and RenderNext kInternalError without a render,
  // before the null pointer was put to the test.
  ASSERT_EQ(reader->SetOutputFormat(kFormatPalette8), kOk);
  ASSERT_EQ(reader->StartRender(kStride), kOk);
  uint32_t n = 0;
  for (const QK_RESULT result :
       {reader->GetDocumentType(nullptr), reader->GetPageGeometry(nullptr, &n, &n, &n),
        reader->GetPageGeometry(&n, &n, &n, nullptr), reader->GetPageProperty(nullptr),
        reader->GetPalette(nullptr), reader->RenderNext(nullptr, 0, 1)}) {
    EXPECT_EQ(result, kBadParam);
  }
  uint16_t pages = 0;
  // Open does not answer kBadParam for its null pointers as the calls above do.
  EXPECT_EQ(reader->Open(nullptr, &pages, 0), kInternalError);
  EXPECT_EQ(reader->Open(&reader.stream(), nullptr, 0), kInternalError);
  EXPECT_EQ(CreateMrcReader(nullptr), 0u);
}

TEST_F(CallOrderTest, ARenderNeedsNoSettingsAndEndsAfterItsLastRow) {
  ASSERT_EQ(reader.load(fileOf({imageOf(page.background)})), kOk);
  ASSERT_EQ(reader->StartRender(kStride), kOk);
  // Asking for no rows is refused but does not end the render, as the next call shows.
  EXPECT_EQ(reader->RenderNext(rows.data(), 0, 0), kInternalError);
  EXPECT_EQ(reader->RenderNext(rows.data(), 0, 80), kOk);
  EXPECT_EQ(reader->Init(), 1u);  // Changes nothing.
  // Asks for 80 rows where 10 are left. The buffer also has room for only 10 from here on, so the
  // reader must stop at the page's end and still answer kOk.
  EXPECT_EQ(reader->RenderNext(rows.data() + 80 * kStride, 0, 80), kOk);
  EXPECT_EQ(delivered(), page.background);
  EXPECT_EQ(reader->RenderNext(rows.data(), 0, 1), kInternalError);
  EXPECT_EQ(reader->FinishRender(), kOk);
  EXPECT_EQ(reader->FinishRender(), kInternalError);
}

// Each entry runs against a render that has delivered 10 rows, and afterwards that render must be
// gone. This holds even for decoding a layer again and for a StartRender that is refused for its
// stride of 0.
TEST_F(CallOrderTest, WhateverTakesARendersImagesEndsIt) {
  const std::function<void()> interruptions[] = {
      [&] { reader->ReleaseLayerImages(); },
      [&] { EXPECT_EQ(reader->SelectPage(0), kOk); },
      [&] { EXPECT_EQ(reader.open(page.document().write()), kOk); },
      [&] { EXPECT_EQ(reader->DecodeLayerItem(kLayerBackground, 0), kOk); },
      [&] { EXPECT_EQ(reader->DecodeLayerItem(kLayerMask, 0), kOk); },
      [&] { EXPECT_EQ(reader->StartRender(0), kInternalError); },
      [&] {
        // Loading again is needed here: with no document the calls after the interruption would
        // answer kBadSequence instead of kInternalError.
        reader->CloseDocument();
        loadPage();
      },
  };
  for (const auto& interrupt : interruptions) {
    // The trace is the entry's index in the array.
    SCOPED_TRACE(&interrupt - interruptions);
    loadPage();
    ASSERT_EQ(reader->StartRender(kStride), kOk);
    ASSERT_EQ(reader->RenderNext(rows.data(), 0, 10), kOk);
    interrupt();
    EXPECT_EQ(reader->RenderNext(rows.data(), 0, 80), kInternalError);
    EXPECT_EQ(reader->FinishRender(), kInternalError);
    reader->ReleaseLayerImages();
    expectStillUsable();
  }
}

// The reader is released in the middle of the last render.
TEST_F(CallOrderTest, ASecondStartBeginsAgainWithTheNewFlags) {
  // The second start comes with no FinishRender between, after 70 of 90 rows. It has to begin at
  // row 0 again, since its 90 rows are compared as a whole page.
  loadPage();
  ASSERT_EQ(reader->StartRender(kStride), kOk);
  ASSERT_EQ(reader->RenderNext(rows.data(), 0, 70), kOk);
  ASSERT_EQ(reader->SetRenderFlags(kRenderBackground), kOk);
  ASSERT_EQ(reader->StartRender(kStride), kOk);
  ASSERT_EQ(reader->RenderNext(rows.data(), 0, 90), kOk);

  // Without kRenderForeground the mask still counts: its pixels come out as with a blank
  // foreground, not as bare background.
  LayeredPage blackText;
  blackText.foreground = Picture(45, 90, 8, 3);
  EXPECT_EQ(delivered(), blackText.composed());
}

TEST_F(CallOrderTest, AStartThatFailsLeavesNoLayerAttached) {
  // The page gets one further item, and only the first three layers are decoded, so a start that
  // wants everything finds the item missing.
  Document document = page.document();
  document.pages[0].images.push_back(imageOf(noise(8, 8, 8, 3)).inLayer(kItemLayer));
  select(document.write());
  for (const uint32_t layer : {0, 1, 2}) ASSERT_EQ(reader->DecodeLayerItem(layer, 0), kOk);

  EXPECT_EQ(reader.render().result, kInternalError);  // The further item is not decoded.
  // The failed start must not keep hold of the layers it had already taken; the mask alone still
  // renders, and the full render then fails just as before.
  EXPECT_EQ(reader.render({.format = kFormatBitonal, .flags = 0}).picture, page.mask);
  EXPECT_EQ(reader.render().result, kInternalError);
  // A layer can be decoded anew after the failures. The flags below leave the further item out, so
  // that it no longer stops the start.
  ASSERT_EQ(reader->DecodeLayerItem(kLayerBackground, 0), kOk);
  EXPECT_EQ(reader.render({.flags = kRenderBackground | kRenderForeground}).picture,
            page.composed());
}

TEST_F(CallOrderTest, AClipMayOvershootByOneAndARefusedOneChangesNothing) {
  loadPage();
  using Clip = std::array<uint32_t, 4>;
  // The output has the page's own size, height before width, so nothing is scaled. A clip is x, y,
  // width, height.
  const auto set = [&](Clip clip) { return reader->SetOutputSize(90, 45, 0, 0, clip.data()); };
  // A width of 0 is accepted at x 5, whereas the same width at x 0 is refused below.
  EXPECT_EQ(set({5, 0, 0, 90}), kOk);  // Stands for the whole page.
  ASSERT_EQ(reader->StartRender(kStride), kOk);
  ASSERT_EQ(reader->RenderNext(rows.data(), 0, 90), kOk);
  EXPECT_EQ(delivered({45, 90}), page.composed());
  // Row 90 plus 1 is 91, one past the page's 90 rows and so accepted, but cutting it to the page
  // leaves no rows, and only StartRender says so.
  EXPECT_EQ(set({0, 90, 45, 1}), kOk);
  EXPECT_EQ(reader->StartRender(kStride), kInternalError);  // Nothing is left of it.

  // Both sides overshoot by one: 5 + 41 is 46 of 45 columns and 80 + 11 is 91 of 90 rows. Cut to
  // the page, 40 by 10 pixels remain.
  EXPECT_EQ(set({5, 80, 41, 11}), kOk);
  // The first two overshoot by two. In the last two the sum wraps in 32 bits, 0xFFFFFFFF + 3
  // giving 2, so a check of the plain sum would let them pass.
  for (const Clip& clip : {Clip{0, 0, 47, 90}, Clip{0, 0, 45, 92}, Clip{0, 0, 0, 90},
                           Clip{0xFFFFFFFF, 0, 3, 90}, Clip{0, 3, 45, 0xFFFFFFFF}}) {
    EXPECT_EQ(set(clip), kBadParam);
  }
  // The clip accepted before the refused ones is still in force: 40 pixels of 3 bytes make the
  // stride of 120.
  ASSERT_EQ(reader->StartRender(120), kOk);
  ASSERT_EQ(reader->RenderNext(rows.data(), 0, 90), kOk);
  EXPECT_EQ(delivered({40, 10}), page.composed().cropped(5, 80, 40, 10));
}

TEST_F(CallOrderTest, RowsLieAtAnyStrideAndAlignment) {
  loadPage();
  const Picture expected = page.composed();
  // Covers rows without padding, with spare bytes, cut to 10 pixels by a stride of 30, and stored
  // from the bottom up where the stride is negative.
  for (const int stride : {135, 137, 200, 30, -135, -136}) {
    SCOPED_TRACE(stride);
    const int pitch = std::abs(stride);
    // The extra byte in front puts the rows at an odd address. The filler 0xA5 shows any byte that
    // is written but should not be.
    ByteString buffer(1 + pitch * 90, 0xA5);
    ByteString wanted = buffer;
    // With a negative stride the pointer given is that of the top row, which lies last in memory,
    // 89 pitches in.
    const int first = 1 + (stride < 0 ? 89 * pitch : 0);
    for (int y = 0; y < 90; ++y) {
      // A row is 135 bytes of pixels and one zero byte of padding, cut where the pitch is shorter;
      // from byte 136 on the filler must survive. Bytes run blue, green, red, so byte 3 is channel
      // 2 of pixel 1.
      for (int i = 0; i < std::min<int>(pitch, kStride); ++i) {
        wanted[first + y * stride + i] = i < 135 ? expected.at(i / 3, y, 2 - i % 3) : 0;
      }
    }
    ASSERT_EQ(reader->StartRender(stride), kOk);
    ASSERT_EQ(reader->RenderNext(buffer.data() + first, 0, 90), kOk);
    EXPECT_EQ(buffer, wanted);
  }
}

TEST_F(CallOrderTest, TheModeRecordIsCheckedAfterTheFlagsAreTaken) {
  ASSERT_EQ(reader.load(page.document().write()), kOk);
  // A wrong size or a reserved field that is not zero is refused, yet the flags of the same call
  // count: the test sets none in another way before it renders the composed page.
  for (const RenderFlagsEx& bad :
       {RenderFlagsEx{.size = 20}, {.reserved = {1, 0}}, {.reserved = {0, 1}}}) {
    EXPECT_EQ(reader->SetRenderFlagsEx(kRenderAll, &bad, 0), kBadParam);
  }
  ASSERT_EQ(reader->StartRender(kStride), kOk);
  ASSERT_EQ(reader->RenderNext(rows.data(), 0, 90), kOk);
  EXPECT_EQ(delivered(), page.composed());

  // The smooth modes cannot resample, which shows whether a mode is in force.
  ASSERT_EQ(reader.load(fileOf({imageOf(page.background)})), kOk);
  const Size larger = {60, 100};
  EXPECT_EQ(reader.render({.size = larger, .mode = 7}).result, kOk);
  EXPECT_EQ(reader.render({.size = larger, .mode = kModeSmoothAll}).result, kInternalError);
  // The plain call has no mode record, and it must put the smooth mode out of force, or rendering
  // would fail again as it just did.
  ASSERT_EQ(reader->SetRenderFlags(0), kOk);
  ASSERT_EQ(reader->StartRender(kStride), kOk);
  EXPECT_EQ(reader->RenderNext(rows.data(), 0, 1), kOk);
}

TEST_F(CallOrderTest, OnlyTheEightBitPaletteFormatHasAPalette) {
  loadPage();
  ByteString palette(kPaletteBytes);
  ASSERT_EQ(reader->SetOutputFormat(kFormatPalette4), kOk);
  EXPECT_EQ(reader->GetPalette(palette.data()), kBadImageType);
  ASSERT_EQ(reader->SetOutputFormat(kFormatPalette8), kOk);
  ASSERT_EQ(reader->GetPalette(palette.data()), kOk);
  // The palette is a cube of six levels a channel, in steps of 51. Levels 1, 2 and 3 give entry 36
  // + 12 + 3 = 51, at byte 153, with the values 51, 102 and 153.
  const int entry = 3 * (36 * 1 + 6 * 2 + 3);
  EXPECT_EQ(ByteString(&palette[entry], &palette[entry + 3]), (ByteString{51, 102, 153}));
  EXPECT_EQ(palette.back(), 255);
}

// Everything that the reader tells of its document and page, short of the pixels.
std::vector<int64_t> answersOf(IMrcReader& reader) {
  std::vector<int64_t> answers;
  // The values come as a span onto v, not as copies, because they are read only after the reader's
  // call has filled v, whichever argument is evaluated first.
  const auto add = [&](QK_RESULT result, std::span<const uint32_t> values) {
    answers.push_back(static_cast<int32_t>(result));
    answers.insert(answers.end(), values.begin(), values.end());
  };
  std::array<uint32_t, 7> v = {};
  add(reader.GetDocumentType(&v[0]), std::span(v).first(1));
  add(reader.GetPageGeometry(&v[0], &v[1], &v[2], &v[3]), std::span(v).first(4));
  add(reader.GetPageProperty(&v[0]), std::span(v).first(1));
  for (const uint32_t index : {0, 1}) {
    // Values are recorded even when the call fails, so what the index before left in v must not
    // pass for an answer.
    v = {};
    add(reader.GetAnnotationInfo(index, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), v);
  }
  for (uint32_t layer = 0; layer <= kLayerFurtherItems; ++layer) {
    answers.push_back(reader.GetLayerItemCount(layer));
  }
  for (const uint32_t format : {kFormatBitonal, kFormatGray4, kFormatGray8, kFormatBgr24}) {
    answers.push_back(reader.HasImageType(format));
  }
  // Only the codes are kept. They tell whether decoded layers are there to render, so answers
  // compare only between readers that have decoded alike; any render under way is lost.
  add(reader.StartRender(kStride), {});
  add(reader.FinishRender(), {});
  return answers;
}

// Page 0 has annotations and leaves out a background of 16 bits; page 1 cannot be read.
ByteString pagesThatFailApart() {
  // Tag 258 is BitsPerSample. It claims 16 while the samples have 8, which spoils this layer but
  // not the selection of its page.
  const Tag sixteenBits = {258, Tag::kShort, {16}};
  const Image gray = imageOf(noise(45, 90, 8)).inLayer(kBackground).withTag(sixteenBits);
  Document document = {.pages = {{{imageOf(noise(45, 90, 1)), gray}}, {{imageOf(noise(6, 5, 2))}}}};
  document.pages[0].annotations = {{1, {2, 3}, {9}}, {4, {5}, {8, 7}}};
  return document.write();
}

TEST_F(CallOrderTest, NothingOfAPageOutlastsAFailedSelectionOrItsDocument) {
  const ByteString failing = pagesThatFailApart();
  const ByteString other = page.document().write();
  const struct {
    const char* name;
    std::function<void(Reader&)> calls;
    const ByteString& opened;  // What a fresh reader opens, and selects nothing of.
  } cases[] = {
      {"a selection that fails",
       [&](Reader& used) {
         ASSERT_EQ(used.open(failing), kOk);
         ASSERT_EQ(used->SelectPage(0), kOk);
         // The failure must also drop page 0, selected just before, or its annotations and
         // geometry would still be answered.
         ASSERT_EQ(used->SelectPage(1), kInternalError);
       },
       failing},
      {"another document",
       [&](Reader& used) {
         ASSERT_EQ(used.open(failing), kOk);
         ASSERT_EQ(used->SelectPage(0), kOk);
         ASSERT_EQ(used.open(other), kOk);
       },
       other},
      {"closing and opening again",
       [&](Reader& used) {
         ASSERT_EQ(used.open(failing), kOk);
         ASSERT_EQ(used->SelectPage(0), kOk);
         used->CloseDocument();
         uint16_t pages = 0;
         ASSERT_EQ(used->Open(&used.stream(), &pages, 0), kOk);
       },
       failing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader used;
    c.calls(used);
    Reader fresh;
    ASSERT_EQ(fresh.open(c.opened), kOk);
    EXPECT_EQ(answersOf(*used), answersOf(*fresh));
  }
}

TEST_F(CallOrderTest, ASelectionThatTheStreamFailsLeavesNoPageSelected) {
  Document document = page.document();
  document.pages[0].annotations = {{1, {2, 3}, {9}}, {4, {5}, {8, 7}}};
  for (const Container container : kLayeredContainers) {
    SCOPED_TRACE(static_cast<int>(container));
    document.container = container;
    const ByteString file = document.write();
    Reader opened;
    ASSERT_EQ(opened.open(file), kOk);
    const std::vector<int64_t> unselected = answersOf(*opened);
    ASSERT_EQ(opened->SelectPage(0), kOk);
    const std::vector<int64_t> selected = answersOf(*opened);

    // Lets the stream fail one call later each round, until a selection gets through without
    // meeting the failure. The document is opened anew each time, so that no page is selected
    // beforehand; the limit stops a loop that would never end.
    for (int successes = 0;; ++successes) {
      ASSERT_LT(successes, 1000);
      ASSERT_EQ(reader.open(file), kOk);
      reader.stream().failAfter(successes);
      const QK_RESULT result = reader->SelectPage(0);
      if (reader.stream().cancelFailure()) break;
      // A selection may survive a failed stream call, but then it must be complete. There is
      // nothing between the answers of a selected page and those of none.
      EXPECT_EQ(answersOf(*reader), result == kOk ? selected : unselected) << successes;
    }
  }
}

// Once at each call of Open, and then twice at each pair of its calls: a failure that is taken
// for the file's end must not be contradicted by what the stream gives after it.
TEST_F(CallOrderTest, AnOpenThatTheStreamFailsFailsOrReadsAsAFreshOne) {
  // TIFF-FX gray of 4 bits is stored the other way up, so a page read as of another type shows;
  // a bitonal QDCF page also reads as TIFF-FX.
  const struct {
    Container container;
    Picture picture;
    uint32_t format;
  } cases[] = {
      {Container::kTiffFx, noise(45, 90, 4), kFormatGray4},
      {Container::kQdcf3, noise(45, 90, 4), kFormatGray4},
      {Container::kQdcf3, blots(45, 90), kFormatBitonal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    const ByteString file = fileOf({imageOf(c.picture)}, c.container);
    Reader fresh;
    ASSERT_EQ(fresh.load(file), kOk);
    const std::vector<int64_t> answers = answersOf(*fresh);
    ASSERT_EQ(fresh.render({.format = c.format}).picture, c.picture);

    // Gives whether the failures came during Open.
    const auto openFailing = [&](int successes, int againAfter) {
      SCOPED_TRACE(::testing::Message() << successes << " then " << againAfter);
      const FailingOpen open(*reader, file, successes, againAfter);
      if (open.result == kOk) {
        EXPECT_EQ(reader->SelectPage(0), kOk);
        // Decoding comes before the comparison because answersOf includes StartRender's code, and
        // the fresh reader had its layers decoded too.
        EXPECT_EQ(reader.decodeAll(), kOk);
        EXPECT_EQ(answersOf(*reader), answers);
        EXPECT_EQ(reader.render({.format = c.format}).picture, c.picture);
      } else {
        // A single failure is the only excuse for Open to fail. With a second one set up, Open may
        // give up at the first and never meet the other, so failed need not be true.
        EXPECT_TRUE(open.failed || againAfter >= 0);
        EXPECT_EQ(open.result, kInternalError);
      }
      reader->CloseDocument();
      return open.failed;
    };
    int calls = 0;
    while (openFailing(calls, -1)) ASSERT_LT(++calls, 1000);
    // The single failures have counted the stream calls of Open. The second failing call is first
    // + 1 + gap, so 3 calls give the pairs 0 and 1, 0 and 2, 1 and 2.
    for (int first = 0; first < calls; ++first) {
      for (int gap = 0; first + 1 + gap < calls; ++gap) openFailing(first, gap);
    }
  }
}

}  // namespace
}  // namespace mrc::test
