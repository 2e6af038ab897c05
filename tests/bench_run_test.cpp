// SPDX-License-Identifier: GPL-3.0-or-later
// The RUN frame with fake kernels: the exact sequence of captions and pumps
// across the four phases, the mark arithmetic, the priority step and the
// error path.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "AppError.h"
#include "BenchmarkRun.h"
#include "FakeMachine.h"
#include "FakeSysfs.h"
#include "MarkExplanation.h"
#include "RecordingScreen.h"
#include "RunRecord.h"
#include "TotalScore.h"

using namespace bench;
using platform::Control;
using testing_support::RecordingScreen;

namespace {

// Real constants and slots with kernels that report fixed times.
GroupRows WithTimes(GroupRows rows, const std::vector<std::int32_t>& elapsed_ms) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int32_t t = elapsed_ms.at(i);
    rows[i].kernel = [t] { return t; };
  }
  return rows;
}

MtTests MtWithTime(std::int32_t elapsed_ms) {
  MtTests tests = DefaultMtTests();
  for (Row& row : tests) row.kernel = [elapsed_ms] { return elapsed_ms; };
  return tests;
}

// A machine on which every thread's samples lie one second apart, the
// thread running all of that second and the host stealing `steal_ticks`
// ticks of it on every processor.
MachineSampler StealingMachine(std::uint64_t steal_ticks) {
  return [steal_ticks](int processor) {
    thread_local std::int64_t calls = 0;
    ++calls;
    MachineSample s;
    s.wall_ns = calls * 1'000'000'000;
    s.thread_ns = calls * 1'000'000'000;
    s.processor = processor;
    for (int cpu = 0; cpu < 2; ++cpu)
      s.processors[cpu].steal = static_cast<std::uint64_t>(calls) * steal_ticks;
    return s;
  };
}

// Every kernel reports 1000 ms; the priority step is logged on the screen;
// the machine is never disturbed.
BenchmarkSetup FakeSetup(RecordingScreen& screen, std::uint8_t processors) {
  BenchmarkSetup s = testing_support::FakeBenchmark();
  s.sample_machine = StealingMachine(0);
  s.alu = WithTimes(AluRows(), std::vector<std::int32_t>(AluRows().size(), 1000));
  s.fpu = WithTimes(FpuRows(), std::vector<std::int32_t>(FpuRows().size(), 1000));
  s.mt = MtWithTime(1000);
  s.processor_count = [processors] { return processors; };
  s.set_priority_normal = [&screen] { screen.log.push_back("priority normal"); };
  return s;
}

// Times that give the marks 10, 10, 10, 10, 10, 10, 10, 13 with the real
// ALU constants (constant / t truncates).
const std::vector<std::int32_t> kTimesForMarks10And13 = {1900000, 2200000, 2150000, 2450000,
                                                         2800000, 2400000, 2300000, 2269230};

const char* const kAllSlots[] = {"Panel25", "Panel26", "Panel27", "Panel28", "Panel29", "Panel30",
                                 "Panel31", "Panel32", "Panel33", "Panel34", "Panel35", "Panel36",
                                 "Panel37", "Panel38", "Panel39", "Panel40", "Panel42", "Panel43",
                                 "Panel44", "Panel45", "Panel46", "Panel47", "Panel48", "Panel49",
                                 "Label56", "Label57", "Label58", "Label59"};

TEST(MarkTest, ConstantDividedByElapsedTruncating) {
  EXPECT_EQ(Mark(19000000, 1000), 19000);
  EXPECT_EQ(Mark(29500000, 1000), 29500);
  EXPECT_EQ(Mark(27500000, 1000), 27500);
  EXPECT_EQ(Mark(30000000, 1000), 30000);
  EXPECT_EQ(Mark(19000000, 7), 2714285);
  EXPECT_THROW(Mark(19000000, 0), platform::AppError);
}

