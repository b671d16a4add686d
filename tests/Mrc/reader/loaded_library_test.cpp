// A host that has no header: it loads a copy of the library and calls operations by slot number.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/document.h"
#include "tests/support/jbig2_encoder.h"

namespace mrc::test {
namespace {

namespace fs = std::filesystem;

// An object as C sees it: a pointer to its table of operations, then its data.
struct Object {
  // Comes first because the library finds an object's operations through the pointer at its start.
  void* const* table;
};

// Casts the slot to a function of exactly the argument types passed, so nothing checks them
// against the library. Callers must give the right types, and name `void` where there is no
// result.
template <typename Result = int32_t, typename... Args>
Result call(Object* object, int slot, Args... args) {
  return reinterpret_cast<Result (*)(Object*, Args...)>(object->table[slot])(object, args...);
}

template <typename Function>
void* entry(Function* function) {
  return reinterpret_cast<void*>(function);
}

// The slots that must never be called are null.
struct Stream : Object {
  explicit Stream(const Document& document) : Object{kTable}, bytes(document.write()) {}

  // All or nothing: a read that would pass the end returns 0 and leaves the position alone. The
  // sum is made in size_t, so a large count cannot wrap round.
  static uint32_t read(Stream* self, uint8_t* buffer, uint32_t count) {
    if (self->position + count > self->bytes.size()) return 0;
    std::copy_n(self->bytes.data() + self->position, count, buffer);
    self->position += count;
    return count;
  }
  // Accepts a position beyond the end; the next read of any bytes there then returns 0.
  static uint32_t seek(Stream* self, uint32_t position) { return self->position = position; }

  static inline void* const kTable[5] = {entry(read), nullptr, entry(seek)};
  ByteString bytes;
  size_t position = 0;
};

// A factory, its codec and that one's decoder, which makes every row begin with 0x0F.
namespace codec {

int endings = 0;

// Serves three slots, two of the codec and one of the decoder, so a complete shutdown adds 3 to
// the count.
void end(Object*) { ++endings; }
int32_t init(Object*) { return 0; }
int32_t decode(Object*, uint8_t* rows, uint32_t, uint32_t count, uint32_t* done) {
  // Rows are four bytes apart, since eight bitonal pixels take one byte padded to four. The
  // counter is the caller's own `done`, which ends equal to `count`.
  for (*done = 0; *done < count; ++*done) rows[4 * *done] = 0x0F;
  return 0;
}
void* const kDecoderTable[7] = {nullptr, nullptr, entry(end),   nullptr,
                                nullptr, nullptr, entry(decode)};
Object decoder = {kDecoderTable};

int32_t query(Object*, uint32_t, Object** out) { return *out = &decoder, 0; }
void* const kCodecTable[6] = {entry(query), nullptr, entry(end), entry(init), nullptr, entry(end)};
Object object = {kCodecTable};

// The id must not be 0, which would mean that there is no codec.
int32_t find(Object*, uint32_t, uint32_t, uint32_t* id) { return *id = 1, 0; }
int32_t create(Object*, uint32_t, uint32_t, Object** out) { return *out = &object, 0; }
void* const kFactoryTable[7] = {nullptr, nullptr, nullptr,      entry(find),
                                nullptr, nullptr, entry(create)};
Object factory = {kFactoryTable};

}  // namespace codec

// Each copy of the library has process-wide state of its own, and a folder for its INI file.
class LoadedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = fs::temp_directory_path() / "mrcreader-XXXXXX";
    ASSERT_TRUE(mkdtemp(name.data()));
    folder = name;
    // A copy under a path of its own is loaded as a separate library, so log settings from one
    // test cannot reach the next.
    fs::copy_file(MRC_LIBRARY_FILE, folder / "copy.so");

