// The calls that a host's codec receives, and what the reader makes of its answers.
#include <algorithm>
#include <sstream>
#include <string>

#include "tests/Mrc/reader/fixture.h"

namespace mrc::test {
namespace {

using Calls = std::vector<std::string>;

// Handed out by FindCodec. The reader has to pass it back to both CreateCodec and CodecInit.
constexpr uint32_t kCodecId = 77;
// Expected back from decodeAll unaltered, not turned into one of the reader's own codes.
constexpr auto kHostError = QK_RESULT{-3004};

// Its strips hold packed rows as they are. Records every call, and fails the one it is told to.
class FakeCodec final : public ICodecFactory, ICodecObject {
 public:
  // The id is written even when the call is told to fail, so the reader must go by the result. An
  // id of 0 with a good result means that the host has no such codec.
  QK_RESULT FindCodec(uint32_t type, uint32_t compression, uint32_t* id) override {
    *id = codecId;
    return note("FindCodec", type, compression);
  }

  // The factory is its own codec object, so Release has nothing to free and is merely recorded.
  // The test owns the object throughout.
  QK_RESULT CreateCodec(uint32_t id, uint32_t one, ICodecObject** codec) override {
    *codec = this;
    return note("CreateCodec", id, one);
  }

  Calls calls;
  // The bare name of the call to fail, without its arguments. note compares it with each name that
  // it is given.
  std::string failing;
  uint32_t codecId = kCodecId;
  // Added to the row count that DecodeRows reports; the rows written stay the same. The sum is
  // unsigned, so -1 wraps round and 32 rows are reported as 31.
  int surplusRows = 0;

 private:
  // An object apart from the codec, because both have a Release and the record must tell the two
  // apart.
  struct Decoder final : IStripDecoder {
    explicit Decoder(FakeCodec& owner) : codec(owner) {}

    void Release() override { codec.calls.emplace_back("decoder Release"); }

    QK_RESULT DecodeRows(void* rows, uint32_t zero, uint32_t count, uint32_t* done,
                         const uint8_t* data, uint32_t length, uint32_t last) override {
      // Bytes of one stored row. Three-channel rows of 5 pixels take 15 bytes, so a strip of 32
      // rows has 480, while the rows to fill are 16 bytes apart.
      const uint32_t packed = length / count;
      for (uint32_t y = 0; y < count; ++y) {
        uint8_t* row = static_cast<uint8_t*>(rows) + y * codec.rowBytes_;
        // Sets the padding to ones before the copy, so that a reader which took padding for
        // pixels, or counted on zeros there, would show it.
        std::fill_n(row, codec.rowBytes_, 0xFF);
        std::copy_n(data + y * packed, packed, row);
      }
      *done = count + codec.surplusRows;
      return codec.note("DecodeRows", zero, count, length, last);
    }

    FakeCodec& codec;
  };

  QK_RESULT QueryInterface(uint32_t id, IStripDecoder** decoder) override {
    *decoder = &decoder_;
    return note("QueryInterface", id);
  }

  QK_RESULT CodecInit(uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t id,
                      CodecInitParams* p, uint32_t two) override {
    // Kept for DecodeRows, which is told no row size and needs this to step from row to row.
    // CodecInit therefore has to come first.
    rowBytes_ = rowBytes;
    return note("CodecInit", width, height, rowBytes, id, p->size, p->values[0], p->values[1],
                p->values[2], two);
  }

  void CodecEnd() override { calls.emplace_back("CodecEnd"); }
  void Release() override { calls.emplace_back("Release"); }

  // Writes the name and arguments separated by spaces, and does so before it decides on failure,
  // so a failing call is on record too. Success is a negative number, which catches a reader that
  // tests for zero.
  QK_RESULT note(const std::string& name, auto... arguments) {
    std::ostringstream call;
    call << name;
    ((call << ' ' << arguments), ...);
    calls.push_back(call.str());
    return name == failing ? kHostError : QK_RESULT{-666};  // The first value that is no error.
  }

  Decoder decoder_{*this};
  uint32_t rowBytes_ = 0;
};

Image foreign(const Picture& picture, int rowsPerStrip = 32) {
  constexpr uint16_t kCompressionTag = 259;
  // Changes the compression tag and leaves the bytes raw. The reader then turns to the host, and
  // FakeCodec can copy the rows as they are.
  return imageOf(picture, Coding::kRaw, rowsPerStrip).withTag({kCompressionTag, Tag::kShort, {5}});
}

class HostCodecTest : public ReaderTest {
 protected:
  HostCodecTest() { EXPECT_EQ(reader->SetCodecFactory(&codec), kOk); }

