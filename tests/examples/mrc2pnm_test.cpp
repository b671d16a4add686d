// The example host, run as a user would run it on the committed sample.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/document.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/sample_page.h"

namespace mrc::test {
namespace {

constexpr char kSynopsis[] =
    "usage: mrc2pnm [-p PAGE] [-s WIDTHxHEIGHT] [-f color|gray|bitonal] DOCUMENT [PICTURE]\n";

struct Outcome {
  std::string output;
  int status = -1;
};

// `redirections` choose which of the example's streams reach the pipe.
Outcome execute(const std::string& arguments, const std::string& redirections) {
  const std::string command = "'" MRC_EXAMPLE "' " + arguments + " " + redirections;
  std::FILE* pipe = popen(command.c_str(), "r");
  Outcome outcome;
  char chunk[4096];
  while (const size_t count = std::fread(chunk, 1, sizeof chunk, pipe)) {
    outcome.output.append(chunk, count);
  }
  const int status = pclose(pipe);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

// The picture goes to standard output, or else the complaint does.
std::string run(const std::string& options, const std::string& document = MRC_SAMPLE) {
  return execute(options + " '" + document + "' /dev/fd/3", "3>&1 2>&1 >/dev/null").output;
}

std::string fileWith(const Document& document, const std::string& name) {
  const std::string path = testing::TempDir() + name;
  const ByteString bytes = document.write();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
  return path;
}

TEST(Example, ShowsTheSampleAsItWasPainted) {
  const std::string header = "P6\n2550 3300\n255\n";
  const std::string picture = run("");
  ASSERT_EQ(picture.size(), header.size() + 2550 * 3300 * 3) << picture.substr(0, 200);
  EXPECT_TRUE(picture.starts_with(header));

  const SamplePage page;
  const Picture background = decodeJpeg(encodeJpeg(page.background));
  const Picture foreground = decodeJpeg(encodeJpeg(page.foreground));
  const Picture expected = Picture::of(2550, 3300, 8, 3, [&](int x, int y, int c) {
    return (page.mask.at(x, y) ? foreground : background).at(x / 3, y / 3, c);
  });
  Picture shown = expected;
  shown.samples.assign(picture.begin() + std::ssize(header), picture.end());
  EXPECT_LE(maxDifference(shown, expected), 8);  // The file may stem from another libjpeg.
}

TEST(Example, FollowsItsOptionsAndSaysWhatIsWrong) {
  EXPECT_EQ(run("-f gray -s 85x110").size(), std::string("P5\n85 110\n255\n").size() + 85 * 110);
  EXPECT_EQ(run("-p 2"), "mrc2pnm: there is no page 2\n");
  EXPECT_EQ(run("", "/dev/null"), "mrc2pnm: /dev/null is neither TIFF-FX nor QDCF\n");
  EXPECT_EQ(run("", testing::TempDir()),
            "mrc2pnm: cannot read " + testing::TempDir() + ": Is a directory\n");

  const std::string bigTiff = testing::TempDir() + "big.tif";
  std::ofstream(bigTiff, std::ios::binary)
      << std::string("MM\0\x2B\0\x08\0\0\0\0\0\0\0\0\0\x10", 16);
  EXPECT_EQ(run("", bigTiff),
            "mrc2pnm: " + bigTiff + " is BigTIFF, which mrcreader does not read\n");
}

TEST(Example, NamesTheArgumentThatIsWrongAndShowsTheSynopsis) {
  const struct {
    std::string arguments;
    std::string complaint;
  } cases[] = {
      {"-p 0 " MRC_SAMPLE, "-p 0: a page is a number from 1"},
      {"-p 1st " MRC_SAMPLE, "-p 1st: a page is a number from 1"},
      {"-s 100 " MRC_SAMPLE, "-s 100: a size is WIDTHxHEIGHT, such as 850x1100"},
      {"-f cmyk " MRC_SAMPLE, "-f cmyk: the format is color, gray or bitonal"},
      {"-q " MRC_SAMPLE, "-q is not an option"},
      {"--page 2 " MRC_SAMPLE, "--page is not an option"},
      {MRC_SAMPLE " -p", "-p needs a value"},
      {"", "no DOCUMENT is given"},
      {"first second third", "third is one name too many"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(execute(c.arguments, "2>&1 >/dev/null").output,
              "mrc2pnm: " + c.complaint + "\n" + kSynopsis)
        << c.arguments;
  }
}

TEST(Example, PrintsItsUsageWhenAskedForHelp) {
  for (const char* asking : {"-h", "--help", "-h -p 0 a b c"}) {
    const Outcome help = execute(asking, "2>/dev/null");
    EXPECT_EQ(help.status, 0) << asking;
    EXPECT_TRUE(help.output.starts_with(kSynopsis)) << help.output;
    EXPECT_NE(help.output.find("counted from 1"), std::string::npos) << help.output;
  }
  EXPECT_EQ(execute("-f sepia " MRC_SAMPLE, "2>/dev/null").status, 1);
}

// The one code for damage and for what the library does not read gets words that fit both.
TEST(Example, SaysThatAPageItCannotReadMayBeDamagedOrOfAnotherKind) {
  Document document = documentOf({imageOf(noise(8, 8, 8))});
  document.pages.push_back({{imageOf(noise(8, 8, 8)).withTag({258, Tag::kShort, {16}})}});
  const std::string file = fileWith(document, "deep.tif");
  EXPECT_EQ(run("-p 2", file),
            "mrc2pnm: cannot read page 2: it is damaged, or of a kind that mrcreader does not read "
            "(code -1012)\n");
  EXPECT_EQ(execute("'" + file + "'", "2>&1").output,
            file +
                ": TIFF-FX\npage 1: 8 x 8 pixels at 300 x 300 dpi, background (1)\n"
                "page 2: cannot be read\n");
}

// The page opens with the layers that can be read, but is not shown without the others.
TEST(Example, SaysThatAPageLacksALayer) {
  const Image mask = imageOf(noise(8, 8, 1));
  const Image paper = imageOf(noise(8, 8, 8)).inLayer(kBackground);
  const struct {
    Tag tag;
    std::string reason;
  } cases[] = {
      {{258, Tag::kShort, {16}}, "mrcreader does not read its kind (code -2004)"},
      {{270, Tag::kAscii, {'a', 0}, 1'000'000}, "its data is corrupt (code -2000)"},
  };
  for (const auto& c : cases) {
    const std::string file = fileWith(documentOf({mask, paper.withTag(c.tag)}), "lacking.tif");
    EXPECT_EQ(run("", file),
              "mrc2pnm: cannot show the page without a layer of it: " + c.reason + "\n");
  }
}

// Decoding a page can take long, and the picture's own failure is found before it.
TEST(Example, TriesThePictureBeforeTheDocumentsPixelsAndSaysWhyItFails) {
  const std::string shortStrip =
      fileWith(documentOf({codedImage(noise(8, 8, 8), Coding::kRaw, {{{1, 2, 3}}})}), "short.tif");
  EXPECT_EQ(run("", shortStrip),
            "mrc2pnm: cannot decode the background: its data is corrupt (code -2000)\n");

  const std::string folder = testing::TempDir();
  for (const std::string& picture : {folder, folder + "absent/page.ppm"}) {
    const std::string reason = picture == folder ? "Is a directory" : "No such file or directory";
    EXPECT_EQ(execute("'" + shortStrip + "' '" + picture + "'", "2>&1 >/dev/null").output,
              "mrc2pnm: cannot write " + picture + ": " + reason + "\n");
  }
}

}  // namespace
}  // namespace mrc::test
