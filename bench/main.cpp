// Times the workloads and prints, as Markdown, how they stand against their targets.
//
// Every figure is the median CPU time of repetitions that run in a random order, so that a busy
// spell falls on the library and its peers alike. Google Benchmark's own flags apply.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/heap.h"
#include "bench/workloads.h"

namespace mrc::bench {
namespace {

// Page faults can cost more than decoding, and left to itself malloc spares one workload those
// that it charges to another. So each is timed with all of them, and with none.
constexpr const char* kCold = "/cold";
constexpr const char* kWarm = "/warm";

constexpr double kMegabyte = 1e6;
constexpr double kHeapAllowance = 4 * kMegabyte;

struct Row {
  const char* work;
  const char* workload;
  const char* peer = nullptr;
  const char* target = "";
};

constexpr Row kRows[] = {
    {"decode a 2550 x 3300 T.6 text page", "t6", "t6_libtiff", "0.7 x libtiff"},
    {"the same page as T.4 2-D", "t4", "t4_libtiff", "0.7 x libtiff"},
    {"the same page as JBIG2 text", "jbig2", "t6_libtiff", "0.7 x libtiff's T.6"},
    {"the same page as tokens", "tokens", "t6_libtiff", "0.7 x libtiff's T.6"},
    {"decode a 2550 x 3300 colour JPEG", "jpeg", "jpeg_libjpeg", "1.25 x libjpeg"},
    {"three-layer page to RGB at 300 dpi", "layers_300dpi", "layers_peers",
     "1.5 x (libtiff + libjpeg + one copy)"},
    {"the same at 100 dpi", "layers_100dpi", "layers_300dpi", "1 x 300 dpi"},
    {"the same at 1000 rows", "layers_1000rows", "layers_300dpi", "1 x 300 dpi"},
    {"T.6 page to 8-bit gray at 100 dpi", "gray_100dpi", "t6_libtiff", "1.5 x libtiff"},
    {"open 5,000 pages and select each", "pages_5000", "pages_500", "12 x 500 pages"},
    {"decode a 2550 x 3300 LD halftone", "ld"},
    {"decode a 2550 x 3300 colour wavelet page", "wavelet"},
};

class TableReporter final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      medians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
  }

  void Finalize() override {
    std::puts("| work, from `Open` on | at most | cold heap | warm heap |\n|---|---|---|---|");
    for (const Row& row : kRows) {
      std::printf("| %s | %s |", row.work, row.target);
      for (const std::string heap : {kCold, kWarm}) printCell(row, heap);
      std::puts("");
    }
  }

 private:
  // A filter may have left out either time.
  void printCell(const Row& row, const std::string& heap) {
    const double time = medians_[row.workload + heap];
    const double peer = row.peer ? medians_[row.peer + heap] : 0;
    if (time > 0 && peer > 0) std::printf(" %.2f x,", time / peer);
    if (time > 0) std::printf(" %.1f ms", time);
    std::printf(" |");
  }

  std::map<std::string, double> medians_;
};

void registerWorkload(const Workload& workload) {
  const auto cold = [&](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      releaseFreedMemory();
      state.ResumeTiming();
      workload.run();
    }
  };
  const auto warm = [&](benchmark::State& state) {
    workload.run();
    for (auto _ : state) workload.run();
  };
  const auto add = [&](const char* heap, auto body) {
    benchmark::RegisterBenchmark((workload.name + heap).c_str(), body)
        ->Unit(benchmark::kMillisecond);
  };
  add(kCold, cold);
  add(kWarm, warm);
}

void printHeapUse() {
  std::puts("\n| peak heap, to RGB at 300 dpi | layers + largest strip + 4 MB | measured |");
  std::puts("|---|---|---|");
  for (const HeapUse& use : measureHeapUse()) {
    std::printf("| %s | %.1f MB | %.1f MB |\n", use.page.c_str(),
                (use.layersAndStrip + kHeapAllowance) / kMegabyte, use.peak / kMegabyte);
  }
}

}  // namespace
}  // namespace mrc::bench

int main(int argc, char** argv) {
  using namespace mrc::bench;

  // The caller's flags come later, and so override these.
  std::string defaults[] = {"--benchmark_repetitions=15", "--benchmark_min_time=0.02",
                            "--benchmark_enable_random_interleaving=true"};
  std::vector<char*> arguments(argv, argv + argc);
  for (std::string& flag : defaults) arguments.insert(arguments.begin() + 1, flag.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  keepFreedMemory();
  const std::vector<Workload> workloads = makeWorkloads();
  for (const Workload& workload : workloads) registerWorkload(workload);
  TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  printHeapUse();
}
