// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the machine disturbed a timed row. Around each kernel the run
// reads the wall clock, the thread's own processor time and the hypervisor's
// steal count of the processor the thread is held on. Wall time the thread
// did not run went to other programs or to the host; a row that lost more
// than kDisturbedShare of its time that way is marked, so a disturbed figure
// is not shown as if it were clean.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ProcessorTime.h"
#include "RowTable.h"
#include "Screen.h"

namespace bench {

inline constexpr double kDisturbedShare = 0.05;

// Rows shorter than this are not judged: too short for the tick counts.
inline constexpr std::int64_t kShortestJudgedNs = 20'000'000;

struct MachineSample {
  std::int64_t wall_ns = 0;
  std::int64_t thread_ns = 0;  // the sampling thread's processor time
  int processor = -1;          // the processor it is held on, -1 when not held
  std::map<int, platform::ProcessorTicks> processors;
};

// Samples the machine for the calling thread, held on `processor` (or -1).
using MachineSampler = std::function<MachineSample(int processor)>;
MachineSample SampleMachine(int processor);

struct RowLoss {
  double lost = 0;   // share of the wall time the thread did not run
  double steal = 0;  // share the hypervisor stole from its processor
  double Worst() const { return std::max(lost, steal); }
  bool Disturbed() const { return Worst() > kDisturbedShare; }
};

// The loss between two samples of one thread. Steal counts on the held
// processor, or on all of them (averaged) when the thread was not held.
RowLoss LossBetween(const MachineSample& before, const MachineSample& after,
                    long ticks_per_second = platform::TicksPerSecond());

// Rows in run order: the ALU rows, the FPU rows, the multi-thread rows
// (RowTable.h).
using RunLosses = std::array<RowLoss, kTimedRows>;

// "ALU Fibonachi digits", ... for row i of the run.
std::string TimedRowName(int row);

// The disturbed rows' indices in run order.
std::vector<int> DisturbedRows(const RunLosses& losses);

// One line per disturbed row, for hints and reports:
// "FPU Digit Pi: 12.5% of its time lost (stolen by the host: 8.0%)".
std::string LossLine(int row, const RowLoss& loss);

// Shows on the results panel whether the run was disturbed: the mark with
// the count of disturbed rows and a hint that lists them, or no mark.
void ShowDisturbance(platform::Screen& screen, const RunLosses& losses);

}  // namespace bench
