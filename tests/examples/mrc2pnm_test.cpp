// The example host, run as a user would run it on the committed sample.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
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

// `redirections` choose which of the example's streams reach the pipe, and `before` is put ahead
// of the example in the command.
Outcome execute(const std::string& arguments, const std::string& redirections,
                const std::string& before = "") {
  const std::string command = before + "'" MRC_EXAMPLE "' " + arguments + " " + redirections;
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

// What the example says when it writes `picture`, its listing going to `listing`.
std::string complaintWriting(const std::string& options, const std::string& document,
                             const std::string& picture, const std::string& listing = "/dev/null") {
  return execute(options + " '" + document + "' '" + picture + "'", "2>&1 >" + listing).output;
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
      {MRC_SAMPLE " ''", "PICTURE is an empty name"},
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
    std::string listing = "/dev/null";
  } failures[] = {
      {"-f bitonal", color, "cannot render the page as bitonal at 8 x 8 pixels (code -1012)"},
      {"", lacking,
       "cannot show the page without a layer of it: mrcreader does not read its kind (code -2004)"},
      {"-f gray -s 85x110", MRC_SAMPLE, "cannot write the standard output: No space left on device",
       "/dev/full"},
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
      EXPECT_EQ(complaintWriting(f.options, f.document, p.picture, f.listing),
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

// A link to the picture stays a link, and the picture goes where it leads, whether or not a file
// is there yet.
TEST(Example, WritesThePictureWhereItsLinkLeads) {
  const std::string shown = run("-s 10x10");
  const std::string folder = freshFolder("links");
  fs::create_directories(folder + "real");
  fs::create_directories(folder + "sub");
  fs::create_symlink("real/pic.ppm", folder + "dangling.ppm");
  fs::create_symlink("sub/hop.ppm", folder + "chain.ppm");
  fs::create_symlink("../real/far.ppm", folder + "sub/hop.ppm");  // From the link's own folder.
  fs::create_symlink(folder + "real/whole.ppm", folder + "absolute.ppm");
  fs::create_symlink("loop.ppm", folder + "loop.ppm");
  fs::create_symlink("absent/pic.ppm", folder + "nowhere.ppm");
  const struct {
    std::string picture;
    std::string holder;  // Where the picture goes,
    std::string reason;  // or why it cannot.
  } cases[] = {
      {"dangling.ppm", "real/pic.ppm"},
      {"chain.ppm", "real/far.ppm"},
      {"absolute.ppm", "real/whole.ppm"},
      {"loop.ppm", "", "Too many levels of symbolic links"},
      {"nowhere.ppm", "", "No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string picture = folder + c.picture;
    const std::string complaint =
        c.reason.empty() ? "" : "mrc2pnm: cannot write " + picture + ": " + c.reason + "\n";
    EXPECT_EQ(complaintWriting("-s 10x10", MRC_SAMPLE, picture), complaint);
    if (!c.holder.empty()) {
      EXPECT_EQ(contentsOf(folder + c.holder), shown) << c.picture;
    }
    EXPECT_TRUE(fs::is_symlink(picture)) << c.picture;
  }
  EXPECT_EQ(namesIn(folder + "real"),
            (std::vector<std::string>{"far.ppm", "pic.ppm", "whole.ppm"}));
  EXPECT_EQ(namesIn(folder + "sub"), std::vector<std::string>{"hop.ppm"});
}

// A name for what a descriptor holds open is written through, as that file may have no other
// name; and a picture on the standard output has nothing else in it.
TEST(Example, WritesThroughANameForADescriptor) {
  const std::string shown = run("-s 10x10");
  const struct {
    std::string picture;
    std::string redirection;  // Puts the file without a name on the descriptor.
  } cases[] = {
      {"/dev/fd/3", ">/dev/null 3>&"},
      {"/proc/self/fd/3", ">/dev/null 3>&"},
      {"/dev/stdout", ">&"},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> nameless(std::tmpfile(), &std::fclose);
    const std::string descriptor = std::to_string(fileno(nameless.get()));
    const std::string arguments = "-s 10x10 '" MRC_SAMPLE "' " + c.picture;
    EXPECT_EQ(execute(arguments, "2>&1 " + c.redirection + descriptor).output, "") << c.picture;
    EXPECT_EQ(contentsOf("/dev/fd/" + descriptor), shown) << c.picture;
  }
  EXPECT_EQ(execute("-s 10x10 '" MRC_SAMPLE "' /dev/stdout", "2>&1").output, shown);
}

TEST(Example, SaysThatTheDocumentMustBeAFileThatCanSeek) {
  const std::string folder = freshFolder("unseekable");
  const std::string fifo = folder + "document.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const struct {
    std::string feeder;  // Put ahead of the example in the command.
    std::string document;
  } cases[] = {
      {"cat '" MRC_SAMPLE "' | ", "/dev/stdin"},
      {"cat '" MRC_SAMPLE "' >'" + fifo + "' & ", fifo},
  };
  for (const auto& c : cases) {
    const std::string arguments = "'" + c.document + "' '" + folder + "page.ppm'";
    EXPECT_EQ(execute(arguments, "2>&1 >/dev/null", c.feeder).output,
              "mrc2pnm: " + c.document + " must be a file that can seek: Illegal seek\n");
  }
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"document.fifo"});
}

// As root, where every file can be written, the refusal is seen through an ordinary user.
TEST(Example, RefusesAPictureThatTheUserMayNotWrite) {
  const std::string folder = freshFolder("readonly");
  fs::permissions(folder, fs::perms::all);
  const std::string asUser =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string probe = asUser + "test -w '" + folder + "' 2>/dev/null && " + asUser;
  if (execute("'" MRC_SAMPLE "'", ">/dev/null 2>&1", probe).status != 0) {
    GTEST_SKIP() << "the example must run as a user whom permissions bind (for root, user 65534 "
                    "through setpriv), reading the sample and writing in a temporary folder, and "
                    "it cannot here";
  }
  std::ofstream(folder + "kept.ppm") << "KEEP";
  fs::permissions(folder + "kept.ppm",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("kept.ppm", folder + "link.ppm");
  for (const std::string& picture : {folder + "kept.ppm", folder + "link.ppm"}) {
    const std::string arguments = "-s 10x10 '" MRC_SAMPLE "' '" + picture + "'";
    EXPECT_EQ(execute(arguments, "2>&1 >/dev/null", asUser).output,
              "mrc2pnm: cannot write " + picture + ": Permission denied\n");
  }
  EXPECT_EQ(contentsOf(folder + "kept.ppm"), "KEEP");
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"kept.ppm", "link.ppm"}));
}

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGXFSZ};

