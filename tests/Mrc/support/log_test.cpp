// The log's INI settings, and what trace scopes write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Mrc/src/support/api_log.h"
#include "Mrc/src/support/trace.h"

namespace mrc::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a new temporary directory for the library, with the system directory inside it,
// so that removing the one clears both.
class LogSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's in the string itself, so `system` can be put
    // together only afterwards.
    ASSERT_TRUE(mkdtemp(library.data()));
    system = library + "/system";
    fs::create_directory(system);
  }
  void TearDown() override { fs::remove_all(library); }

  // Rewrites both files on each call. The streams are temporaries, closed at the end of their
  // statements, so the text is on disk before it is read. The library's directory is passed first
  // and so is asked first.
  LogSettings settingsOf(const std::string& besideLibrary, const std::string& ofSystem = "") {
    std::ofstream(library + "/VOZUZARI.INI") << besideLibrary;
    std::ofstream(system + "/VOZUZARI.INI") << ofSystem;
    return readLogSettings("mrcDecoder", {library.c_str(), system.c_str()});
  }

  std::string library = fs::temp_directory_path() / "mrcreader-XXXXXX";
  std::string system;
};

TEST_F(LogSettingsTest, TheSyntaxIsForgiving) {
  // Section and key names ignore case, a leading byte order mark is skipped, and of two LOG lines
  // the first counts. Numbers follow C: 0x10 is 16, 010 is 8, and "+2 days" stops at 2. APPEND is
  // in another section and has no effect.
  const LogSettings settings = settingsOf(
      "\xEF\xBB\xBF[other]\r\nLOG=9\r\n [ MRCdecoder ] \r\n;LOG=8\r\n log = +2 days\r\nLOG=7\r\n"
      "Flags1=0x10\nFLAGS2=010\nLOGFILE=\"/a b/x.log\"\n[more]\nAPPEND=1");
  EXPECT_EQ(settings.level, 2);
  EXPECT_EQ(settings.flags1, 16u);
  EXPECT_EQ(settings.flags2, 8u);
  EXPECT_FALSE(settings.append);
  EXPECT_STREQ(settings.file.data(), "/a b/x.log");
}

TEST_F(LogSettingsTest, TheFirstFileThatGivesALevelDecidesEverything) {
  const std::string ofSystem = "[mrcDecoder]\nLOG=3\n";
  // LOG without a value gives no level, so this file is passed over together with its LOGFILE, and
  // the name falls back to a default in the system directory.
  const LogSettings fallback = settingsOf("[mrcDecoder]\nLOG=\nLOGFILE=x.log\n", ofSystem);
  EXPECT_EQ(fallback.level, 3);
  EXPECT_EQ(fallback.file.data(), system + "/ZeVir.log");

  // 0 is a level too: it settles the matter, and the system's 3 is not used.
  const LogSettings off = settingsOf("[mrcDecoder]\nLOG=0\n", ofSystem);
  EXPECT_EQ(off.level, 0);
  EXPECT_STREQ(off.file.data(), "");
}

TEST_F(LogSettingsTest, LongValuesAreCut) {
  const LogSettings settings = settingsOf("[mrcDecoder]\nLOG=1\nLOGFILE=" + std::string(9000, 'x'));
  // 519 characters of the value are kept, and a relative name is put behind the directory of its
  // INI file.
  EXPECT_EQ(settings.file.data(), library + "/" + std::string(519, 'x'));
}

// Shows indentation as angle brackets, if it offers any.
struct TextSink final : TraceSink {
  QK_RESULT QueryInterface(SinkInterface id, TraceSink** sink) override {
    if (id == SinkInterface::kIndent && !indents) return QK_RESULT::kNotImplemented;
    *sink = this;
    AddRef();
    return QK_RESULT::kOk;
  }
  void AddRef() override { ++references; }
  // Just counts, since the sinks live on the stack.
  void Release() override { --references; }
  void Write(const char* more, int32_t) override { text += more; }
  int32_t GetLevel() const override { return 2; }
  void Indent(int32_t) override { text += '>'; }
  void Unindent(int32_t) override { text += '<'; }
  void NewLine(int32_t) override { text += '|'; }

  bool indents = true;
  int references = 0;
  std::string text;
};

TEST(TraceScopes, NameTheFunctionAndAnyResultButAPlainSuccess) {
  TextSink sink;
  scopeChannel().connect(&sink);
  // 2 adds no text after the scope. -1000000 has no name and appears as an unsigned 32-bit number:
  // 4294967296 - 1000000 = 4293967296.
  for (const int result : {2, 500, -2000, -1000000}) {
    EXPECT_EQ(TraceScope("f", 2).Return(QK_RESULT{result}), QK_RESULT{result});
  }
  { const TraceScope tooDetailed("g", 3); }
  { const TraceScope left("h", 1); }
  // The channel outlives this test, and `sink` does not.
  scopeChannel().connect(nullptr);
  EXPECT_EQ(sink.text,
            "f|><"
            "f|><f returns QK_RESULT_WARNING|"
            "f|><f returns QK_RESULT_BADFILEFORMAT |"
            "f|><f returns 4293967296|"
            "h|><h returns  unsuccessfully|");
}

TEST(TraceChannels, GiveEachSinkOfTheirHostWhatItOffers) {
  TextSink indenting;
  TextSink plain;
  plain.indents = false;
  TraceSink* const host[] = {&indenting, &plain};
  TraceChannel channel;
  channel.connect(nullptr, host);

  EXPECT_EQ(channel.GetMaxLevel(), 2);
  channel.Indent(1);
  // Pads 42 on the left to four characters. A sink without indentation gets the line end as text
  // instead of a NewLine call.
  channel.WriteLine(FormatUnsignedWidth(42, 4).data(), 1);
  EXPECT_EQ(indenting.text, ">  42|");
  EXPECT_EQ(plain.text, "  42\r\n");
  // The references handed out by QueryInterface have been given back while the channel still
  // exists.
  EXPECT_EQ(indenting.references + plain.references, 0);
}

}  // namespace
}  // namespace mrc::test