TEST(BenchmarkRunTest, WholeRunSequenceOnTwoProcessors) {
  RecordingScreen screen;
  Results results;
  std::string clock = "2394,567";
  BenchmarkSetup setup = FakeSetup(screen, 2);
  setup.alu = WithTimes(AluRows(), kTimesForMarks10And13);
  RunBenchmark(screen, results, clock, setup);

  // The disturbance mark is cleared before the page is reset and stays
  // hidden after a clean run.
  std::vector<std::string> expected = {"DisturbedMark=", "DisturbedMark hidden"};
  for (const char* slot : kAllSlots) expected.push_back(std::string(slot) + "=0");
  expected.push_back("StatusBar1=  Do not move mouse or press any keys during test...");
  expected.push_back("Pump");
  for (int i = 0; i < 8; ++i) {
    expected.push_back(std::string(kAllSlots[i]) + (i == 7 ? "=13" : "=10"));
    expected.push_back("Pump");
  }
  expected.push_back("GroupBox1=ALU Speed: 10 Mark");  // 83 div 8
  expected.push_back("Pump");
  const int fpu_marks[] = {27500, 23000, 28000, 30000, 23500, 25500, 21500, 21000};
  for (int i = 0; i < 8; ++i) {
    expected.push_back(std::string(kAllSlots[8 + i]) + "=" + std::to_string(fpu_marks[i]));
    expected.push_back("Pump");
  }
  expected.push_back("GroupBox2=FPU Speed: 25000 Mark");  // 200000 div 8, no pump after it
  expected.push_back("priority normal");
  expected.push_back("Panel42=");
  expected.push_back("Pump");
  for (int t = 0; t < 8; ++t) {
    expected.push_back(std::string(kAllSlots[16 + t]) + "=1");
    expected.push_back("Pump");
    expected.push_back(std::string(kAllSlots[16 + t]) + "=2");
    if (t == 0) expected.push_back("Label54=MT Score 2T:");
    expected.push_back("Pump");
  }
  // Two workers each: 2 * (19000 + 22000 + 21500 + 23000 + 27500 + 21000 +
  // 23500 + 21500) = 358000, div 8.
  expected.push_back("GroupBox3=Multi Thread Speed: 44750");
  expected.push_back("Label56=10");
  expected.push_back("Label57=25000");
  expected.push_back("Label58=44750");
  const std::int32_t total = ComputeTotalScore(10, 25000, 44750);
  expected.push_back("Label59=" + std::to_string(total));
  expected.push_back("StatusBar1=  Your system scores: " + std::to_string(total) +
                     " Mark!   Checksum: " + ComputeResultCode(total, 44750, "23940567"));
  expected.push_back("DisturbedMark=");
  expected.push_back("DisturbedMark hidden");
  EXPECT_EQ(screen.OwnLog(), expected);

  EXPECT_EQ(results.AluMarks(), (std::vector<std::int32_t>{10, 10, 10, 10, 10, 10, 10, 13}));
  EXPECT_EQ(results.AluScore, 10);
  EXPECT_EQ(results.FpuScore, 25000);
  EXPECT_EQ(results.MtScore, 44750);
  EXPECT_EQ(results.TotalScore, total);
  EXPECT_EQ(clock, "23940567");
}

TEST(BenchmarkRunTest, PriorityIsLeftAloneOnOneProcessor) {
  RecordingScreen screen;
  Results results;
  std::string clock = "2400";
  RunBenchmark(screen, results, clock, FakeSetup(screen, 1));
  for (const std::string& entry : screen.log) EXPECT_NE(entry, "priority normal");
  EXPECT_EQ(screen.Text(Control::Label54), "MT Score 1T:");
}

