// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The " Diagnostic " page's commands: "Test it" runs the checked rows, once
// or pass after pass while "Repeat checked" is checked; "Stop it" raises the
// stop flag every test polls; Timer2 counts the elapsed seconds.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

#include "RunState.h"
#include "Screen.h"
#include "Stress.h"

namespace diag {

// A row of the page: the check box that selects it and the slot its test
// writes, in the order a pass visits them (the page's order, top to bottom).
struct RowControls {
  platform::Control check_box;
  platform::Control slot;
};
inline constexpr std::array<RowControls, kRowCount> kRowControls = {{
    {platform::Control::CheckBox2, platform::Control::Panel52},  // L1 write
    {platform::Control::CheckBox1, platform::Control::Panel55},  // L1 read
    {platform::Control::CheckBox3, platform::Control::Panel53},  // L2 write
    {platform::Control::CheckBox6, platform::Control::Panel56},  // L2 read
    {platform::Control::CheckBox4, platform::Control::Panel54},  // RAM write
    {platform::Control::CheckBox7, platform::Control::Panel57},  // RAM read
    {platform::Control::CheckBox8, platform::Control::Panel58},  // ALU burn
    {platform::Control::CheckBox9, platform::Control::Panel59},  // FPU burn
}};

// The rows' identifiers in files and metrics, in the same order.
inline constexpr std::array<const char*, kRowCount> kRowKeys = {
    "cache_l1_write", "cache_l1_read", "cache_l2_write",    "cache_l2_read",
    "ram_write",      "ram_read",      "alu_ferma_formula", "fpu_max_burn",
};

// A row's test as a pass calls it. It puts the wrong values it meets into
// the row's findings as it goes. A test may instead return how many it met
// (fakes that know no details): the count is added to the findings.
class RowTest {
 public:
  using Run =
      std::function<void(platform::Screen&, const RunState&, const CacheParameters&, Findings&)>;
  using Counting =
      std::function<std::int64_t(platform::Screen&, const RunState&, const CacheParameters&)>;

  RowTest() = default;
  template <typename F>
  requires std::is_invocable_v<F&, platform::Screen&, const RunState&, const CacheParameters&,
                               Findings&>
  RowTest(F f) : run_(std::move(f)) {}
  template <typename F>
  requires std::is_invocable_r_v<std::int64_t, F&, platform::Screen&, const RunState&,
                                 const CacheParameters&>
  RowTest(F f)
      : run_([counting = Counting(std::move(f))](platform::Screen& s, const RunState& r,
                                                 const CacheParameters& c, Findings& found) {
          found.Add(counting(s, r, c));
        }) {}

  void operator()(platform::Screen& screen, const RunState& state, const CacheParameters& caches,
                  Findings& findings) const {
    run_(screen, state, caches, findings);
  }
  explicit operator bool() const { return static_cast<bool>(run_); }

 private:
  Run run_;
};

// The sizes of the real tests; tests run the same rows smaller. The cache
// rows use the sizes start-up found and time their own walks
// (CacheSpeed::Measured) unless `caches` fixes sizes and speeds; the RAM
// rows use the block the run is given (CacheParameters::RamBlockElements).
struct DiagnosticSizes {
  std::optional<CacheParameters> caches;
  std::int32_t ram_steps = 100;
  AluBurnSize alu;
  FpuBurnSize fpu;
};

// The tests a pass calls and the machine services it needs; tests replace
// them with fakes.
struct DiagnosticEnvironment {
  using Test = RowTest;
  Test l1_write, l1_read, l2_write, l2_read, ram_write, ram_read, alu_burn, fpu_burn;
  std::function<void(bool)> enable_timer2 = [](bool) {};
  // The hardware's own reports, read over the run.
  HardwareWatching hardware = HardwareWatching::Machine();

  // The real tests (the FPU burn on min(processors, 4) threads); the RAM
  // rows run their checks after their steps. Sizes and seams are for
  // tests and measuring programs that put faults under the real tests.
  DiagnosticEnvironment();
  DiagnosticEnvironment(const DiagnosticSizes& sizes, const StressSeams& seams,
                        std::function<std::uint8_t()> processor_count = {});
};

// "Test it". Each row's wrong values add up in state.ErrorsFound, the first
// of them in state.FirstWrongValue (both cleared when the run starts, when
// the rows that were red lose their text, colour and hint). A row's slot
// turns red as soon as its test meets a wrong value and stays red for the
// run. When its test returns the slot shows "done: " (or "stopped: " when
// "Stop it" cut the test short) and "Ok", or the run's count for the row and
// " errors" (" error" for one) in red; its hint gives the count and the first
// wrong value. A run that met wrong values ends with "Errors found: " and
// their total over all rows and passes on the status line. Whatever ends the
// run, Timer2 is disabled on the way out; an error propagates to the window's
// error guard, after the hint of the row it ended has been set to what that
// row had found. A row whose test counts floating-point operations (the FPU
// burn) keeps their rate over the run in state.OperationRates, cleared when
// the run starts.
void StartDiagnostic(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                     const DiagnosticEnvironment& env);

// "Stop it": raises the flag (nothing when it is already raised), says so
// on the status line and pumps.
void RequestStop(platform::Screen& screen, RunState& state);

// One elapsed-time event: the count on the status line, and a pump.
void ShowElapsedTime(platform::Screen& screen, RunState& state);

}  // namespace diag
