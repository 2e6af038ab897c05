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

const Control kSlots[8] = {Control::Panel42, Control::Panel43, Control::Panel44, Control::Panel45,
                           Control::Panel46, Control::Panel47, Control::Panel48, Control::Panel49};
const char* const kSlotNames[8] = {"Panel42", "Panel43", "Panel44", "Panel45",
                                   "Panel46", "Panel47", "Panel48", "Panel49"};

// Tests whose kernels report `elapsed` ms; constants 1000 * (test + 1).
MtTests FakeTests(std::function<std::int32_t(std::size_t test)> elapsed) {
  MtTests tests;
  for (std::size_t t = 0; t < 8; ++t)
    tests[t] = Row{[elapsed, t] { return elapsed(t); }, static_cast<std::int32_t>(1000 * (t + 1)),
                   kSlots[t]};
  return tests;
}

// What the window thread itself writes for n workers per test.
std::vector<std::string> ExpectedOwnLog(int n, std::int32_t score) {
  std::vector<std::string> log = {"Panel42=", "Pump"};
  for (int t = 0; t < 8; ++t) {
    for (int k = 1; k <= n; ++k) {
      log.push_back(std::string(kSlotNames[t]) + "=" + std::to_string(k));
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
    EXPECT_EQ(runs.load(), 8 * n) << n;
    // Test t's workers each add 100 * (t + 1): sum 100 * (t + 1) * n.
    std::int32_t total = 0;
    for (std::size_t t = 0; t < 8; ++t) {
      EXPECT_EQ(results.MtSum[t].load(), 100 * static_cast<int>(t + 1) * n) << n;
      total += results.MtSum[t].load();
    }
    EXPECT_EQ(results.MtScore, total / 8);
    EXPECT_EQ(screen.OwnLog(), ExpectedOwnLog(n, total / 8)) << n;

    // The posted updates reach the slots at the next pumps: after one more
    // pump every slot shows its test's sum.
    screen.Pump();
    for (std::size_t t = 0; t < 8; ++t)
      EXPECT_EQ(screen.Text(kSlots[t]), std::to_string(results.MtSum[t].load())) << n;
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
  EXPECT_EQ(results.MtSum[2].load(), 300);  // one mark of 3000 / 10
  EXPECT_EQ(results.MtSum[1].load(), 400);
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
  EXPECT_EQ(results.MtSum[0].load(), 2000000000);  // the first mark, not a wrapped sum
  EXPECT_EQ(screen.Text(Control::Panel43), "");    // the group stopped after test 1
}

TEST(MultiThreadGroupTest, ResetsSumsAndScoreAtTheStart) {
  RecordingScreen screen;
  Results results;
  for (auto& s : results.MtSum) s = 99999;
  results.MtScore = 77;
  RunMultiThreadGroup(screen, results, 1, FakeTests([](std::size_t) { return 0; }));
  for (auto& s : results.MtSum) EXPECT_EQ(s.load(), 0);  // every worker failed quietly
  EXPECT_EQ(results.MtScore, 0);
  EXPECT_EQ(screen.Text(Control::GroupBox3), "Multi Thread Speed: 0");
}

}  // namespace
