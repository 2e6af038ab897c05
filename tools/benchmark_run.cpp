// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the whole benchmark as RUN does, without the window, and prints each
// row's elapsed milliseconds, the multi-thread workers' times, the scores,
// the total, the result code and the wall time. Usage: benchmark_run [runs]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "BenchmarkRun.h"
#include "ClockMeasurement.h"
#include "Processors.h"
#include "RowTable.h"
#include "Screen.h"

namespace {

std::mutex g_print;

// Wraps a row's kernel so that its elapsed time is printed.
void Report(bench::Row& row, std::string label) {
  bench::Kernel inner = row.kernel;
  row.kernel = [inner, label] {
    const std::int32_t ms = inner();
    std::lock_guard lock(g_print);
    std::printf("  %-28s %6d ms\n", label.c_str(), ms);
    std::fflush(stdout);
    return ms;
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
  bench::BenchmarkSetup setup;
  // Each group's rows as the row table has them.
  for (std::size_t i = 0; i < setup.alu.size(); ++i)
    Report(setup.alu[i], bench::TimedRowName(bench::GroupRow(0, i)));
  for (std::size_t i = 0; i < setup.fpu.size(); ++i)
    Report(setup.fpu[i], bench::TimedRowName(bench::GroupRow(1, i)));
  for (std::size_t i = 0; i < setup.mt.size(); ++i)
    Report(setup.mt[i], bench::TimedRowName(bench::GroupRow(2, i)) + " (one worker)");
  std::printf("processors: %d\n", platform::ProcessorCount());
  for (int run = 1; run <= runs; ++run) {
    std::string clock = sysinfo::MeasureClock().text;
    platform::NullScreen screen;
    bench::Results results;
    std::printf("run %d (clock %s MHz)\n", run, clock.c_str());
    const auto start = std::chrono::steady_clock::now();
    bench::RunBenchmark(screen, results, clock, setup);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  ALU score %d, FPU score %d, MT score %d, total %d, code %s, wall %.1f s\n",
                results.AluScore, results.FpuScore, results.MtScore, results.TotalScore,
                results.ResultCode.c_str(), wall);
  }
}