TEST(BenchmarkRunTest, MarksFromTimesTable) {
  struct Case {
    std::vector<std::int32_t> times;
    std::vector<std::int32_t> marks;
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
    RunGroup(screen, results, Group::kAlu, WithTimes(AluRows(), c.times));
    EXPECT_EQ(results.AluMarks(), c.marks);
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
  struct Case {
    const char* group;
    std::size_t row;
    Control failed_slot, next_slot, earlier_slot;
  };
  for (const Case& c : {Case{"ALU", 3, Control::Panel28, Control::Panel32, Control::Panel27},
                        Case{"FPU", 5, Control::Panel38, Control::Panel40, Control::Panel37}}) {
    RecordingScreen screen;
    Results results;
    screen.SetText(Control::GroupBox1, "ALU Speed: 4321 Mark");  // from an earlier run
    screen.SetText(Control::GroupBox2, "FPU Speed: 1234 Mark");
    std::string clock = "2400";
    BenchmarkSetup setup = FakeSetup(screen, 2);
    const bool alu = std::string(c.group) == "ALU";
    std::vector<std::int32_t> times((alu ? AluRows() : FpuRows()).size(), 1000);
    times[c.row] = 0;
    if (alu)
      setup.alu = WithTimes(AluRows(), times);
    else
      setup.fpu = WithTimes(FpuRows(), times);
    try {
      RunBenchmark(screen, results, clock, setup);
      ADD_FAILURE() << "the run went on past a 0 ms kernel in " << c.group;
    } catch (const platform::AppError& e) {
      EXPECT_STREQ(e.what(), "Division by zero");
    }
    EXPECT_NE(screen.Text(c.earlier_slot), "0") << c.group;
    EXPECT_EQ(screen.Text(c.failed_slot), "0") << c.group;
    EXPECT_EQ(screen.Text(c.next_slot), "0") << c.group;
    EXPECT_EQ(screen.Text(Control::Panel49), "0") << c.group;
    EXPECT_EQ(screen.Text(Control::StatusBar1),
              "  Do not move mouse or press any keys during test...");
    EXPECT_EQ(screen.Text(Control::GroupBox2), "FPU Speed: 1234 Mark");
    EXPECT_EQ(screen.log.back(), "Pump") << c.group;  // nothing after the failing row
  }
}

TEST(BenchmarkRunTest, SecondRunResetsSlotsButNotCaptions) {
  RecordingScreen screen;
  Results results;
  std::string clock = "2400";
  BenchmarkSetup first = FakeSetup(screen, 2);
  RunBenchmark(screen, results, clock, first);
  screen.Pump();  // the message loop between the runs: the last workers' sums arrive
  ASSERT_EQ(screen.Text(Control::GroupBox1), "ALU Speed: 23937 Mark");
  ASSERT_EQ(screen.Text(Control::GroupBox3), "Multi Thread Speed: 44750");

  // The second run's first kernel looks at the page while it runs.
  std::vector<std::string> seen;
  BenchmarkSetup second = first;
  second.alu[0].kernel = [&] {
    for (Control c : {Control::GroupBox1, Control::GroupBox2, Control::GroupBox3, Control::Label54,
                      Control::Panel49, Control::Label59})
      seen.push_back(screen.Text(c));
    return 1000;
  };
  RunBenchmark(screen, results, clock, second);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"ALU Speed: 23937 Mark", "FPU Speed: 25000 Mark",
                                      "Multi Thread Speed: 44750", "MT Score 2T:", "0", "0"}));
}

// The host steals 10% of every row's time on one run and 1% on another: the
// first is marked, with every row in the mark's hint, the second is not.
TEST(BenchmarkRunTest, RowsThatLostTheirTimeAreMarkedDisturbed) {
  const std::uint64_t tenth = static_cast<std::uint64_t>(platform::TicksPerSecond()) / 10;
  for (const std::uint64_t steal : {tenth, tenth / 10}) {
    RecordingScreen screen;
    Results results;
    std::string clock = "2400";
    BenchmarkSetup setup = FakeSetup(screen, 2);
    setup.sample_machine = StealingMachine(steal);
    RunBenchmark(screen, results, clock, setup);
    const bool marked = steal == tenth;
    const std::string every = std::to_string(kTimedRows);
    EXPECT_EQ(DisturbedRows(results.Losses).size(), marked ? std::size_t{kTimedRows} : 0u);
    EXPECT_EQ(screen.IsVisible(Control::DisturbedMark), marked);
    EXPECT_EQ(screen.Text(Control::DisturbedMark),
              marked ? "Disturbed: " + every + " of " + every + " rows" : "");
    const std::string& hint = screen.hints[Control::DisturbedMark];
    for (const char* row : {"ALU Fibonachi digits", "FPU Digit e", "MT Prime"})
      EXPECT_EQ(hint.find(std::string(row) + ": 10.0% of its time lost") != std::string::npos,
                marked)
          << row;
    // The document's own texts are those of a clean run.
    EXPECT_EQ(screen.Text(Control::Label56), "23937");
  }
}

