// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include <random>

#include "ResultJson.h"
#include "ResultStore.h"
#include "RunRecord.h"
#include "Settings.h"

namespace session {

namespace {

// A seed no other run is likely to draw: from the system's random source,
// so that machines screened at the same moment write different series.
std::uint64_t FreshSeed() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) | source();
}

}  // namespace

Session::Session(platform::Screen& screen, std::string program)
    : screen_(screen), program_(std::move(program)) {}

void Session::ProbeMachine(const sysinfo::StartupEnvironment& env) {
  // The clock's pause only waits: it runs on a thread of its own beside the
  // sweep, which keeps its processor to itself, and the activation takes
  // the reading.
  clock_ = std::async(std::launch::async, env.measure_clock);
  sysinfo::RunStartupProbing(screen_, probe_, env);
}

void Session::Identify(const sysinfo::StartupEnvironment& env) {
  const sysinfo::ClockReading clock = clock_.valid() ? clock_.get() : env.measure_clock();
  sysinfo::ShowIdentification(screen_, identification_, MeasuredClockText, diag_state_.StopFlag,
                              clock, env);
}

void Session::RefreshMemory(const platform::MemoryStatus& status,
                            const std::function<sysinfo::ClockReading()>& measure_clock) {
  sysinfo::RefreshMemoryPage(screen_, memory_page_, status, MeasuredClockText, measure_clock);
}

void Session::RunBenchmark(const bench::BenchmarkSetup& setup,
                           std::chrono::system_clock::time_point started, bool explain) {
  try {
    bench::RunBenchmark(screen_, results_, MeasuredClockText, setup);
  } catch (...) {
    // The workers are joined by now; their last posts still show.
    screen_.Pump();
    throw;
  }
  // The sums the last workers posted reach their slots first.
  screen_.Pump();
  last_run_ = Record(started, explain);
  last_run_started_ = started;
  last_run_file_.clear();
}

results::Benchmark Session::CurrentBenchmark(bool explain) const {
  return results::MakeBenchmark(results_, explain);
}

diag::CacheParameters Session::CacheParametersFor(const DiagnosticRequest& request) const {
  diag::CacheParameters caches{probe_.L1CacheSize, probe_.L1CacheSpeed, probe_.L2CacheSize,
                               probe_.L2CacheSpeed};
  caches.RamBlockElements = request.ram_bytes / 8;
  caches.Threads = request.processors.empty()
                       ? ThreadsFor(request.threads)
                       : static_cast<std::int32_t>(request.processors.size());
  return caches;
}

void Session::RunDiagnostic(const DiagnosticRequest& request,
                            const diag::DiagnosticEnvironment& env) {
  const diag::CacheParameters caches = CacheParametersFor(request);
  diagnostic_running_ = true;
  struct Over {
    bool& running;
    ~Over() { running = false; }
  } over{diagnostic_running_};
  diag_state_.Topology = probe_.Topology;
  diag_state_.Seed = request.seed ? *request.seed : FreshSeed();
  diag::DiagnosticEnvironment run = env;
  run.retests = request.retests;
  if (!request.processors.empty()) {
    run.placement.thread_processors = [list = request.processors] { return list; };
    run.placement.row_processor = [first = request.processors.front()] { return first; };
  }
  diag::StartDiagnostic(screen_, diag_state_, caches, run);
}

void Session::RequestStop() {
  diag::RequestStop(screen_, diag_state_);
}

void Session::ElapsedTimeTick() {
  // A tick that arrives after the run's end counts nothing; nor does one
  // after "Stop it", whose message stays on the status line while the pass
  // winds down.
  if (!diagnostic_running_ || diag_state_.StopFlag) return;
  diag::ShowElapsedTime(screen_, diag_state_);
}

results::ResultRecord Session::Record(std::chrono::system_clock::time_point started,
                                      bool explain) const {
  return results::MakeRecord(program_, started, probe_, identification_, results_, explain);
}

void Session::SetLastRunBenchmark(results::Benchmark benchmark) {
  if (last_run_) last_run_->benchmark = std::move(benchmark);
}

std::string Session::SaveLastRun(const std::string& folder) {
  last_run_file_ = results::SaveRecord(*last_run_, folder, last_run_started_);
  return last_run_file_;
}

void Session::SaveLastRunAs(const std::string& path) const {
  // A chooser that added no extension leaves the file where the result
  // lists (*.json) would hide it.
  results::SaveFileAs(results::WithJsonExtension(path), results::RecordText(*last_run_));
}

}  // namespace session
