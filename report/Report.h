// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// velistra-report: the window's measurements on a text screen, printed as
// lines or as one JSON document.

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Affinity.h"
#include "BenchmarkRun.h"
#include "DiagnosticRun.h"
#include "MemoryStatus.h"
#include "ResultStore.h"
#include "Startup.h"

namespace report {

// The machine as the report uses it; tests replace any piece.
struct ReportEnvironment {
  sysinfo::StartupEnvironment startup;
  bench::BenchmarkSetup benchmark;
  diag::DiagnosticEnvironment diagnostic;
  std::function<platform::MemoryStatus()> memory_status = [] {
    return platform::ReadMemoryStatus();
  };
  // The time of the run.
  std::function<std::chrono::system_clock::time_point()> now = std::chrono::system_clock::now;
  // Whether standard error is a terminal (progress is shown there).
  std::function<bool()> progress_to_terminal = [] { return false; };
  // Turns the catching of Ctrl-C (and SIGTERM, SIGHUP) on for the time of
  // a diagnostic run, and off again; asked at every pump meanwhile whether
  // one came.
  std::function<void(bool)> catch_interrupts = [](bool) {};
  std::function<bool()> interrupt_requested = [] { return false; };
  // Told what the program is about to do ("start-up", "the benchmark", ...,
  // "writing the report"; texts that live as long as the program), for the
  // line a signal that ends the program leaves.
  std::function<void(const char*)> entering = [](const char*) {};
  // The folder result files are saved in.
  std::function<std::string()> results_folder = [] { return results::ResultsFolder(); };
  // The processors the program may use (online ones only): the most
  // threads --threads takes, and what --processors may choose from.
  std::function<std::vector<int>()> allowed_processors = platform::AllowedProcessors;
  // The clock --duration is measured by.
  std::function<std::chrono::steady_clock::time_point()> steady_now =
      std::chrono::steady_clock::now;
};

// The whole program: parses the command line, runs the parts asked for,
// writes the report to `out`, progress and errors to `err`, and returns the
// exit status (see CommandLine.h).
int RunReport(int argc, const char* const* argv, const ReportEnvironment& env, std::ostream& out,
              std::ostream& err);

}  // namespace report