// What a row lost, from two readings of /proc/stat and the thread's own
// processor time around it.
TEST(DisturbanceTest, LossFromProcStatAndThreadTime) {
  auto sample = [](std::int64_t wall_ms, std::int64_t ran_ms, const char* proc_stat,
                   int processor) {
    MachineSample s;
    s.wall_ns = wall_ms * 1'000'000;
    s.thread_ns = ran_ms * 1'000'000;
    s.processor = processor;
    s.processors = platform::ParseProcStat(proc_stat);
    return s;
  };
  const char* before =
      "cpu  500 0 300 9000 0 0 0 40 0 0\n"
      "cpu0 250 0 150 4500 0 0 0 20 0 0\n"
      "cpu1 250 0 150 4500 0 0 0 20 0 0\n";
  struct Case {
    std::int64_t wall_ms, ran_ms;
    const char* after;
    int processor;
    double lost, steal;
    bool disturbed;
    const char* why;
  };
  const Case cases[] = {
      {1000, 1000, "cpu0 350 0 150 4500 0 0 0 30 0 0\ncpu1 250 0 150 4600 0 0 0 20 0 0\n", 0, 0.0,
       0.10, true, "10 ticks of 100 stolen on the held processor"},
      {1000, 1000, "cpu0 350 0 150 4500 0 0 0 21 0 0\ncpu1 250 0 150 4600 0 0 0 30 0 0\n", 0, 0.0,
       0.01, false, "1% stolen here; the steal on another processor does not count"},
      {1000, 1000, "cpu0 350 0 150 4500 0 0 0 21 0 0\ncpu1 250 0 150 4600 0 0 0 39 0 0\n", -1, 0.0,
       0.10, true, "not held: the steal of all processors, averaged"},
      {1000, 900, "cpu0 350 0 150 4500 0 0 0 20 0 0\n", 0, 0.10, 0.0, true,
       "the thread ran 900 of 1000 ms: other programs took the rest"},
      {1000, 990, "cpu0 350 0 150 4500 0 0 0 20 0 0\n", 0, 0.01, 0.0, false,
       "1% to other programs"},
      {10, 5, "cpu0 350 0 150 4500 0 0 0 30 0 0\n", 0, 0.0, 0.0, false, "too short a row to judge"},
      {1000, 1000, "", 0, 0.0, 0.0, false, "an unreadable /proc/stat steals nothing"},
  };
  for (const Case& c : cases) {
    const RowLoss loss = LossBetween(sample(0, 0, before, c.processor),
                                     sample(c.wall_ms, c.ran_ms, c.after, c.processor), 100);
    EXPECT_NEAR(loss.lost, c.lost, 1e-9) << c.why;
    EXPECT_NEAR(loss.steal, c.steal, 1e-9) << c.why;
    EXPECT_EQ(loss.Disturbed(), c.disturbed) << c.why;
  }
}

TEST(DisturbanceTest, ProcStatLinesThatDoNotParseAreLeftOut) {
  const auto cpus = platform::ParseProcStat(
      "cpu  1 2 3 4 5 6 7 8 9 10\n"
      "cpu0 1 2 3 4 5 6 7 8 9 10\n"
      "cpu1 1 2 3 4 5 6 7\n"  // no steal column: 0
      "cpu2 1 2 x\n"          // broken
      "cpux 1 2 3 4 5 6 7 8\n"
      "intr 5 6 7\n"
      "cpu3 10 20 30 40 50 60 70 80");  // no final newline
  ASSERT_EQ(cpus.size(), 3u);
  EXPECT_EQ(cpus.at(0).busy, 1u + 2 + 3 + 6 + 7);
  EXPECT_EQ(cpus.at(0).steal, 8u);
  EXPECT_EQ(cpus.at(1).steal, 0u);
  EXPECT_EQ(cpus.at(3).steal, 80u);
}

}  // namespace

