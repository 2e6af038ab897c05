// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's parts as the window's pages show them, read back from the
// text screen and the engine session's typed state: the CPU Info page, the
// Ram Info page, the CPU Benchmark page and the diagnostic; and "Test it"
// with the command line's choice of rows standing for the check boxes.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DiagnosticRun.h"
#include "MemoryPage.h"
#include "ReportData.h"
#include "Session.h"
#include "TextScreen.h"

namespace report {

// Which rows a diagnostic run covers (the check boxes) and how many passes
// it makes ("Repeat checked" stays checked until that many passes are done).
struct DiagnosticSelection {
  std::array<bool, diag::kRowCount> rows = diag::kEveryRow;
  std::int32_t passes = 1;
  // The RAM rows' block; under full load each thread gets an equal share.
  std::int64_t ram_bytes = diag::kRamBlockElements * 8;
  // The threads each row runs on at once; 0: one per processor the program
  // may use.
  std::int32_t threads = 1;
  // The processors the full load runs on, one thread each (threads is then
  // their count); empty: as threads says.
  std::vector<int> processors;
  // Passes repeat until this time is up (passes is then no limit); the pass
  // in flight at the deadline stops as "Stop it" would.
  std::optional<std::chrono::seconds> duration;
  // How often a row that met wrong values in a pass runs again on each
  // processor that met them.
  std::int32_t retests = 0;
  // The seed of the random fill; none: a fresh one.
  std::optional<std::uint64_t> seed;
};

// How a diagnostic run went, beside what the session's state keeps.
struct DiagnosticOutcome {
  double seconds = 0;    // the run's real time
  bool time_up = false;  // the duration ended it
};

// The clock a duration is measured by; tests pass a fake one.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// "Test it" with the selection's boxes; interrupt_requested is asked at
// every pump, and a request acts as a click on "Stop it". Throws what the
// engine throws; what was written stays on the screen.
// With a duration, passes go on while it lasts, and the first pump after it
// stops the run as "Stop it" would. `outcome` is filled in also when an
// error ends the run.
void RunDiagnostic(TextScreen& screen, session::Session& session,
                   const DiagnosticSelection& selection, const diag::DiagnosticEnvironment& env,
                   const std::function<bool()>& interrupt_requested, DiagnosticOutcome& outcome,
                   const SteadyClock& clock = std::chrono::steady_clock::now);

// A seed as the report gives it and --seed takes it back: "0x" and 16
// lower-case hexadecimal digits.
std::string SeedText(std::uint64_t seed);

// What the pages show, for the text output.
CpuInfo CollectCpuInfo(const TextScreen& screen);
RamInfo CollectRamInfo(const TextScreen& screen);
BenchmarkPage CollectBenchmarkPage(const TextScreen& screen);
// The Ram Info page's last figures as values; none before a refresh.
std::optional<Memory> MemoryOf(const sysinfo::MemoryPageState& state);
Diagnostic CollectDiagnostic(const TextScreen& screen, const diag::RunState& state,
                             const DiagnosticSelection& selection,
                             const DiagnosticOutcome& outcome = {});

}  // namespace report