    // By a relative name, whose meaning then changes.
    const fs::path working = fs::current_path();
    fs::current_path(folder);
    library_ = dlopen("./copy.so", RTLD_NOW | RTLD_LOCAL);
    // Put back before the assertion, so that a failed load does not leave the process in a folder
    // about to be removed.
    fs::current_path(working);
    ASSERT_TRUE(library_) << dlerror();
  }

  void TearDown() override {
    // Readers go before the library is unloaded, because slot 19 runs code inside it.
    for (Object* reader : readers_) call<void>(reader, 19);
    if (library_) dlclose(library_);
    fs::remove_all(folder);
  }

  Object* startReader(const char* factory = "CreateMrcReader") {
    Object* reader = nullptr;
    // Both the factory and slot 0 report success as 1, unlike the other operations, where it is 0.
    EXPECT_EQ(reinterpret_cast<int32_t (*)(Object**)>(dlsym(library_, factory))(&reader), 1);
    EXPECT_EQ(call(reader, 0), 1);
    return readers_.emplace_back(reader);
  }

  static void select(Object* reader, Stream& stream) {
    // The second element guards the first: the page count has 16 bits, and a wider write would
    // change the 9 that follows it.
    std::array<uint16_t, 2> pages = {9, 9};
    ASSERT_EQ(call(reader, 1, &stream, pages.data(), 0), 0);
    EXPECT_EQ(pages, (std::array<uint16_t, 2>{1, 9}));
    ASSERT_EQ(call(reader, 2, 0), 0);
  }

  // Makes the image library report that it cannot hold a raster.
  static void provokeReport(Object* reader) {
    Image huge = imageOf(Picture(8, 8, 8));
    // Claims a million pixels each way for 8 by 8 pixels of data, which makes 10^12 pixels to
    // hold.
    huge.width = huge.height = 1'000'000;
    Stream stream(documentOf({huge}));
    select(reader, stream);
    EXPECT_EQ(call(reader, 10, 0, 0), -1000);
    // Closes the document while the local stream still exists.
    call<void>(reader, 18);
  }

  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // library looks for it.
  void write(const char* name, const char* text) const { std::ofstream(folder / name) << text; }
  std::string read(const char* name) const {
    std::ifstream file(folder / name);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  fs::path folder;

 private:
  void* library_ = nullptr;
  std::vector<Object*> readers_;
};

TEST_F(LoadedLibraryTest, TheQueriesAreInTheirSlots) {
  Object* reader = startReader();
  Document document = documentOf({imageOf(noise(8, 3, 1)).inLayer(0, 200)});
  document.pages[0].images[0].yDpi = 100;
  document.pages[0].annotations = {{4, {5, 6, 7, 8, 9}, {42}}};
  Stream stream(document);
  select(reader, stream);

  std::array<uint32_t, 13> v = {};
  EXPECT_EQ(call(reader, 3, &v[0]), 0);
  EXPECT_EQ(call(reader, 4, &v[1], &v[2], &v[3], &v[4]), 0);
  EXPECT_EQ(call(reader, 7, &v[5]), 0);
  EXPECT_EQ(call(reader, 8, 0, &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12]), 0);
  // In order: the type, the height, width and two resolutions, the number of annotations, then the
  // annotation's type, its five numbers and its data size. Nearly all differ, so a swapped slot or
  // argument shows.
  EXPECT_EQ(v, (std::array<uint32_t, 13>{60, 3, 8, 200, 100, 1, 4, 5, 6, 7, 8, 9, 1}));
  EXPECT_EQ(call(reader, 5, 1), 1);
  EXPECT_EQ(call(reader, 6, 1), 1);

  uint8_t data = 0;
  EXPECT_EQ(call(reader, 9, 0, 1, &data), 0);
  EXPECT_EQ(data, 42);
  call<void>(reader, 18);
  EXPECT_EQ(call(reader, 2, 0), -1007);
  // Slot 19 accepts a null object. `call` cannot be used for this, as it would look for the table
  // in that object.
  reinterpret_cast<void (*)(Object*)>(reader->table[19])(nullptr);
}

