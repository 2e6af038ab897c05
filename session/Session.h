// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One engine session: what the engine keeps between the commands of one
// program (what start-up found, the clock's text, the Ram Info page's last
// figures, the benchmark's results, the diagnostic's state, the record of
// the last complete RUN) and the commands both front ends give it. The
// window and velistra-report each hold one and write through its screen;
// neither keeps engine state of its own.
//
// Every call runs on the thread that owns the session (the window's engine
// thread, the report's only thread). An error a command raises propagates
// after what it wrote stays on the screen.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "BenchmarkRun.h"
#include "DiagnosticRun.h"
#include "MemoryPage.h"
#include "MemoryStatus.h"
#include "ProbeResults.h"
#include "ResultRecord.h"
#include "Results.h"
#include "RunState.h"
#include "Screen.h"
#include "Startup.h"

namespace session {

// How "Test it" runs: the threads each row runs on at once (0: one per
// processor the program may use) and the RAM rows' block, which under full
// load the threads share out.
struct DiagnosticRequest {
  std::int32_t threads = 1;
  std::int64_t ram_bytes = diag::kRamBlockElements * 8;
  // The processors the full load runs on, one thread each (threads is then
  // their count); empty: as threads says, on the processors the program may
  // use.
  std::vector<int> processors;
  // The seed of the run's random fill; none: a fresh one is drawn.
  std::optional<std::uint64_t> seed;
  // How often a row that met wrong values in a pass runs again on each
  // processor that met them.
  std::int32_t retests = 0;
};

class Session {
 public:
  // `program` names the front end in result records ("velistra").
  Session(platform::Screen& screen, std::string program);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The show event: the start-up probing, with the splash standing alone.
  // The clock's measurement starts with it, on a thread of its own.
  void ProbeMachine(const sysinfo::StartupEnvironment& env);
  // The activation: the clock (the reading the probing started, waited
  // for) and the processor's record.
  void Identify(const sysinfo::StartupEnvironment& env);
  // One refresh of the Ram Info page.
  void RefreshMemory(const platform::MemoryStatus& status,
                     const std::function<sysinfo::ClockReading()>& measure_clock);

  // RUN, started at `started`, then one more pump for the sums the last
  // workers posted (also when an error ended it). A complete run becomes
  // the last run's record; with `explain` its rows say what their marks
  // stand for.
  void RunBenchmark(const bench::BenchmarkSetup& setup,
                    std::chrono::system_clock::time_point started, bool explain = false);
  // The benchmark's results as a record's part, as far as the last RUN got.
  results::Benchmark CurrentBenchmark(bool explain) const;

  // "Test it" with the page's check boxes as the screen answers them.
  void RunDiagnostic(const DiagnosticRequest& request, const diag::DiagnosticEnvironment& env);
  // "Stop it".
  void RequestStop();
  // One tick of the elapsed-time timer: counted only while the diagnostic
  // runs and no stop was asked for.
  void ElapsedTimeTick();
  // The cache rows' sizes and speeds as start-up found them, for a request.
  diag::CacheParameters CacheParametersFor(const DiagnosticRequest& request) const;

  // The record a run started at `started` makes of what the session holds:
  // program, version, time, the processor, the benchmark.
  results::ResultRecord Record(std::chrono::system_clock::time_point started, bool explain) const;
  // The last complete RUN's record; nothing before one.
  const std::optional<results::ResultRecord>& last_run() const { return last_run_; }
  // Where the last RUN was saved; "" when it was not.
  const std::string& last_run_file() const { return last_run_file_; }
  // Replaces the last run's benchmark part (a repeated run's spread).
  void SetLastRunBenchmark(results::Benchmark benchmark);
  // Saves the last run in `folder` under its time; returns the file's path.
  // Throws results::SaveError.
  std::string SaveLastRun(const std::string& folder);
  // Saves the last run as the file at `path` (".json" added when it has no
  // extension). Throws results::SaveError.
  void SaveLastRunAs(const std::string& path) const;

  const sysinfo::ProbeResults& probe() const { return probe_; }
  const sysinfo::Identification& identification() const { return identification_; }
  const sysinfo::MemoryPageState& memory_page() const { return memory_page_; }
  const bench::Results& results() const { return results_; }
  const diag::RunState& diagnostic_state() const { return diag_state_; }
  const std::string& measured_clock_text() const { return MeasuredClockText; }

 private:
  platform::Screen& screen_;
  std::string program_;
  // The clock's reading while it is taken, from the probing to the
  // activation.
  std::future<sysinfo::ClockReading> clock_;
  sysinfo::ProbeResults probe_;
  sysinfo::Identification identification_;
  // The last clock measurement's text; empty until the clock is measured.
  std::string MeasuredClockText;
  sysinfo::MemoryPageState memory_page_;
  bench::Results results_;
  diag::RunState diag_state_;
  // The diagnostic runs (its elapsed seconds count).
  bool diagnostic_running_ = false;
  std::optional<results::ResultRecord> last_run_;
  std::chrono::system_clock::time_point last_run_started_;
  std::string last_run_file_;
};

}  // namespace session
