// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The " Diagnostic " page's commands: "Test it" runs the checked rows, once
// or pass after pass while "Repeat checked" is checked; "Stop it" raises the
// stop flag every test polls; Timer2 counts the elapsed seconds.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Affinity.h"
#include "DiagnosticRows.h"
#include "RunState.h"
#include "Screen.h"
#include "Stress.h"

namespace diag {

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

// Where the rows' tests run: the processor a row on one thread is held on
// for the row (-1: left where it runs), and the processors the threads of a
// row under full load and the FPU burn's workers are held on in turn (none:
// left where they run). The real choice looks at each processor's load for
// a few milliseconds per row; fake runs choose nothing.
struct RowPlacement {
  std::function<int()> row_processor = [] { return platform::QuietestProcessor(); };
  std::function<std::vector<int>()> thread_processors = platform::AllowedProcessors;
};

// The tests a pass calls (one per row, DiagnosticRows.h) and the machine
// services it needs; tests replace them with fakes.
struct DiagnosticEnvironment : DiagnosticTests {
  using Test = RowTest;
  std::function<void(bool)> enable_timer2 = [](bool) {};
  // The hardware's own reports, read over the run.
  HardwareWatching hardware = HardwareWatching::Machine();
  RowPlacement placement;
  // After a pass in which a row met wrong values: how many times it runs
  // again on each processor that met them, alone on it (0: never).
  std::int32_t retests = 0;

  // The real tests (the FPU burn on min(processors, 4) threads); the RAM
  // rows run their checks after their steps. Sizes and seams are for
  // tests and measuring programs that put faults under the real tests.
  DiagnosticEnvironment();
  DiagnosticEnvironment(const DiagnosticSizes& sizes, const StressSeams& seams,
                        std::function<std::uint8_t()> processor_count = {});
};

// "Test it". Each row's wrong values add up in state.ErrorsFound, the first
// of them in state.FirstWrongValue, and by processor in
// state.ErrorsByProcessor (all cleared when the run starts, when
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
// the run starts. A row on one thread is held on one processor
// (env.placement) for as long as it runs, and its load names it; under full
// load every thread of a row, and the FPU burn's workers, are held on
// processors in turn.
void StartDiagnostic(platform::Screen& screen, RunState& state, const CacheParameters& caches,
                     const DiagnosticEnvironment& env);

// "Stop it": raises the flag (nothing when it is already raised), says so
// on the status line and pumps.
void RequestStop(platform::Screen& screen, RunState& state);

// One elapsed-time event: the count on the status line, and a pump.
void ShowElapsedTime(platform::Screen& screen, RunState& state);

}  // namespace diag
