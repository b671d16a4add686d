// The work that is measured: documents made from the sample page, a made-up halftone and many small
// pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mrc::bench {

struct Workload {
  std::string name;
  std::function<void()> run;  // Throws when the work fails.
};

// From Open to the last band, for a host that holds one band at a time.
struct HeapUse {
  std::string page;
  int64_t peak = 0;
  int64_t layersAndStrip = 0;  // The decoded layers, and the largest strip.
};

std::vector<Workload> makeWorkloads();
std::vector<HeapUse> measureHeapUse();

}  // namespace mrc::bench
