// SPDX-License-Identifier: GPL-3.0-or-later
// The burn tests, the RAM read test and the RAM checks at their real sizes,
// two steps (or one call) each: no errors on a sound machine, the texts in
// their usual order with keep-alive pumps between them, and the time a
// step takes and the longest stretch without a pump, printed. And a real
// count of more than 2^32 wrong values, shown exactly. Slow: runs under its
// own label.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "Processors.h"
#include "RecordingScreen.h"
#include "Stress.h"

using namespace diag;
using testing_support::RecordingScreen;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSteps = 2;

RunState Running() {
  RunState state;
  state.StopFlag = false;
  return state;
}

// Logs like the recording screen and measures the longest time between two
// pumps.
class GapScreen : public RecordingScreen {
 public:
  void Pump() override {
    const auto now = Clock::now();
    longest_ms =
        std::max(longest_ms, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
    RecordingScreen::Pump();
  }
  Clock::time_point last = Clock::now();
  double longest_ms = 0;
};

// Runs the test on the screen and prints its milliseconds per step and the
// longest stretch without a pump.
void TimeSteps(const char* name, GapScreen& screen, int steps,
               const std::function<void(GapScreen&)>& run) {
  const auto start = Clock::now();
  screen.last = start;
  run(screen);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("%-12s %8.1f ms per step, longest without a pump %6.1f ms\n", name, ms / steps,
              screen.longest_ms);
}

std::vector<std::string> Texts(const std::vector<std::string>& log) {
  std::vector<std::string> texts;
  for (const auto& e : log)
    if (e != "Pump") texts.push_back(e);
  return texts;
}

// Each text comes right after a pump of its own, in the usual order;
// keep-alive pumps may stand between.
void ExpectTextsAfterPumps(const std::vector<std::string>& log,
                           const std::vector<std::string>& texts) {
  EXPECT_EQ(Texts(log), texts);
  EXPECT_GT(std::count(log.begin(), log.end(), "Pump"), static_cast<long>(texts.size()));
}

TEST(DiagFullSize, AluFermaTestStepsWithoutErrors) {
  AluBurnSize size;
  size.steps = kSteps;
  GapScreen screen;
  TimeSteps("AluFerma", screen, kSteps,
            [&](GapScreen& s) { EXPECT_EQ(AluFermaTest(s, Running(), size), 0); });
  EXPECT_EQ(screen.log.front(), "Pump");
  ExpectTextsAfterPumps(screen.log, {"Panel58=done 0%", "Panel58=done 1%"});
}

TEST(DiagFullSize, FpuBurnTestStepsWithoutErrors) {
  FpuBurnSize size;
  size.steps = kSteps;
  const std::uint8_t threads = platform::ProcessorCount();
  std::printf("FpuBurn with %d threads\n", int{threads});
  GapScreen screen;
  TimeSteps("FpuBurn", screen, kSteps,
            [&](GapScreen& s) { EXPECT_EQ(FpuBurnTest(s, Running(), threads, size), 0); });
  EXPECT_EQ(screen.log[1], "Pump");
  ExpectTextsAfterPumps(screen.log, {"Panel59=done 0%", "Panel59=done 1%"});
}

TEST(DiagFullSize, RamReadTestStepsWithoutErrors) {
  RamTestSize size;
  size.steps = kSteps;
  GapScreen screen;
  TimeSteps("RamRead", screen, kSteps,
            [&](GapScreen& s) { EXPECT_EQ(RamReadTest(s, Running(), size), 0); });
  EXPECT_EQ(screen.log[1], "Pump");
  ExpectTextsAfterPumps(screen.log, {"Panel57=done 0%", "Panel57=done 1%"});
}

TEST(DiagFullSize, RamChecksWithoutErrors) {
  for (const RamCheck check : {RamCheck::kAddressesAndRandom, RamCheck::kWalkingBits}) {
    const bool addresses = check == RamCheck::kAddressesAndRandom;
    GapScreen screen;
    TimeSteps(addresses ? "RamAddresses" : "RamWalking", screen, 1, [&](GapScreen& s) {
      EXPECT_EQ(RamCheckTest(s, Running(), platform::Control::Panel57, check), 0);
    });
    EXPECT_EQ(Texts(screen.log).size(), addresses ? 4u : 130u);
  }
}

TEST(DiagFullSize, ACountAbove32BitsIsShownExactly) {
  // Every element of a 32 KB block is wrong from step 1 on: 100 steps of
  // 10486 repetitions over 4096 elements meet 4295065600 wrong values, more
  // than 2^32, with the status line showing each step's count before it.
  GapScreen screen;
  Findings findings;
  const std::int64_t found = L1ReadTest(screen, Running(), 32768, 5243,
                                        {.tamper =
                                             [](int step, Block& block) {
                                               if (step != 1) return;
                                               for (std::size_t i = 0; i < block.size(); ++i)
                                                 block[static_cast<std::int64_t>(i)] = 2;
                                             }},
                                        &findings);
  EXPECT_EQ(found, 4295065600);
  EXPECT_EQ(findings.count(), 4295065600);
  EXPECT_EQ(screen.Text(platform::Control::Label64), "Errors found: 4252114944");  // 99 steps
}

}  // namespace
