// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-thread group with fake kernels and fake processor counts: the
// window thread's exact sequence, the sums the workers add, the score.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "AppError.h"
#include "MultiThreadGroup.h"
#include "RecordingScreen.h"

using namespace bench;
using platform::Control;
using testing_support::RecordingScreen;

namespace {

// The group's tests, as many as the row table gives it.
const std::size_t kTests = static_cast<std::size_t>(GroupRowCount(Group::kMultiThread));

// Test t's slot and its accumulator in results.MtSum.
Control SlotOf(std::size_t t) {
  return RowAt(kMtFirstRow + static_cast<int>(t)).slot;
}
std::int32_t SumOf(const Results& results, std::size_t t) {
  return results.MtSum[static_cast<std::size_t>(kMtFirstRow) + t].load();
}

// Tests whose kernels report `elapsed` ms; constants 1000 * (test + 1).
MtTests FakeTests(std::function<std::int32_t(std::size_t test)> elapsed) {
  MtTests tests;
  for (std::size_t t = 0; t < kTests; ++t)
    tests.push_back(Row{[elapsed, t] { return elapsed(t); },
                        static_cast<std::int32_t>(1000 * (t + 1)), SlotOf(t)});
  return tests;
}

// What the window thread itself writes for n workers per test.
std::vector<std::string> ExpectedOwnLog(int n, std::int32_t score) {
  std::vector<std::string> log = {std::string(platform::ControlName(SlotOf(0))) + "=", "Pump"};
  for (std::size_t t = 0; t < kTests; ++t) {
    for (int k = 1; k <= n; ++k) {
      log.push_back(std::string(platform::ControlName(SlotOf(t))) + "=" + std::to_string(k));
      if (t == 0 && k % 2 == 0) log.push_back("Label54=MT Score " + std::to_string(k) + "T:");
      log.push_back("Pump");
    }
    if (t == 0 && n % 2 == 1) log.push_back("Label54=MT Score " + std::to_string(n) + "T:");
  }
  log.push_back("GroupBox3=Multi Thread Speed: " + std::to_string(score));
  return log;
}

TEST(MultiThreadGroupTest, SequencesForProcessorCounts) {
  for (const int n : {1, 2, 3, 6, 8}) {
    RecordingScreen screen;
    Results results;
    std::atomic<int> runs{0};
    RunMultiThreadGroup(screen, results, static_cast<std::uint8_t>(n), FakeTests([&](std::size_t) {
                          ++runs;
                          return 10;
                        }));
    EXPECT_EQ(runs.load(), static_cast<int>(kTests) * n) << n;
    // Test t's workers each add 100 * (t + 1): sum 100 * (t + 1) * n.
    std::int32_t total = 0;
    for (std::size_t t = 0; t < kTests; ++t) {
      EXPECT_EQ(SumOf(results, t), 100 * static_cast<int>(t + 1) * n) << n;
      total += SumOf(results, t);
    }
    const std::int32_t mean = total / static_cast<std::int32_t>(kTests);
    EXPECT_EQ(results.MtScore, mean);
    EXPECT_EQ(screen.OwnLog(), ExpectedOwnLog(n, mean)) << n;

    // The posted updates reach the slots at the next pumps: after one more
    // pump every slot shows its test's sum.
    screen.Pump();
    for (std::size_t t = 0; t < kTests; ++t)
      EXPECT_EQ(screen.Text(SlotOf(t)), std::to_string(SumOf(results, t))) << n;
    EXPECT_EQ(screen.Text(Control::Label54), "MT Score " + std::to_string(n) + "T:");
  }
}

TEST(MultiThreadGroupTest, WorkerWithZeroMillisecondsAddsNothing) {
  RecordingScreen screen;
  Results results;
  std::atomic<int> calls{0};
  // In test 3 the first worker to run reports 0 ms; its twin reports 10 ms.
  RunMultiThreadGroup(screen, results, 2, FakeTests([&](std::size_t t) {
                        if (t == 2 && calls++ == 0) return 0;
                        return 10;
                      }));
  EXPECT_EQ(SumOf(results, 2), 300);  // one mark of 3000 / 10
  EXPECT_EQ(SumOf(results, 1), 400);
  screen.Pump();
  EXPECT_EQ(screen.Text(Control::Panel44), "300");
}

TEST(MultiThreadGroupTest, ScoreFromSums) {
  // Constants chosen so that one worker's mark is the sum wanted:
  // 100, 200, ..., 700, 805 give 3605 div 8 = 450.
  RecordingScreen screen;
  Results results;
  MtTests tests = FakeTests([](std::size_t) { return 1; });
  const std::int32_t sums[8] = {100, 200, 300, 400, 500, 600, 700, 805};
  for (std::size_t t = 0; t < 8; ++t) tests[t].constant = sums[t];
  RunMultiThreadGroup(screen, results, 1, tests);
  EXPECT_EQ(results.MtScore, 450);
  EXPECT_EQ(screen.Text(Control::GroupBox3), "Multi Thread Speed: 450");
}

TEST(MultiThreadGroupTest, SumOverflowIsAnErrorOfTheRun) {
  RecordingScreen screen;
  Results results;
  MtTests tests = FakeTests([](std::size_t) { return 1; });
  tests[0].constant = 2000000000;  // two workers: 4e9 does not fit 32 bits
  EXPECT_THROW(RunMultiThreadGroup(screen, results, 2, tests), platform::AppError);
  EXPECT_EQ(SumOf(results, 0), 2000000000);      // the first mark, not a wrapped sum
  EXPECT_EQ(screen.Text(Control::Panel43), "");  // the group stopped after test 1
}

TEST(MultiThreadGroupTest, ResetsSumsAndScoreAtTheStart) {
  RecordingScreen screen;
  Results results;
  for (std::size_t t = 0; t < kTests; ++t) results.MtSum[kMtFirstRow + t] = 99999;
  results.MtScore = 77;
  RunMultiThreadGroup(screen, results, 1, FakeTests([](std::size_t) { return 0; }));
  for (std::size_t t = 0; t < kTests; ++t)
    EXPECT_EQ(SumOf(results, t), 0) << t;  // every worker failed quietly
  EXPECT_EQ(results.MtScore, 0);
  EXPECT_EQ(screen.Text(Control::GroupBox3), "Multi Thread Speed: 0");
}

}  // namespace
