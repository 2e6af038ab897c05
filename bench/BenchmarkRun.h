#pragma once
// The RUN command: resets the CPU Benchmark page, asks the user to keep
// still, then runs the benchmark's phases in order on the window thread,
// pumping between steps.

#include "AluGroup.h"
#include "Results.h"

namespace bench {

inline constexpr const char* kRunStatusText = "  Do not move mouse or press any keys during test...";
inline constexpr const char* kIdleStatusText =
    "  Close all programms for more clear results and click [RUN] Button";

// The kernels a run uses; tests replace them with fakes.
struct BenchmarkKernels {
  GroupRows alu = AluRows();
};

// The whole run. An error (a 0 ms kernel, a failed check) propagates to the
// caller's error guard; what was written so far stays on screen.
void RunBenchmark(platform::Screen& screen, Results& results,
                  const BenchmarkKernels& kernels = BenchmarkKernels{});

}  // namespace bench
