// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's parts, each run through the engine on the text screen exactly
// as the window's handlers run it, then read back from the screen and the
// engine's state: the start-up probing (the CPU Info page), one refresh of
// the Ram Info page, a RUN, and a diagnostic run.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "BenchmarkRun.h"
#include "DiagnosticRun.h"
#include "MemoryPage.h"
#include "MemoryStatus.h"
#include "ProbeResults.h"
#include "ReportData.h"
#include "Results.h"
#include "Startup.h"
#include "TextScreen.h"

namespace report {

// What the window owns between its handlers.
struct Session {
  TextScreen screen;
  sysinfo::ProbeResults probe;
  sysinfo::Identification identification;
  std::string measured_clock_text;
  sysinfo::MemoryPageState memory_page;
  bench::Results results;
  diag::RunState diag_state;
};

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
};

// The threads a selection's rows run on.
std::int32_t ThreadsOf(const DiagnosticSelection& selection);

// Each throws what the engine throws; what was written stays on the screen.
// The show event and then the activation of the main window.
void RunStartup(Session& session, const sysinfo::StartupEnvironment& env);
// One Timer1 event of the Ram Info page.
void ReadMemory(Session& session, const platform::MemoryStatus& status,
                const std::function<sysinfo::ClockReading()>& measure_clock);
// RUN, then one more pump for the sums the last workers posted.
void RunBench(Session& session, const bench::BenchmarkSetup& setup);
// "Test it" with the selection's boxes; interrupt_requested is asked at
// every pump, and a request acts as a click on "Stop it".
void RunDiagnostic(Session& session, const DiagnosticSelection& selection,
                   const diag::DiagnosticEnvironment& env,
                   const std::function<bool()>& interrupt_requested);

// What the pages show, for the text output.
CpuInfo CollectCpuInfo(const TextScreen& screen);
RamInfo CollectRamInfo(const TextScreen& screen);
BenchmarkPage CollectBenchmarkPage(const TextScreen& screen);
// The Ram Info page's last figures as values; none before a refresh.
std::optional<Memory> MemoryOf(const sysinfo::MemoryPageState& state);
Diagnostic CollectDiagnostic(const TextScreen& screen, const diag::RunState& state,
                             const DiagnosticSelection& selection);

}  // namespace report
