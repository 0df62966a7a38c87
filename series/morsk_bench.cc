// A full day's series of 300 retained samples, from reading "Val_jour.txt" to
// the closed report, run in-process with the console redirected.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "series/morsk.h"
#include "tests/support/lab.h"

namespace {

std::string full_series() {
  std::string s;
  for (int i = 0; i < 300; ++i) {
    // Around 0.5 to 2.5 g/kg, replicates a few thousandths apart.
    const double base = 0.5 + 0.00667 * i;
    const double d = 0.001 * (i % 7) - 0.003;
    s += std::to_string(base + d) + " " + std::to_string(base - d) + " " +
         std::to_string(base + 0.5 * d) + " " + std::to_string(base) + "\n";
  }
  return s;
}

void BM_FullSeries(benchmark::State& state) {
  qc::test::TempLab lab;
  lab.write("Val_jour.txt", full_series());
  const std::filesystem::path report = lab.file(qc::test::kReportName);
  for (auto _ : state) {
    // A run of the day makes a new report, named after its time. Left from
    // the iteration before, it would be rewritten safely instead: written
    // aside and synced to the disk, which is not what a run does.
    state.PauseTiming();
    std::filesystem::remove(report);
    state.ResumeTiming();
    qc::MemoryConsole console;
    qc::Runtime rt(console, qc::test::fixed_clock(qc::test::kTestReading),
                   lab.path());
    const int status = qc::run_program(rt, series::run);
    if (status != 0) state.SkipWithError("morsk did not end normally");
    benchmark::DoNotOptimize(console.screen().size());
  }
  state.counters["report_bytes"] = static_cast<double>(
      lab.read(qc::test::kReportName).size());
}
BENCHMARK(BM_FullSeries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
