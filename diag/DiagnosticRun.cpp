#include "DiagnosticRun.h"

#include <iterator>
#include <string>

#include "Checked.h"
#include "Processors.h"
#include "Stress.h"

namespace diag {

using platform::Control;

DiagnosticEnvironment::DiagnosticEnvironment()
    : l1_write([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        L1WriteTest(s, r, c.L1CacheSize, c.L1CacheSpeed);
        return std::int64_t{0};
      }),
      l1_read([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        return L1ReadTest(s, r, c.L1CacheSize, c.L1CacheSpeed);
      }),
      l2_write([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        L2WriteTest(s, r, c.L2CacheSize, c.L2CacheSpeed);
        return std::int64_t{0};
      }),
      l2_read([](platform::Screen& s, const RunState& r, const CacheParameters& c) {
        return L2ReadTest(s, r, c.L2CacheSize, c.L2CacheSpeed);
      }),
      ram_write([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        RamWriteTest(s, r);
        return std::int64_t{0};
      }),
      ram_read([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        return RamReadTest(s, r);
      }),
      alu_burn([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        return AluFermaTest(s, r);
      }),
      fpu_burn([](platform::Screen& s, const RunState& r, const CacheParameters&) {
        return FpuBurnTest(s, r, platform::ProcessorCount());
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

// Each row's test, in the order of kRowControls.
constexpr DiagnosticEnvironment::Test DiagnosticEnvironment::*kRowTests[] = {
    &DiagnosticEnvironment::l1_write,  &DiagnosticEnvironment::l1_read,
    &DiagnosticEnvironment::l2_write,  &DiagnosticEnvironment::l2_read,
    &DiagnosticEnvironment::ram_write, &DiagnosticEnvironment::ram_read,
    &DiagnosticEnvironment::alu_burn,  &DiagnosticEnvironment::fpu_burn,
};
static_assert(std::size(kRowTests) == kRowControls.size());

void RunPass(platform::Screen& screen, RunState& state, const CacheParameters& caches,
             const DiagnosticEnvironment& env) {
  screen.SetVisible(Control::Image2, false);
  screen.SetText(Control::Label64, "CPU is testing now!");
  if (state.PassCount > 0)
    screen.SetText(Control::Label64, std::to_string(state.PassCount) + " times test passed");
  screen.Pump();
  screen.SetText(Control::Button5, "Stop");
  for (std::size_t i = 0; i < kRowControls.size(); ++i) {
    // The box is read when the pass reaches the row.
    if (!screen.IsChecked(kRowControls[i].check_box)) continue;
    const std::int64_t found = (env.*kRowTests[i])(screen, state, caches);
    state.ErrorsFound[i] = platform::CheckedAdd(state.ErrorsFound[i], found);
    screen.SetText(kRowControls[i].slot, "done: Ok");
  }
  state.PassCount = platform::CheckedAdd(state.PassCount, 1);
}

}  // namespace

void Button3Click(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                  const DiagnosticEnvironment& env) {
  state.ElapsedSeconds = 0;
  state.PassCount = 0;
  state.StopFlag = false;
  state.ErrorsFound = {};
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