TEST_F(LoadedLibraryTest, DecodingAndRenderingAreInTheirSlots) {
  Object* reader = startReader("CreateMrcReader2");
  // Compression 5 sends this image to the host's codec, which has to be set before slot 10 decodes
  // it.
  Stream stream(documentOf({imageOf(Picture(8, 3, 1)).withTag({259, Tag::kShort, {5}})}));
  select(reader, stream);
  codec::endings = 0;
  EXPECT_EQ(call(reader, 22, &codec::factory), 0);
  ASSERT_EQ(call(reader, 10, 1, 0), 0);
  EXPECT_EQ(codec::endings, 3);

  // Takes the page's rows 1 and 2, which land in the first two output rows. The third stays 0.
  const uint32_t clip[] = {0, 1, 8, 2};
  const uint32_t ex[] = {16, 0, 0, 0};
  EXPECT_EQ(call(reader, 11, 1), 0);
  EXPECT_EQ(call(reader, 12, 3, 8, 99, 99, clip), 0);
  EXPECT_EQ(call(reader, 13, 7), 0);
  EXPECT_EQ(call(reader, 23, 7, ex, 99), 0);
  call<void>(reader, 20);

  // Slots 24 to 27 are slots 14 to 17 with two more arguments.
  for (const int start : {14, 24}) {
    ByteString rows(768);
    ASSERT_EQ(call(reader, start, 1, 99, 99), 0);
    EXPECT_EQ(call(reader, start + 1, rows.data(), 99, 3, 99, 99), 0);
    // One byte for each row of eight pixels. The codec's 0x0F comes out as 0xF0.
    EXPECT_EQ(ByteString(&rows[0], &rows[3]), (ByteString{0xF0, 0xF0, 0}));
    EXPECT_EQ(call(reader, start + 2, 99, 99), 0);
    EXPECT_EQ(call(reader, start + 3, rows.data(), 99, 99), -1004);
  }
  call<void>(reader, 21);
  EXPECT_EQ(call(reader, 14, 1), -1012);
  call<void>(reader, 18);
}

TEST_F(LoadedLibraryTest, TheLogStartsAnewOncePerProcessAndReceivesReports) {
  write("VOZUZARI.INI", "[mrcDecoder]\nLOG=1\n");
  write("ZeVir.log", "old");
  Object* first = startReader();
  EXPECT_EQ(read("ZeVir.log"), "Logger Initialized\r\n");

  provokeReport(first);
  const std::string log = read("ZeVir.log");
  EXPECT_TRUE(log.starts_with("Logger Initialized\r\n--DOVivu Error-- File:")) << log;
  EXPECT_TRUE(log.ends_with(" Error: 1\n")) << log;

  // The new settings come too late: this library copy already read its INI file for the first
  // reader, so the second neither restarts the log nor opens another file.
  write("VOZUZARI.INI", "[mrcDecoder]\nLOG=1\nLOGFILE=other.log\n");
  startReader();
  EXPECT_EQ(read("ZeVir.log"), log);
  EXPECT_FALSE(fs::exists(folder / "other.log"));
}