  FakeCodec codec;
};

TEST_F(HostCodecTest, ReceivesEachStripInOrder) {
  // A null factory is refused and the one set by the fixture stays in place, since the load that
  // follows still reaches it.
  EXPECT_EQ(reader->SetCodecFactory(nullptr), kBadParam);
  EXPECT_EQ(reader.load(fileOf({foreign(noise(5, 100, 8, 3))})), kOk);
  // A hundred rows in strips of 32 make three strips of 480 bytes and one of 4 rows and 60 bytes,
  // the only one flagged as last. Rows of 15 bytes are padded to 16.
  EXPECT_EQ(codec.calls, (Calls{"FindCodec 60 5", "CreateCodec 77 1", "QueryInterface 19",
                                "CodecInit 5 100 16 77 16 0 1 0 2", "DecodeRows 0 32 480 0",
                                "DecodeRows 0 32 480 0", "DecodeRows 0 32 480 0",
                                "DecodeRows 0 4 60 1", "CodecEnd", "Release", "decoder Release"}));
}

TEST_F(HostCodecTest, RowsOfEveryDepthArrive) {
  const struct {
    Picture picture;
    uint32_t format;
  } cases[] = {{noise(37, 70, 1), kFormatBitonal},
               {noise(37, 70, 4), kFormatGray4},
               {noise(37, 70, 8), kFormatGray8},
               {noise(37, 70, 8, 3), kFormatBgr24}};
  // A width of 37 leaves a part-filled last byte at 1 and 4 bits, and 70 rows end in a strip of 6.
  // Of these formats, 8-bit gray alone is expected inverted.
  for (const auto& [picture, format] : cases) {
    ASSERT_EQ(reader.load(fileOf({foreign(picture)})), kOk);
    EXPECT_EQ(reader.render({format}).picture,
              format == kFormatGray8 ? picture.inverted() : picture);
  }
}

TEST_F(HostCodecTest, DecodesAnOverhangingLayerAtItsStoredWidth) {
  const Picture wide = noise(60, 90, 8, 3);
  // The blank mask sets a page width of 45 and lets the background through everywhere. The codec
  // copies 180 bytes a row for 60 pixels, so rows sized for the page would be too short. The crop
  // comes after decoding.
  ASSERT_EQ(reader.load(fileOf({imageOf(Picture(45, 90, 1)), foreign(wide).inLayer(kBackground)})),
            kOk);
  EXPECT_EQ(reader.render().picture, wide.cropped(0, 0, 45, 90));
}

TEST_F(HostCodecTest, ItsErrorsComeBackAndWhatWasStartedIsEnded) {
  const Calls ended = {"CodecEnd", "Release", "decoder Release"};
  // What has to follow each failure. A failed QueryInterface releases the codec but no decoder,
  // although the pointer was written. A failed CodecInit is still matched by CodecEnd.
  const std::pair<std::string, Calls> cases[] = {{"FindCodec", {}},
                                                 {"CreateCodec", {}},
                                                 {"QueryInterface", {"Release"}},
                                                 {"CodecInit", ended},
                                                 {"DecodeRows", ended}};
  select(fileOf({foreign(page.mask)}));
  for (const auto& [failing, afterwards] : cases) {
    codec.calls.clear();
    codec.failing = failing;
    EXPECT_EQ(reader.decodeAll(), kHostError) << failing;
    // The loop steps past the first call that has the failing name, which leaves the calls made
    // after it.
    auto call = codec.calls.begin();
    while (call != codec.calls.end() && !call++->starts_with(failing)) continue;
    EXPECT_EQ(Calls(call, codec.calls.end()), afterwards) << failing;
  }
  codec.failing.clear();
  EXPECT_EQ(reader.decodeAll(), kOk);
}

TEST_F(HostCodecTest, SurplusRowsAreIgnoredAndMissingOnesAreAnError) {
  codec.surplusRows = 1000;
  ASSERT_EQ(reader.load(fileOf({foreign(page.mask)})), kOk);
  EXPECT_EQ(reader.render({kFormatBitonal}).picture, page.mask);
  // One row short in a strip is enough to reject the image, whereas the thousand extra rows above
  // changed nothing.
  codec.surplusRows = -1;
  EXPECT_EQ(reader.decodeAll(), kBadFileFormat);
  codec.surplusRows = 0;
  // The codec reports the right number of rows here. The fault is in tag 279, the strip's byte
  // count: 60,000 is far more than the file holds.
  const Image pastTheEnd = foreign(page.mask, 0).withTag({279, Tag::kLong, {60'000}});
  EXPECT_EQ(reader.load(fileOf({pastTheEnd})), kBadFileFormat);
}

TEST_F(HostCodecTest, IsNotAskedForWhatItCannotDecode) {
  // Tag 559 gives the rows of each strip in place of the single figure in tag 278.
  const Image uneven = foreign(page.mask, 45).withoutTag(278).withTag({559, Tag::kLong, {45, 45}});
  EXPECT_EQ(reader.load(fileOf({uneven})), kNoSupport);
  EXPECT_EQ(reader.load(fileOf({imageOf(page.mask), foreign(page.mask)})), kNoSupport);
  EXPECT_EQ(reader.load(fileOf({foreign(noise(8, 8, 8, 4))})), kNoSupport);
  constexpr uint16_t kPlanarConfiguration = 284;
  const Image planes = foreign(noise(8, 8, 8, 3)).withTag({kPlanarConfiguration, Tag::kShort, {2}});
  EXPECT_EQ(reader.load(fileOf({planes})), kNoSupport);
  EXPECT_EQ(reader.load(fileOf({foreign(page.mask)}, Container::kQdcf3)), kInternalError);
  // Covers the five loads above: each was turned down before the host was asked at all.
  EXPECT_EQ(codec.calls, Calls{});

  codec.codecId = 0;
  EXPECT_EQ(reader.load(fileOf({foreign(page.mask)})), kNoSupport);
  EXPECT_EQ(codec.calls, Calls{"FindCodec 60 5"});
}

}  // namespace
}  // namespace mrc::test
