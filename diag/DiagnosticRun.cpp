#include "DiagnosticRun.h"

#include <string>

#include "Checked.h"
#include "Processors.h"
#include "StressTests.h"

namespace diag {

using platform::Control;

DiagnosticEnvironment::DiagnosticEnvironment()
    : l1_write([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        L1WriteTest(s, r, c.L1CacheSize, c.L1CacheSpeed);
      }),
      l1_read([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        L1ReadTest(s, r, c.L1CacheSize, c.L1CacheSpeed);
      }),
      l2_write([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        L2WriteTest(s, r, c.L2CacheSize, c.L2CacheSpeed);
      }),
      l2_read([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        L2ReadTest(s, r, c.L2CacheSize, c.L2CacheSpeed);
      }),
      ram_write([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        RamWriteTest(s, r);
      }),
      ram_read([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        RamReadTest(s, r);
      }),
      alu_burn([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        AluFermaTest(s, r);
      }),
      fpu_burn([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        FpuBurnTest(s, r, platform::ProcessorCount());
      }) {}

namespace {

// Timer2 runs for exactly as long as the run: also an error that ends the
// run stops the count, so the status line does not go on counting seconds
// for a run that no longer exists.
class ElapsedTimer {
 public:
  explicit ElapsedTimer(const DiagnosticEnvironment& env) : env_(env) { env_.enable_timer2(true); }
  ~ElapsedTimer() { env_.enable_timer2(false); }

 private:
  const DiagnosticEnvironment& env_;
};

struct DiagnosticRow {
  Control check_box;
  Control slot;
  DiagnosticEnvironment::Test DiagnosticEnvironment::*test;
};

// The rows in the order a pass visits them.
constexpr DiagnosticRow kRows[] = {
    {Control::CheckBox2, Control::Panel52, &DiagnosticEnvironment::l1_write},
    {Control::CheckBox1, Control::Panel55, &DiagnosticEnvironment::l1_read},
    {Control::CheckBox3, Control::Panel53, &DiagnosticEnvironment::l2_write},
    {Control::CheckBox6, Control::Panel56, &DiagnosticEnvironment::l2_read},
    {Control::CheckBox4, Control::Panel54, &DiagnosticEnvironment::ram_write},
    {Control::CheckBox7, Control::Panel57, &DiagnosticEnvironment::ram_read},
    {Control::CheckBox8, Control::Panel58, &DiagnosticEnvironment::alu_burn},
    {Control::CheckBox9, Control::Panel59, &DiagnosticEnvironment::fpu_burn},
};

void RunPass(platform::Screen& screen, RunState& state, const CacheParameters& caches,
             const DiagnosticEnvironment& env) {
  screen.SetVisible(Control::Image2, false);
  screen.SetText(Control::Label64, "CPU is testing now!");
  if (state.PassCount > 0)
    screen.SetText(Control::Label64, std::to_string(state.PassCount) + " times test passed");
  screen.Pump();
  screen.SetText(Control::Button5, "Stop");
  for (const DiagnosticRow& row : kRows) {
    // The box is read when the pass reaches the row.
    if (!screen.IsChecked(row.check_box)) continue;
    (env.*row.test)(screen, state, caches);
    screen.SetText(row.slot, "done: Ok");
  }
  state.PassCount = platform::CheckedAdd(state.PassCount, 1);
}

}  // namespace

void Button3Click(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                  const DiagnosticEnvironment& env) {
  state.ElapsedSeconds = 0;
  state.PassCount = 0;
  state.StopFlag = false;
  ElapsedTimer timer(env);
  do {
    RunPass(screen, state, caches, env);
  } while (screen.IsChecked(Control::CheckBox5) && !state.StopFlag);
}

void Button5Click(platform::Screen& screen, RunState& state) {
  if (state.StopFlag) return;
  state.StopFlag = true;
  screen.SetText(Control::Label64, "Test\"s stoped by user");
  screen.Pump();
}

void Timer2Timer(platform::Screen& screen, RunState& state) {
  state.ElapsedSeconds = platform::CheckedAdd<std::int64_t>(state.ElapsedSeconds, 1);
  screen.SetText(Control::Label64,
                 "Time elapsed: " + std::to_string(state.ElapsedSeconds) + " sec.");
  screen.Pump();
}

}  // namespace diag
