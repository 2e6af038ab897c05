#pragma once
// The " Diagnostic " page's commands: "Test it" runs the checked rows, once
// or pass after pass while "Repeat checked" is checked; "Stop it" raises the
// stop flag every test polls; Timer2 counts the elapsed seconds.

#include <cstdint>
#include <functional>

#include "RunState.h"
#include "Screen.h"

namespace diag {

// The tests a pass calls and the machine services it needs; tests replace
// them with fakes.
struct DiagnosticEnvironment {
  using Test = std::function<void(platform::Screen&, const RunState&, const CacheParameters&)>;
  Test l1_write, l1_read, l2_write, l2_read, ram_write, ram_read, alu_burn, fpu_burn;
  std::function<void(bool)> enable_timer2 = [](bool) {};

  // The real tests (the FPU burn on min(processors, 4) threads).
  DiagnosticEnvironment();
};

// "Test it". Whatever ends the run, Timer2 is disabled on the way out; an
// error propagates to the window's error guard.
void Button3Click(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                  const DiagnosticEnvironment& env);

// "Stop it": raises the flag (nothing when it is already raised), says so
// on the status line and pumps.
void Button5Click(platform::Screen& screen, RunState& state);

// One elapsed-time event: the count on the status line, and a pump.
void Timer2Timer(platform::Screen& screen, RunState& state);

}  // namespace diag
