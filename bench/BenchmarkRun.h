// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The RUN command: resets the CPU Benchmark page, asks the user to keep
// still, then runs the benchmark's phases in order on the window thread,
// pumping between steps: the ALU group, the FPU group, the multi-thread
// group, the total and the result code.

#include <cstdint>
#include <functional>
#include <string>

#include "MultiThreadGroup.h"
#include "Processors.h"
#include "Results.h"
#include "RowRunner.h"

namespace bench {

inline constexpr const char* kRunStatusText =
    "  Do not move mouse or press any keys during test...";
inline constexpr const char* kIdleStatusText =
    "  Close all programms for more clear results and click [RUN] Button";

// The kernels and machine services a run uses; tests replace them.
struct BenchmarkSetup {
  GroupRows alu = AluRows();
  GroupRows fpu = FpuRows();
  MtTests mt = DefaultMtTests();
  std::function<std::uint8_t()> processor_count = platform::ProcessorCount;
  std::function<void()> set_priority_normal = platform::SetPriorityNormal;
  MachineSampler sample_machine = SampleMachine;
  Placement placement;
};

// The whole run. Reads measured_clock_text for the result code (and mends
// its commas). After a complete run each row's slot carries a hint that
// explains its mark (MarkExplanation.h); a new run empties them first. An error (a 0 ms kernel, a
// failed check) propagates to the caller's error guard; what was written so far stays on screen.
void RunBenchmark(platform::Screen& screen, Results& results, std::string& measured_clock_text,
                  const BenchmarkSetup& setup = BenchmarkSetup{});

}  // namespace bench