// Each JBIG2 failure is logged by what it is, on a line of its own. The decoder also reports the
// end of every stream that it reads to the end, by the text of its code for that.
TEST_F(LoadedLibraryTest, TheLogReceivesTheJbig2DecodersMessages) {
  write("VOZUZARI.INI", "[mrcDecoder]\nLOG=1\n");
  Object* reader = startReader();
  const Picture text = noise(8, 3, 1);
  jbig2::Stream generic;
  generic.addPage({8, 3});
  generic.addGeneric(text);
  // A bare segment header of eleven bytes: number 0, type 5, no references, page 1 and a data
  // length of 0.
  const ByteString segmentOfType5 = {0, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0};
  const struct {
    ByteString stream;
    int32_t result;
    std::string logged;
  } cases[] = {
      {jbig2::streamOf(text).write(), 0, "Unexpected NULL pointer\r\n"},
      {segmentOfType5, -1012, "bad segment type\r\n"},
      {generic.write(), -2004, "Unexpected NULL pointer\r\ngeneric regions are not decoded\r\n"},
  };
  // Grows with each case and is compared with the whole file, so a stray or repeated line fails as
  // well as a missing one.
  std::string log = "Logger Initialized\r\n";
  for (const auto& c : cases) {
    Stream stream(documentOf({codedImage(text, Coding::kJbig2, {{c.stream}})}));
    select(reader, stream);
    EXPECT_EQ(call(reader, 10, 1, 0), c.result);
    log += c.logged;
    EXPECT_EQ(read("ZeVir.log"), log);
  }
  call<void>(reader, 18);
}

// A page that goes without layers of its file says which and why, a line for each, when it is
// selected. Rendering answers for the first.
TEST_F(LoadedLibraryTest, TheLogNamesTheSubIfdsThatAPageLeavesOut) {
  write("VOZUZARI.INI", "[mrcDecoder]\nLOG=1\n");
  Object* reader = startReader();
  const Image paper = imageOf(noise(8, 3, 8)).inLayer(kBackground);
  const Image deep = paper.withTag({258, Tag::kShort, {16}});
  const Image cut = paper.withTag({270, Tag::kAscii, {'a', 0}, 1'000'000});
  const std::string notRead =
      ": its image is of a depth, sample layout or coding that is not read (code 6)";
  const std::string pastTheEnd = ": it reaches past the end of the file (code 2000)";
  const struct {
    std::vector<Image> subIfds;
    int32_t result;
    std::vector<std::string> whys;
  } cases[] = {
      {{deep}, -2004, {notRead}},
      {{cut}, -2000, {pastTheEnd}},
      {{cut, paper, deep}, -2000, {pastTheEnd, notRead}},
  };
  // How far the log has been checked. It starts behind the opening line and moves past each line
  // found.
  size_t logged = read("ZeVir.log").size();
  for (const auto& c : cases) {
    std::vector<Image> images = {imageOf(noise(8, 3, 1))};
    images.insert(images.end(), c.subIfds.begin(), c.subIfds.end());
    Stream stream(documentOf(images));
    select(reader, stream);
    EXPECT_EQ(call(reader, 14, 3), c.result);
    const std::string log = read("ZeVir.log");
    for (const std::string& why : c.whys) {
      const size_t end = log.find("\r\n", logged);
      ASSERT_NE(end, std::string::npos) << log.substr(logged);
      const std::string line = log.substr(logged, end - logged);
      logged = end + 2;
      EXPECT_TRUE(line.starts_with("Page 0 leaves out the SubIFD at byte ")) << line;
      EXPECT_TRUE(line.ends_with(why)) << line;
      // The line was cut at a carriage return and line feed, so this looks for a bare line feed
      // within it.
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    // Nothing may follow the expected lines.
    EXPECT_EQ(logged, log.size()) << log.substr(logged);
  }
  call<void>(reader, 18);
}

TEST_F(LoadedLibraryTest, ANegativeLevelAppendsOnlyTheFirstText) {
  // APPEND=0 does not win over the negative level, since the old text is kept. The percent signs
  // in the file name must be taken as they stand, not as a format.
  write("VOZUZARI.INI", "[mrcDecoder]\nLOG=-1\nAPPEND=0\nLOGFILE=%s%n.log\n");
  write("%s%n.log", "old\n");
  provokeReport(startReader());
  EXPECT_EQ(read("%s%n.log"), "old\nLogger Initialized\r\n");
}

TEST_F(LoadedLibraryTest, WithoutAnIniFileNothingIsWritten) {
  provokeReport(startReader());
  // The one entry is the library copy itself, so no log appeared even though a report was
  // provoked.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

}  // namespace
}  // namespace mrc::test
