// The fuzz targets without a fuzzer: on their seeds, and on the inputs that once showed a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "fuzz/seeds.h"

namespace mrc::fuzz {

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

namespace {

using Replay = ::testing::TestWithParam<Target>;

// One that is refused would leave the code that it was made for out of the search.
TEST_P(Replay, EverySeedIsDecoded) {
  const Seeds seeds = GetParam().seeds();
  for (size_t i = 0; i < seeds.size(); ++i) EXPECT_TRUE(GetParam().run(seeds[i])) << "seed " << i;
}

INSTANTIATE_TEST_SUITE_P(, Replay, ::testing::ValuesIn(kTargets),
                         ::testing::PrintToStringParamName());

// A case's name is that of its target, a hyphen, and what it showed.
TEST(KeptCases, DoNoHarm) {
  for (const auto& entry : std::filesystem::directory_iterator(MRC_FUZZ_CASES)) {
    const std::string name = entry.path().filename();
    const Target* target =
        std::ranges::find(kTargets, name.substr(0, name.find('-')), &Target::name);
    ASSERT_NE(target, std::end(kTargets)) << name;
    std::cout << name << std::endl;  // In case the next line is the last.
    std::ifstream file(entry.path(), std::ios::binary);
    target->run(ByteString(std::istreambuf_iterator<char>(file), {}));
  }
}

}  // namespace
}  // namespace mrc::fuzz
