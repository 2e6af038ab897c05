#include "BenchmarkRun.h"

#include "FloatingPoint.h"
#include "MarkExplanation.h"
#include "TotalScore.h"

namespace bench {

using platform::Control;

namespace {

// Every slot of the page, in the order the run resets them.
constexpr Control kResetOrder[] = {
    Control::Panel25, Control::Panel26, Control::Panel27, Control::Panel28, Control::Panel29,
    Control::Panel30, Control::Panel31, Control::Panel32, Control::Panel33, Control::Panel34,
    Control::Panel35, Control::Panel36, Control::Panel37, Control::Panel38, Control::Panel39,
    Control::Panel40, Control::Panel42, Control::Panel43, Control::Panel44, Control::Panel45,
    Control::Panel46, Control::Panel47, Control::Panel48, Control::Panel49, Control::Label56,
    Control::Label57, Control::Label58, Control::Label59,
};

}  // namespace

void RunBenchmark(platform::Screen& screen, Results& results, std::string& measured_clock_text,
                  const BenchmarkSetup& setup) {
  ShowDisturbance(screen, RunLosses{});  // no mark until this run has one
  ClearMarkHints(screen, setup.alu, setup.fpu, setup.mt);
  for (const Control c : kResetOrder) screen.SetText(c, "0");
  screen.SetText(Control::StatusBar1, kRunStatusText);
  screen.Pump();
  platform::SetKernelFpuMode();
  results.Losses = {};
  results.ElapsedMs = {};
  results.MtWorkers = 0;
  RunAluGroup(screen, results, setup.alu, setup.sample_machine);
  RunFpuGroup(screen, results, setup.fpu, setup.sample_machine);
  const std::uint8_t processors = setup.processor_count();
  if (processors >= 2) setup.set_priority_normal();
  RunMultiThreadGroup(screen, results, processors, setup.mt, setup.sample_machine);
  ShowResults(screen, results, measured_clock_text);
  ShowDisturbance(screen, results.Losses);
  // Each slot's hint says what its mark stands for.
  ShowMarkHints(screen, results, setup.alu, setup.fpu, setup.mt);
}

}  // namespace bench
