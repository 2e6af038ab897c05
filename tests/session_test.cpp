// SPDX-License-Identifier: GPL-3.0-or-later
// The engine session both front ends hold: which RUN becomes the record,
// where it is saved, when the diagnostic's seconds count, what a request
// gives the diagnostic, and the settings' stored values.

#include "Session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

#include "AppError.h"
#include "FakeMachine.h"
#include "RecordingScreen.h"
#include "ResultJson.h"
#include "ResultStore.h"
#include "RunRecord.h"
#include "ScratchFolder.h"
#include "Settings.h"

namespace {

namespace fs = std::filesystem;
using platform::Control;
using testing_support::RecordingScreen;

std::chrono::system_clock::time_point At(std::int64_t seconds) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// The last entry of the screen's log that a worker's posted update did not
// write (those run inside a pump, after its entry).
std::string LastUnposted(const RecordingScreen& screen) {
  for (auto it = screen.log.rbegin(); it != screen.log.rend(); ++it)
    if (!it->starts_with("posted:")) return *it;
  return {};
}

// A complete RUN becomes the record with its own start; a RUN an error ends
// keeps the one before, and only a complete one is saved.
TEST(SessionTest, OnlyACompleteRunBecomesTheRecord) {
  RecordingScreen screen;
  session::Session session(screen, "velistra");
  session.ProbeMachine(testing_support::FakeStartup());
  session.Identify(testing_support::FakeStartup());
  EXPECT_FALSE(session.last_run());

  session.RunBenchmark(testing_support::FakeBenchmark(1000), At(1'767'225'600), true);
  ASSERT_TRUE(session.last_run());
  const results::ResultRecord first = *session.last_run();
  EXPECT_EQ(first.program, "velistra");
  EXPECT_EQ(first.time, "2026-01-01T00:00:00Z");
  EXPECT_EQ(first.processor.name, "Test CPU 3000");
  EXPECT_EQ(first.processor.l1.bytes, 32768);
  EXPECT_EQ(first.benchmark.total_score, session.results().TotalScore);
  EXPECT_FALSE(first.benchmark.groups[0].rows[0].explanation.empty());  // asked for
  // The pump after the run: the last workers' sums are in their slots.
  EXPECT_EQ(LastUnposted(screen), "Pump");
  EXPECT_EQ(screen.Text(Control::Panel49), std::to_string(first.benchmark.groups[2].rows[7].mark));

  // Kernels of 0 ms end the run with "Division by zero".
  EXPECT_THROW(session.RunBenchmark(testing_support::FakeBenchmark(0), At(1'767'229'200)),
               platform::AppError);
  ASSERT_TRUE(session.last_run());
  EXPECT_EQ(*session.last_run(), first);
  EXPECT_EQ(LastUnposted(screen), "Pump");  // the pump comes also after an error

  const std::string folder = testing_support::ScratchFolder("session_save");
  fs::remove_all(folder);
  const std::string path = session.SaveLastRun(folder);
  EXPECT_EQ(session.last_run_file(), path);
  EXPECT_EQ(fs::path(path).filename(), results::SuggestedFileName(first));
  EXPECT_EQ(results::LoadRecord(path), first);
  session.SaveLastRunAs(folder + "/mine");
  EXPECT_EQ(results::LoadRecord(folder + "/mine.json"), first);

  // The next complete RUN is not saved until asked.
  session.RunBenchmark(testing_support::FakeBenchmark(1000), At(1'767'229'200));
  EXPECT_EQ(session.last_run()->time, "2026-01-01T01:00:00Z");
  EXPECT_EQ(session.last_run_file(), "");
  fs::remove_all(folder);
}

// The clock's half-second pause runs beside the sweep, not after it: the
// sweep's first block finds the measurement under way, and the activation
// shows its reading.
TEST(SessionTest, TheClocksPauseOverlapsTheSweep) {
  RecordingScreen screen;
  session::Session session(screen, "velistra");
  std::mutex mutex;
  std::condition_variable changed;
  bool clock_started = false;
  std::optional<bool> overlapped;
  sysinfo::StartupEnvironment env = testing_support::FakeStartup();
  const sysinfo::BlockTimer time_block = env.time_block;
  env.time_block = [&](std::size_t bytes) {
    if (!overlapped) {
      std::unique_lock lock(mutex);
      overlapped = changed.wait_for(lock, std::chrono::seconds(10), [&] { return clock_started; });
    }
    return time_block(bytes);
  };
  env.measure_clock = [&] {
    {
      const std::lock_guard lock(mutex);
      clock_started = true;
    }
    changed.notify_all();
    return sysinfo::ClockReading{"2446.164", 2446.164e6};
  };
  session.ProbeMachine(env);
  session.Identify(env);
  ASSERT_TRUE(overlapped);
  EXPECT_TRUE(*overlapped);
  EXPECT_EQ(screen.Text(Control::Panel10), "2446.164 Mhz");
  EXPECT_EQ(session.identification().ClockHz, 2446.164e6);
  EXPECT_EQ(session.measured_clock_text(), "2446.164");
}

// The elapsed-time timer's ticks count only while "Test it" runs and no
// stop was asked for.
TEST(SessionTest, ElapsedSecondsCountOnlyWhileTheDiagnosticRuns) {
  RecordingScreen screen;
  session::Session session(screen, "velistra");
  session.ElapsedTimeTick();
  EXPECT_EQ(session.diagnostic_state().ElapsedSeconds, 0);

  diag::DiagnosticEnvironment env;
  env.hardware = {};
  std::int64_t seen_in_row_2 = -1;
  const auto row = [&](int n) {
    return [&, n](platform::Screen&, const diag::RunState& state, const diag::CacheParameters&) {
      session.ElapsedTimeTick();
      if (n == 2) {
        seen_in_row_2 = state.ElapsedSeconds;
        session.RequestStop();
        session.ElapsedTimeTick();  // after "Stop it": not counted
      }
      return std::int64_t{0};
    };
  };
  env.l1_write = row(1);
  env.l1_read = row(2);
  screen.checked[Control::CheckBox2] = true;  // row 1
  screen.checked[Control::CheckBox1] = true;  // row 2
  session.RunDiagnostic({}, env);
  EXPECT_EQ(seen_in_row_2, 2);
  EXPECT_EQ(session.diagnostic_state().ElapsedSeconds, 2);
  EXPECT_TRUE(session.diagnostic_state().StopFlag);

  session.ElapsedTimeTick();  // after the run
  EXPECT_EQ(session.diagnostic_state().ElapsedSeconds, 2);
}

// What a request gives the diagnostic: the caches start-up found, the RAM
// block in elements, and the threads (one per processor for "all").
TEST(SessionTest, RequestsBecomeTheDiagnosticsParameters) {
  RecordingScreen screen;
  session::Session session(screen, "velistra");
  session.ProbeMachine(testing_support::FakeStartup());
  const auto request = [](std::int32_t threads, std::int64_t ram_bytes = 64 << 20,
                          std::vector<int> processors = {}) {
    session::DiagnosticRequest r;
    r.threads = threads;
    r.ram_bytes = ram_bytes;
    r.processors = std::move(processors);
    return r;
  };
  const diag::CacheParameters p = session.CacheParametersFor(request(3, std::int64_t{64} << 20));
  EXPECT_EQ(p.L1CacheSize, session.probe().L1CacheSize);
  EXPECT_EQ(p.L2CacheSize, session.probe().L2CacheSize);
  EXPECT_GT(p.L1CacheSize, 0);
  EXPECT_EQ(p.L1CacheSpeed, session.probe().L1CacheSpeed);
  EXPECT_EQ(p.RamBlockElements, std::int64_t{8} << 20);
  EXPECT_EQ(p.Threads, 3);
  EXPECT_EQ(session.CacheParametersFor(request(session::kAllProcessors)).Threads,
            session::ThreadsFor(session::kAllProcessors));
  // Chosen processors: one thread on each, whatever the count says.
  EXPECT_EQ(session.CacheParametersFor(request(1, 64 << 20, {0, 2, 5})).Threads, 3);
  EXPECT_GE(session::ThreadsFor(session::kAllProcessors), 1);
}

// The RAM write row's random fill: a run given a seed writes exactly what an
// earlier run with that seed wrote; runs without one draw their own.
TEST(SessionTest, ASeedRepeatsARunsRandomFillAndRunsWithoutOneDiffer) {
  RecordingScreen screen;
  session::Session session(screen, "velistra");
  screen.checked[Control::CheckBox4] = true;  // RAM Controler write
  const auto random_fill = [&](std::optional<std::uint64_t> seed) {
    std::vector<std::vector<std::int64_t>> blocks;
    diag::StressSeams seams;
    seams.after_write = [&blocks](diag::Block& b, std::int64_t) {
      blocks.emplace_back(b.data(), b.data() + b.size());
    };
    diag::DiagnosticSizes sizes;
    sizes.ram_steps = 1;
    diag::DiagnosticEnvironment env(sizes, seams);
    env.hardware = {};
    session::DiagnosticRequest request;
    request.ram_bytes = 64 * 8;
    request.seed = seed;
    session.RunDiagnostic(request, env);
    // The write passes of the check after the step: offsets, complement,
    // then the random series.
    EXPECT_GE(blocks.size(), 3u);
    return blocks.size() >= 3 ? blocks[blocks.size() - 2] : std::vector<std::int64_t>{};
  };
  const std::vector<std::int64_t> first = random_fill(0x1234);
  EXPECT_EQ(session.diagnostic_state().Seed, 0x1234u);
  EXPECT_EQ(random_fill(0x1234), first);
  EXPECT_NE(random_fill(0x1235), first);
  const std::vector<std::int64_t> fresh = random_fill(std::nullopt);
  const std::uint64_t drawn = session.diagnostic_state().Seed;
  EXPECT_NE(random_fill(std::nullopt), fresh);
  EXPECT_NE(session.diagnostic_state().Seed, drawn);
  EXPECT_EQ(random_fill(drawn), fresh);
}

// A stored threads setting: the program writes 1 or 0 (all processors);
// anything else, or nothing, counts as the default.
TEST(SessionSettingsTest, StoredThreadsSetting) {
  const struct {
    std::optional<std::int64_t> stored;
    std::int32_t used;
  } cases[] = {{std::nullopt, 1}, {1, 1}, {0, 0}, {2, 1}, {-1, 1}, {std::int64_t{1} << 33, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(session::DiagnosticThreadsSetting(c.stored), c.used)
        << (c.stored ? std::to_string(*c.stored) : "none");
}

// The record's document with the parts a run reached, its header the same
// whatever the parts.
TEST(SessionTest, RecordDocumentHasThePartsARunReached) {
  results::ResultRecord record;
  record.program = "velistra-report";
  record.version = "2.0.0";
  record.time = "2026-01-01T00:00:00Z";
  const results::Json header = results::RecordJson(record, {false, false});
  EXPECT_EQ(header, results::Json::parse(R"({"program": "velistra-report", "version": "2.0.0",
      "time": "2026-01-01T00:00:00Z", "format_version": 3})"));
  const results::Json whole = results::RecordJson(record);
  EXPECT_TRUE(whole.contains("processor"));
  EXPECT_TRUE(whole.contains("benchmark"));
  EXPECT_FALSE(results::RecordJson(record, {true, false}).contains("benchmark"));
}

}  // namespace
