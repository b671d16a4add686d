// write_seeds FOLDER: writes each target's seeds into a folder of its name there.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "fuzz/seeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_seeds FOLDER\n";
    return 2;
  }
  for (const mrc::fuzz::Target& target : mrc::fuzz::kTargets) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
    std::filesystem::create_directories(folder);
    // Counts from 0 in each folder, so another run overwrites the same files, seed-0 onwards, and
    // removes none.
    int number = 0;
    for (const mrc::fuzz::ByteString& seed : target.seeds()) {
      std::ofstream file(folder / ("seed-" + std::to_string(number++)), std::ios::binary);
      // The flush brings a failed write out here, while it can still be reported; the destructor
      // would close the file and drop the error.
      if (!(file << std::string(seed.begin(), seed.end()) << std::flush)) {
        std::cerr << "write_seeds: cannot write in " << folder << '\n';
        return 1;
      }
    }
  }
}
