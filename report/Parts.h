// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report's parts as the window's pages show them, read back from the
// text screen and the engine session's typed state: the CPU Info page, the
// Ram Info page, the CPU Benchmark page and the diagnostic; and "Test it"
// with the command line's choice of rows standing for the check boxes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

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
};

// "Test it" with the selection's boxes; interrupt_requested is asked at
// every pump, and a request acts as a click on "Stop it". Throws what the
// engine throws; what was written stays on the screen.
void RunDiagnostic(TextScreen& screen, session::Session& session,
                   const DiagnosticSelection& selection, const diag::DiagnosticEnvironment& env,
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