// Starts the example with no streams, and with the default action of each ending signal, which a
// job in the background or under nohup would find ignored. Past `fileSizeLimit` bytes, a write
// brings SIGXFSZ.
pid_t start(std::vector<std::string> arguments, rlim_t fileSizeLimit) {
  std::vector<char*> argv{const_cast<char*>(MRC_EXAMPLE)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  const int nowhere = open("/dev/null", O_RDWR);
  dup2(nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
  for (const int signal : kEndingSignals) std::signal(signal, SIG_DFL);
  const rlimit noCore{0, 0};  // A dying example leaves no core file behind.
  setrlimit(RLIMIT_CORE, &noCore);
  const rlimit fileSize{fileSizeLimit, fileSizeLimit};
  if (fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &fileSize);
  execv(MRC_EXAMPLE, argv.data());
  _exit(127);
}

// Whether the example, while it runs, has begun writing a file in `folder` beside the picture.
bool isWritingBeside(const std::string& folder, pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (siginfo_t ended{}; std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    waitid(P_PID, child, &ended, WEXITED | WNOHANG | WNOWAIT);
    if (ended.si_pid != 0) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::error_code gone;
      const uintmax_t size = fs::file_size(entry.path(), gone);
      if (entry.path().filename().string().starts_with(".mrc2pnm.") && !gone && size > 0) {
        return true;
      }
    }
  }
  return false;
}

// A run that one of these signals ends removes the file that it was writing, and then dies of it.
TEST(Example, RemovesItsUnfinishedFileWhenASignalEndsIt) {
  const struct {
    int signal;
    rlim_t fileSizeLimit;  // Sends SIGXFSZ; the test sends the others.
  } cases[] = {
      {SIGHUP, RLIM_INFINITY},
      {SIGINT, RLIM_INFINITY},
      {SIGTERM, RLIM_INFINITY},
      {SIGXFSZ, 1 << 20},
  };
  for (const auto& c : cases) {
    const std::string folder = freshFolder("signalled");
    const std::string picture = folder + "page.pgm";
    std::ofstream(picture) << "earlier";
    // Seconds of writing, long past the moment that the signal comes.
    const pid_t child =
        start({"-f", "gray", "-s", "50000x50000", MRC_SAMPLE, picture}, c.fileSizeLimit);
    ASSERT_GT(child, 0) << std::strerror(errno);
    if (c.fileSizeLimit == RLIM_INFINITY) {
      const bool writing = isWritingBeside(folder, child);
      kill(child, writing ? c.signal : SIGKILL);
      EXPECT_TRUE(writing) << strsignal(c.signal) << ": no file was being written";
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << strsignal(c.signal) << ": status " << status;
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"page.pgm"}) << strsignal(c.signal);
    EXPECT_EQ(contentsOf(picture), "earlier") << strsignal(c.signal);
  }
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
