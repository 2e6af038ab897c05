// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchmarkRun.h"

#include "FloatingPoint.h"
#include "MarkExplanation.h"
#include "TotalScore.h"

namespace bench {

using platform::Control;

namespace {

// Every slot of the page, in the order the run resets them: the rows, then
// the scores and the total.
constexpr std::array<Control, kTimedRows + 4> ResetOrder() {
  std::array<Control, kTimedRows + 4> order{};
  std::size_t n = 0;
  for (const RowDescription& row : kRowTable) order[n++] = row.slot;
  for (const GroupDescription& group : kGroupTable) order[n++] = group.score_slot;
  order[n] = kTotalScoreSlot;
  return order;
}

}  // namespace

void RunBenchmark(platform::Screen& screen, Results& results, std::string& measured_clock_text,
                  const BenchmarkSetup& setup) {
  ShowDisturbance(screen, RunLosses{});  // no mark until this run has one
  ClearMarkHints(screen, setup.alu, setup.fpu, setup.mt);
  for (const Control c : ResetOrder()) screen.SetText(c, "0");
  screen.SetText(Control::StatusBar1, kRunStatusText);
  screen.Pump();
  platform::SetKernelFpuMode();
  results.Losses = {};
  results.ElapsedMs = {};
  results.MtWorkers = 0;
  results.WorkerErrors = {};
  results.Places = {};
  // The topology once for the whole run: the rows of both groups are held
  // on the same kind of core.
  const RowProcessors row_processors = ChooseRowProcessors(setup.placement);
  RunGroup(screen, results, Group::kAlu, setup.alu, setup.sample_machine, setup.placement,
           row_processors);
  RunGroup(screen, results, Group::kFpu, setup.fpu, setup.sample_machine, setup.placement,
           row_processors);
  const std::uint8_t processors = setup.processor_count();
  if (processors >= 2) setup.set_priority_normal();
  RunMultiThreadGroup(screen, results, processors, setup.mt, setup.sample_machine, setup.placement);
  ShowResults(screen, results, measured_clock_text);
  ShowDisturbance(screen, results.Losses);
  // Each slot's hint says what its mark stands for.
  ShowMarkHints(screen, results, setup.alu, setup.fpu, setup.mt);
}

}  // namespace bench
