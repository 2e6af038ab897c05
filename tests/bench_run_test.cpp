// The RUN frame and the ALU group with fake kernels: the exact sequence of
// captions and pumps, the mark arithmetic and the error path.

#include <gtest/gtest.h>

#include <vector>

#include "AppError.h"
#include "BenchmarkRun.h"
#include "RecordingScreen.h"

using namespace bench;
using platform::Control;
using testing_support::RecordingScreen;

namespace {

// The real rows' constants and slots with kernels that report fixed times.
GroupRows FakeAluRows(const std::vector<std::int32_t>& elapsed_ms) {
  GroupRows rows = AluRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int32_t t = elapsed_ms[i];
    rows[i].kernel = [t] { return t; };
  }
  return rows;
}

// Times that give the marks 10, 10, 10, 10, 10, 10, 10, 13 with the real
// constants (constant / t truncates).
const std::vector<std::int32_t> kTimesForMarks10And13 = {1900000, 2200000, 2150000, 2450000,
                                                         2800000, 2400000, 2300000, 2269230};

TEST(MarkTest, ConstantDividedByElapsedTruncating) {
  EXPECT_EQ(Mark(19000000, 1000), 19000);
  EXPECT_EQ(Mark(29500000, 1000), 29500);
  EXPECT_EQ(Mark(19000000, 7), 2714285);
  EXPECT_THROW(Mark(19000000, 0), platform::AppError);
}

TEST(BenchmarkRunTest, ResetsStatusPumpThenRowsAndCaption) {
  RecordingScreen screen;
  Results results;
  BenchmarkKernels kernels{FakeAluRows(kTimesForMarks10And13)};
  RunBenchmark(screen, results, kernels);

  std::vector<std::string> expected;
  for (const char* slot :
       {"Panel25", "Panel26", "Panel27", "Panel28", "Panel29", "Panel30", "Panel31", "Panel32",
        "Panel33", "Panel34", "Panel35", "Panel36", "Panel37", "Panel38", "Panel39", "Panel40",
        "Panel42", "Panel43", "Panel44", "Panel45", "Panel46", "Panel47", "Panel48", "Panel49",
        "Label56", "Label57", "Label58", "Label59"})
    expected.push_back(std::string(slot) + "=0");
  expected.push_back("StatusBar1=  Do not move mouse or press any keys during test...");
  expected.push_back("Pump");
  const char* alu_slots[] = {"Panel25", "Panel26", "Panel27", "Panel28",
                             "Panel29", "Panel30", "Panel31", "Panel32"};
  for (int i = 0; i < 8; ++i) {
    expected.push_back(std::string(alu_slots[i]) + (i == 7 ? "=13" : "=10"));
    expected.push_back("Pump");
  }
  expected.push_back("GroupBox1=ALU Speed: 10 Mark");
  expected.push_back("Pump");
  EXPECT_EQ(screen.log, expected);

  EXPECT_EQ(results.AluMarks, (std::array<std::int32_t, 8>{10, 10, 10, 10, 10, 10, 10, 13}));
  EXPECT_EQ(results.AluScore, 10);  // 83 div 8
}

TEST(BenchmarkRunTest, MarksFromTimesTable) {
  struct Case {
    std::vector<std::int32_t> times;
    std::array<std::int32_t, 8> marks;
    std::int32_t score;
  };
  const Case cases[] = {
      {{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
       {19000, 22000, 21500, 24500, 28000, 24000, 23000, 29500},
       23937},  // 191500 div 8
      {{7, 1, 1, 1, 1, 1, 1, 1},
       {2714285, 22000000, 21500000, 24500000, 28000000, 24000000, 23000000, 29500000},
       21901785},  // 1 ms gives the constant itself
      {{-1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000},
       {-19000, 22000, 21500, 24500, 28000, 24000, 23000, 29500},
       19187},  // 153500 div 8
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    Results results;
    RunAluGroup(screen, results, FakeAluRows(c.times));
    EXPECT_EQ(results.AluMarks, c.marks);
    EXPECT_EQ(results.AluScore, c.score);
    EXPECT_EQ(screen.Text(Control::GroupBox1), "ALU Speed: " + std::to_string(c.score) + " Mark");
    EXPECT_EQ(screen.Text(Control::Panel25), std::to_string(c.marks[0]));
  }
}

TEST(BenchmarkRunTest, ScoreTruncatesTowardZero) {
  EXPECT_EQ(GroupScore({-1, -1, -1, -1, -1, -1, -1, -2}), -1);  // -9 div 8
  EXPECT_EQ(GroupScore({1, 1, 1, 1, 1, 1, 1, 8}), 1);           // 15 div 8
}

TEST(BenchmarkRunTest, ZeroMillisecondKernelEndsTheRun) {
  RecordingScreen screen;
  Results results;
  results.AluScore = 4321;  // from an earlier run
  screen.SetText(Control::GroupBox1, "ALU Speed: 4321 Mark");
  std::vector<std::int32_t> times(8, 1000);
  times[3] = 0;  // "Brute force " reports 0 ms
  BenchmarkKernels kernels{FakeAluRows(times)};
  try {
    RunBenchmark(screen, results, kernels);
    FAIL() << "the run went on past a 0 ms kernel";
  } catch (const platform::AppError& e) {
    EXPECT_STREQ(e.what(), "Division by zero");
  }
  EXPECT_EQ(screen.Text(Control::Panel25), "19000");
  EXPECT_EQ(screen.Text(Control::Panel27), "21500");
  EXPECT_EQ(screen.Text(Control::Panel28), "0");
  EXPECT_EQ(screen.Text(Control::Panel32), "0");
  EXPECT_EQ(screen.Text(Control::StatusBar1),
            "  Do not move mouse or press any keys during test...");
  EXPECT_EQ(screen.Text(Control::GroupBox1), "ALU Speed: 4321 Mark");
  EXPECT_EQ(results.AluScore, 4321);
  EXPECT_EQ(screen.log.back(), "Pump");  // the pump after row 3; nothing after the failing row
}

TEST(BenchmarkRunTest, SecondRunResetsSlotsButNotCaptions) {
  RecordingScreen screen;
  Results results;
  BenchmarkKernels first{FakeAluRows(std::vector<std::int32_t>(8, 1000))};
  RunBenchmark(screen, results, first);
  ASSERT_EQ(screen.Text(Control::GroupBox1), "ALU Speed: 23937 Mark");

  // The second run's first kernel looks at the page while it runs.
  std::string caption_during, slot_during;
  BenchmarkKernels second = first;
  second.alu[0].kernel = [&] {
    caption_during = screen.Text(Control::GroupBox1);
    slot_during = screen.Text(Control::Panel26);
    return 1000;
  };
  RunBenchmark(screen, results, second);
  EXPECT_EQ(caption_during, "ALU Speed: 23937 Mark");
  EXPECT_EQ(slot_during, "0");
}

}  // namespace
