// The example host, run as a user would run it on the committed sample.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/document.h"
#include "tests/support/jpeg_encoder.h"
#include "tests/support/sample_page.h"

namespace mrc::test {
namespace {

namespace fs = std::filesystem;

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

// What the example says when it writes `picture`.
std::string complaintWriting(const std::string& options, const std::string& document,
                             const std::string& picture) {
  return execute(options + " '" + document + "' '" + picture + "'", "2>&1 >/dev/null").output;
}

std::string contentsOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A folder of the test's own, emptied first.
std::string freshFolder(const std::string& name) {
  const std::string folder = testing::TempDir() + name + "/";
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  std::ranges::sort(names);
  return names;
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
      {"-s 0x100 " MRC_SAMPLE, "-s 0x100: a size is WIDTHxHEIGHT, such as 850x1100"},
      {"-s 100x0 " MRC_SAMPLE, "-s 100x0: a size is WIDTHxHEIGHT, such as 850x1100"},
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

TEST(Example, RefusesToWriteThePictureOverTheDocument) {
  const std::string folder = freshFolder("over");
  const std::string document = folder + "page.tif";
  fs::copy_file(MRC_SAMPLE, document);
  fs::create_symlink("page.tif", folder + "link.tif");
  fs::create_hard_link(document, folder + "copy.tif");
  for (const std::string& picture : {document, folder + "link.tif", folder + "copy.tif"}) {
    EXPECT_EQ(complaintWriting("", document, picture),
              "mrc2pnm: cannot write " + picture + ": it is the document\n");
  }
  EXPECT_TRUE(contentsOf(document) == contentsOf(MRC_SAMPLE)) << "the document was changed";
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"copy.tif", "link.tif", "page.tif"}));
}

// A regular file is written beside the picture's name, which it takes once the page is whole; a
// link keeps leading to the picture, which keeps its permissions.
TEST(Example, ReplacesAPictureOnlyWithAWholeOne) {
  const std::string color = fileWith(documentOf({imageOf(noise(8, 8, 8, 3))}), "color.tif");
  const std::string lacking = fileWith(
      documentOf({imageOf(noise(8, 8, 1)),
                  imageOf(noise(8, 8, 8)).inLayer(kBackground).withTag({258, Tag::kShort, {16}})}),
      "lacks.tif");
  const struct {
    std::string options;
    std::string document;
    std::string complaint;
  } failures[] = {
      {"-f bitonal", color, "cannot render the page as bitonal at 8 x 8 pixels (code -1012)"},
      {"", lacking,
       "cannot show the page without a layer of it: mrcreader does not read its kind (code -2004)"},
  };
  const std::string shown = run("-f gray -s 85x110");
  ASSERT_EQ(shown.size(), std::string("P5\n85 110\n255\n").size() + 85 * 110);

  const mode_t umaskBefore = umask(027);
  const fs::path folderBefore = fs::current_path();
  const std::string folder = freshFolder("replaced");
  fs::current_path(folder);  // The working folder's own names have no folder part.
  std::ofstream("private.pgm") << "earlier";
  fs::permissions("private.pgm", fs::perms::owner_read | fs::perms::owner_write);
  std::ofstream("target.pgm") << "earlier";
  fs::create_symlink("target.pgm", "link.pgm");
  const struct {
    std::string picture;
    std::string holder;
    std::string earlier;
    fs::perms permissions;
  } pictures[] = {
      {"new.pgm", "new.pgm", "", static_cast<fs::perms>(0640)},
      {folder + "private.pgm", "private.pgm", "earlier", static_cast<fs::perms>(0600)},
      {"link.pgm", "target.pgm", "earlier", static_cast<fs::perms>(0640)},
  };
  for (const auto& p : pictures) {
    const std::vector<std::string> namesBefore = namesIn(folder);
    for (const auto& f : failures) {
      EXPECT_EQ(complaintWriting(f.options, f.document, p.picture),
                "mrc2pnm: " + f.complaint + "\n");
      EXPECT_EQ(namesIn(folder), namesBefore) << p.picture << ": " << f.complaint;
      EXPECT_EQ(contentsOf(p.holder), p.earlier) << p.picture << ": " << f.complaint;
    }
    EXPECT_EQ(complaintWriting("-f gray -s 85x110", MRC_SAMPLE, p.picture), "");
    EXPECT_EQ(contentsOf(p.holder), shown) << p.picture;
    EXPECT_EQ(fs::status(p.holder).permissions(), p.permissions) << p.picture;
  }
  EXPECT_TRUE(fs::is_symlink("link.pgm"));
  EXPECT_EQ(namesIn(folder),
            (std::vector<std::string>{"link.pgm", "new.pgm", "private.pgm", "target.pgm"}));
  fs::current_path(folderBefore);
  umask(umaskBefore);
}

TEST(Example, SaysWhyAWriteFails) {
  EXPECT_EQ(complaintWriting("-f gray -s 85x110", MRC_SAMPLE, "/dev/full"),
            "mrc2pnm: cannot write /dev/full: No space left on device\n");
  for (const char* arguments : {"'" MRC_SAMPLE "'", "-h"}) {
    const Outcome listing = execute(arguments, "2>&1 >/dev/full");
    EXPECT_EQ(listing.output,
              "mrc2pnm: cannot write the standard output: No space left on device\n")
        << arguments;
    EXPECT_EQ(listing.status, 1) << arguments;
  }
}

}  // namespace
}  // namespace mrc::test