// Every row keeps its kernel's milliseconds beside its mark; a multi-thread
// test keeps its slowest worker's, and a later run does not inherit a slower
// earlier one.
TEST(BenchmarkRunTest, EveryRowKeepsItsMilliseconds) {
  RecordingScreen screen;
  Results results;
  std::string clock = "2394.567";
  BenchmarkSetup setup = FakeSetup(screen, 2);
  // Row i of the ALU group takes 1001 + i ms, of the FPU group 2001 + i.
  const auto counting_from = [](std::int32_t first, std::size_t count) {
    std::vector<std::int32_t> ms(count);
    for (std::size_t i = 0; i < count; ++i) ms[i] = first + static_cast<std::int32_t>(i);
    return ms;
  };
  setup.alu = WithTimes(AluRows(), counting_from(1001, AluRows().size()));
  setup.fpu = WithTimes(FpuRows(), counting_from(2001, FpuRows().size()));
  std::atomic<int> calls{0};
  for (Row& row : setup.mt) row.kernel = [&calls] { return calls++ % 2 == 0 ? 3000 : 4500; };
  RunBenchmark(screen, results, clock, setup);
  const auto slowest = [&results] {
    std::array<std::int32_t, kTimedRows> ms{};
    for (std::size_t i = 0; i < kTimedRows; ++i) ms[i] = results.SlowestMs(i);
    return ms;
  };
  std::array<std::int32_t, kTimedRows> expected{};
  for (int row = 0; row < kTimedRows; ++row) {
    const Group group = RowAt(row).group;
    const std::int32_t i = row - GroupFirstRow(group);
    expected[static_cast<std::size_t>(row)] = group == Group::kAlu   ? 1001 + i
                                              : group == Group::kFpu ? 2001 + i
                                                                     : 4500;
  }
  EXPECT_EQ(slowest(), expected);

  setup.mt = MtWithTime(500);
  RunBenchmark(screen, results, clock, setup);
  for (int row = kMtFirstRow; row < kTimedRows; ++row)
    expected[static_cast<std::size_t>(row)] = 500;
  EXPECT_EQ(slowest(), expected);
}

