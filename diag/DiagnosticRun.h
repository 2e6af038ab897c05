#pragma once
// The " Diagnostic " page's commands: "Test it" runs the checked rows, once
// or pass after pass while "Repeat checked" is checked; "Stop it" raises the
// stop flag every test polls; Timer2 counts the elapsed seconds.

#include <array>
#include <cstdint>
#include <functional>

#include "RunState.h"
#include "Screen.h"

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

// The tests a pass calls and the machine services it needs; tests replace
// them with fakes.
struct DiagnosticEnvironment {
  // Returns the wrong values the test found (a write test finds none).
  using Test =
      std::function<std::int64_t(platform::Screen&, const RunState&, const CacheParameters&)>;
  Test l1_write, l1_read, l2_write, l2_read, ram_write, ram_read, alu_burn, fpu_burn;
  std::function<void(bool)> enable_timer2 = [](bool) {};

  // The real tests (the FPU burn on min(processors, 4) threads).
  DiagnosticEnvironment();
};

// "Test it". Each row's wrong values add up in state.ErrorsFound (cleared
// when the run starts). Whatever ends the run, Timer2 is disabled on the way
// out; an error propagates to the window's error guard.
void Button3Click(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                  const DiagnosticEnvironment& env);

// "Stop it": raises the flag (nothing when it is already raised), says so
// on the status line and pumps.
void Button5Click(platform::Screen& screen, RunState& state);

// One elapsed-time event: the count on the status line, and a pump.
void Timer2Timer(platform::Screen& screen, RunState& state);

}  // namespace diag
