// The burn tests and the RAM read test at their real sizes, two steps each:
// no errors on a sound machine, and the time a step takes. Slow: runs under
// its own label.

#include <gtest/gtest.h>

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

constexpr int kSteps = 2;

RunState Running() {
  RunState state;
  state.StopFlag = false;
  return state;
}

// Runs the test on the screen and prints its milliseconds per step.
void TimeSteps(const char* name, RecordingScreen& screen,
               const std::function<void(RecordingScreen&)>& run) {
  const auto start = std::chrono::steady_clock::now();
  run(screen);
  const auto ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-12s %8.1f ms per step\n", name, ms / kSteps);
}

TEST(DiagFullSize, AluFermaTestStepsWithoutErrors) {
  AluBurnSize size;
  size.steps = kSteps;
  RecordingScreen screen;
  TimeSteps("AluFerma", screen, [&](RecordingScreen& s) { AluFermaTest(s, Running(), size); });
  EXPECT_EQ(screen.log,
            (std::vector<std::string>{"Pump", "Panel58=done 0%", "Pump", "Panel58=done 1%"}));
}

TEST(DiagFullSize, FpuBurnTestStepsWithoutErrors) {
  FpuBurnSize size;
  size.steps = kSteps;
  const std::uint8_t threads = platform::ProcessorCount();
  std::printf("FpuBurn with %d threads\n", int{threads});
  RecordingScreen screen;
  TimeSteps("FpuBurn", screen,
            [&](RecordingScreen& s) { FpuBurnTest(s, Running(), threads, size); });
  EXPECT_EQ(screen.log,
            (std::vector<std::string>{"Panel59=done 0%", "Pump", "Panel59=done 1%", "Pump"}));
}

TEST(DiagFullSize, RamReadTestStepsWithoutErrors) {
  RamTestSize size;
  size.steps = kSteps;
  RecordingScreen screen;
  TimeSteps("RamRead", screen, [&](RecordingScreen& s) { RamReadTest(s, Running(), size); });
  EXPECT_EQ(screen.log, (std::vector<std::string>{"Panel57=done 0%", "Pump", "Pump",
                                                  "Panel57=done 1%", "Pump", "Pump"}));
}

}  // namespace