namespace {

// The processor each timed row is held on comes from the run's placement:
// a fake run holds no thread anywhere, a chosen processor holds the rows
// and the workers there.
TEST(PlacementTest, RowsAndWorkersAreHeldWhereThePlacementSays) {
  const int here = platform::CurrentProcessor();
  struct Case {
    bench::Placement placement;
    int expected;
  };
  bench::Placement held_here = testing_support::FakeBenchmark().placement;
  held_here.row_processor = [here](const std::vector<int>&) { return here; };
  held_here.worker_processors = [here] { return std::vector<int>{here}; };
  const Case cases[] = {
      {testing_support::FakeBenchmark().placement, -1},
      {held_here, here},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    RecordingScreen screen;
    Results results;
    std::string clock = "2394.567";
    BenchmarkSetup setup = FakeSetup(screen, 2);
    setup.placement = c.placement;
    std::mutex lock;
    std::set<int> held;
    setup.sample_machine = [&](int processor) {
      const std::lock_guard guard(lock);
      held.insert(processor);
      return bench::MachineSample{};
    };
    RunBenchmark(screen, results, clock, setup);
    EXPECT_EQ(held, std::set<int>{c.expected});
  }
}

// Processors first to last.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// How a machine tells the kinds of its cores.
enum class Tells { kCoreLists, kCapacities, kNothing };

// A laptop of 8 performance cores with two threads (processors 0-15) and 8
// efficiency cores with one (16-23), telling their kinds by the
// performance-monitoring units' lists, by capacities alone, or not at all.
std::string HybridLaptop(Tells tells) {
  testing_support::FakeFiles files;
  if (tells == Tells::kCoreLists)
    files = {{"sys/devices/cpu_core/cpus", "0-15\n"}, {"sys/devices/cpu_atom/cpus", "16-23\n"}};
  for (int n = 0; n < 24; ++n) {
    const bool performance = n < 16;
    const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(n) + "/";
    files.push_back({cpu + "topology/physical_package_id", "0\n"});
    files.push_back({cpu + "topology/core_id", std::to_string(performance ? n / 2 : n) + "\n"});
    files.push_back({cpu + "topology/thread_siblings_list",
                     performance ? std::to_string(n & ~1) + "," + std::to_string(n | 1) + "\n"
                                 : std::to_string(n) + "\n"});
    if (tells != Tells::kNothing)
      files.push_back({cpu + "cpu_capacity", performance ? "1024\n" : "589\n"});
  }
  return testing_support::FakeRoot("bench_hybrid_" + std::to_string(static_cast<int>(tells)),
                                   files);
}

// Every single-thread row is held on the quietest processor of the fastest
// kind of core the run may use, while the efficiency cores are quieter
// still; the topology is read once for the run; each row's record and its
// explanation name the processor and its kind of core. A machine that tells
// no kinds, or a process held to efficiency cores, has nothing faster.
TEST(PlacementTest, SingleThreadRowsAreHeldOnTheFastestKindOfCore) {
  struct Case {
    Tells tells;
    std::vector<int> allowed;
    std::vector<int> expected;  // the processors the rows may be held on
    platform::CoreType core_type;
    const char* core_type_key;
    const char* held_suffix;
  };
  const Case cases[] = {
      {Tells::kCoreLists, Range(0, 23), Range(0, 15), platform::CoreType::kPerformance,
       "performance", " (performance core)"},
      {Tells::kCapacities, Range(0, 23), Range(0, 15), platform::CoreType::kUnknown, "", ""},
      {Tells::kNothing, Range(0, 23), Range(16, 23), platform::CoreType::kUnknown, "", ""},
      {Tells::kCoreLists, Range(16, 23), Range(16, 23), platform::CoreType::kEfficiency,
       "efficiency", " (efficiency core)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tells));
    SCOPED_TRACE(c.allowed.front());
    const std::string root = HybridLaptop(c.tells);
    RecordingScreen screen;
    Results results;
    std::string clock = "2394.567";
    BenchmarkSetup setup = FakeSetup(screen, 2);
    int topology_reads = 0;
    setup.placement.allowed = [&c] { return c.allowed; };
    setup.placement.topology = [&](const std::vector<int>& allowed) {
      ++topology_reads;
      return platform::ReadTopology(root, allowed);
    };
    // Each efficiency core stays idle; the quietest performance core moves
    // from row to row. The quietest of those offered is chosen.
    std::vector<int> chosen;
    setup.placement.row_processor = [&chosen](const std::vector<int>& among) {
      const auto load = [call = static_cast<int>(chosen.size())](int cpu) {
        return cpu >= 16 ? 0 : 1 + (cpu + 16 - call % 16) % 16;
      };
      int quietest = -1;
      for (const int cpu : among)
        if (quietest < 0 || load(cpu) < load(quietest)) quietest = cpu;
      chosen.push_back(quietest);
      return quietest;
    };
    // Every processor of the tree can be held.
    setup.placement.hold = [](int processor, const std::function<void(int)>& work) {
      work(processor);
    };
    RunBenchmark(screen, results, clock, setup);
    EXPECT_EQ(topology_reads, 1);
    ASSERT_EQ(chosen.size(), static_cast<std::size_t>(kMtFirstRow));

    const results::Benchmark record = results::MakeBenchmark(results, true);
    int held_as_expected = 0;
    std::set<int> held;
    for (int row = 0; row < kTimedRows; ++row) {
      const RowPlace& place = results.Places[static_cast<std::size_t>(row)];
      const results::BenchRow& out =
          record.groups[static_cast<std::size_t>(RowAt(row).group)]
              .rows[static_cast<std::size_t>(row - GroupFirstRow(RowAt(row).group))];
      if (row >= kMtFirstRow) {
        // The workers run on many processors: no one of them is the row's.
        EXPECT_EQ(place, RowPlace{}) << row;
        EXPECT_EQ(out.processor, -1) << row;
        EXPECT_EQ(out.core_type, "") << row;
        continue;
      }
      EXPECT_EQ(place.processor, chosen[static_cast<std::size_t>(row)]) << row;
      if (std::find(c.expected.begin(), c.expected.end(), place.processor) != c.expected.end() &&
          place.core_type == c.core_type)
        ++held_as_expected;
      held.insert(place.processor);
      EXPECT_EQ(out.processor, place.processor) << row;
      EXPECT_EQ(out.core_type, c.core_type_key) << row;
      const std::string held_on =
          "; held on processor " + std::to_string(place.processor) + c.held_suffix;
      EXPECT_TRUE(out.explanation.ends_with(held_on)) << out.explanation;
    }
    EXPECT_EQ(held_as_expected, kMtFirstRow) << "of " << kMtFirstRow << " single-thread rows";
    // Not one processor by chance: the quietest performance core is followed.
    if (c.expected.front() == 0) {
      EXPECT_GT(held.size(), 8u);
    }
  }
}

}  // namespace
