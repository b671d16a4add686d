// Times the workloads and prints, as Markdown, how they stand against their targets.
//
// Every figure is the median CPU time of repetitions that run in a random order, so that a busy
// spell falls on the library and its peers alike. Google Benchmark's own flags apply, but for the
// repetitions in glibc's default heap, which run in rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "bench/heap.h"
#include "bench/workloads.h"

namespace mrc::bench {
namespace {

constexpr double kMegabyte = 1e6;
constexpr double kHeapAllowance = 4 * kMegabyte;

struct Row {
  const char* work;
  const char* workload;
  const char* peer = "";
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

// Milliseconds by workload. A filter may leave some out.
using Times = std::map<std::string, std::vector<double>>;  // Of each repetition.
using Medians = std::map<std::string, double>;

struct TimeCollector final : benchmark::BenchmarkReporter {
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      times[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
    }
  }

  Times times;
};

Medians mediansOf(Times times) {
  Medians medians;
  for (auto& [name, list] : times) {
    const auto middle = list.begin() + std::ssize(list) / 2;
    std::ranges::nth_element(list, middle);
    medians[name] = *middle;
  }
  return medians;
}

void repeat(benchmark::State& state, const Workload* workload, Heap heap) {
  if (heap != Heap::kCold) workload->run();
  for (auto _ : state) {
    if (heap == Heap::kCold) {
      state.PauseTiming();
      releaseFreedMemory();
      state.ResumeTiming();
    }
    workload->run();
  }
}

Times timeAll(std::span<const Workload> workloads, Heap heap) {
  useHeap(heap);
  benchmark::ClearRegisteredBenchmarks();
  for (const Workload& workload : workloads) {
    benchmark::RegisterBenchmark(workload.name.c_str(), repeat, &workload, heap)
        ->Unit(benchmark::kMillisecond);
  }
  TimeCollector collector;
  // A filter may leave out the one work of a process in glibc's default heap.
  std::ostream quiet(nullptr);
  if (heap == Heap::kDefault) collector.SetErrorStream(&quiet);
  benchmark::RunSpecifiedBenchmarks(&collector);
  return collector.times;
}

// glibc's default thresholds follow the largest block that the process has freed, so each work runs
// in a process of its own, as in a host that does only that. It does so in rounds, so that a busy
// spell falls on the library and its peers alike.
constexpr int kRounds = 5;
constexpr int kRepetitionsInRound = 5;

// Leaves the other flags as they were.
void repeatInRounds() {
  std::string program = "mrc_bench";
  std::string flag = "--benchmark_repetitions=" + std::to_string(kRepetitionsInRound);
  std::array<char*, 2> arguments = {program.data(), flag.data()};
  int count = arguments.size();
  benchmark::Initialize(&count, arguments.data());
}

Medians timeEachApart(const std::vector<Workload>& workloads) {
  Times times;
  for (int round = 0; round < kRounds; ++round) {
    for (const Workload& workload : workloads) {
      apart(
          [&](std::FILE* to) {
            repeatInRounds();
            for (const auto& [name, list] : timeAll({&workload, 1}, Heap::kDefault)) {
              std::fwrite(list.data(), sizeof list[0], list.size(), to);
            }
          },
          [&](std::FILE* from) {
            for (double time = 0; std::fread(&time, sizeof time, 1, from) == 1;) {
              times[workload.name].push_back(time);
            }
          });
    }
  }
  return mediansOf(times);
}

void printCell(const Row& row, const Medians& medians) {
  if (medians.contains(row.workload)) {
    const double time = medians.at(row.workload);
    if (medians.contains(row.peer)) std::printf(" %.2f x,", time / medians.at(row.peer));
    std::printf(" %.1f ms", time);
  }
  std::printf(" |");
}

struct Regimes {
  Medians warm;
  Medians cold;
  Medians byDefault;
};

void printTimes(const Regimes& regimes) {
  std::puts("| work, from `Open` on | at most | warm heap | cold heap | glibc's default |");
  std::puts("|---|---|---|---|---|");
  for (const Row& row : kRows) {
    std::printf("| %s | %s |", row.work, row.target);
    for (const Medians* medians : {&regimes.warm, &regimes.cold, &regimes.byDefault}) {
      printCell(row, *medians);
    }
    std::puts("");
  }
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
  std::string defaults[] = {"--benchmark_repetitions=25", "--benchmark_min_time=0.02",
                            "--benchmark_enable_random_interleaving=true"};
  std::vector<char*> arguments(argv, argv + argc);
  for (std::string& flag : defaults) arguments.insert(arguments.begin() + 1, flag.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

  const std::vector<Workload> workloads = makeWorkloads();
  Regimes regimes;
  // In the order in which one regime can follow another.
  regimes.byDefault = timeEachApart(workloads);
  regimes.cold = mediansOf(timeAll(workloads, Heap::kCold));
  regimes.warm = mediansOf(timeAll(workloads, Heap::kWarm));
  printTimes(regimes);
  printHeapUse();
}
