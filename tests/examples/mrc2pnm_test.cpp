// The example host, run as a user would run it on the committed sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/jpeg_encoder.h"
#include "tests/support/sample_page.h"

namespace mrc::test {
namespace {

// The picture goes to standard output, or else the complaint does.
std::string run(const std::string& options, const std::string& document = MRC_SAMPLE) {
  const std::string command =
      "'" MRC_EXAMPLE "' " + options + " '" + document + "' /dev/fd/3 3>&1 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[4096];
  while (const size_t count = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, count);
  pclose(pipe);
  return output;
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
  EXPECT_TRUE(run("-f sepia").starts_with("mrc2pnm: usage:"));

  const std::string bigTiff = testing::TempDir() + "big.tif";
  std::ofstream(bigTiff, std::ios::binary)
      << std::string("MM\0\x2B\0\x08\0\0\0\0\0\0\0\0\0\x10", 16);
  EXPECT_EQ(run("", bigTiff),
            "mrc2pnm: " + bigTiff + " is BigTIFF, which mrcreader does not read\n");
}

}  // namespace
}  // namespace mrc::test
