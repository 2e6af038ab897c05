// SPDX-License-Identifier: GPL-3.0-or-later
// What a mark stands for: the work table of the 24 rows, its counts against
// the kernels' own inner routines on small instances, the line made from a
// row's ms and mark, and the hints a RUN leaves on the slots.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AluKernels.h"
#include "AppError.h"
#include "BenchmarkRun.h"
#include "CheckedArray.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "KernelSizes.h"
#include "MarkExplanation.h"
#include "RecordingScreen.h"

using namespace bench;
using platform::Control;
using testing_support::RecordingScreen;

namespace {

using KernelFn = std::int32_t (*)();

KernelFn KernelOf(const Row& row) {
  const KernelFn* fn = row.kernel.target<KernelFn>();
  return fn ? *fn : nullptr;
}

TEST(MarkExplanationTest, EveryRowHasItsWorkAndEachTestItsKernelsWork) {
  const auto& works = RowWorks();
  for (int row = 0; row < kTimedRows; ++row) {
    EXPECT_GT(works[row].count, 0) << row;
    EXPECT_FALSE(works[row].operation.empty()) << row;
    // Seven floating-point kernels end with the memory read series; Prime
    // and the integer kernels have none.
    const bool fpu_with_series = RowAt(row).group == Group::kFpu && RowAt(row).kernel != Prime;
    if (row < kMtFirstRow) {
      EXPECT_EQ(works[row].memory_reads > 0, fpu_with_series) << row;
    }
  }
  // A multi-thread test explains the work of the single-thread row that
  // runs the same kernel.
  const MtTests& mt = DefaultMtTests();
  for (std::size_t t = 0; t < mt.size(); ++t) {
    int single = -1;
    for (int row = 0; row < kMtFirstRow; ++row)
      if (RowAt(row).kernel == KernelOf(mt[t])) single = row;
    EXPECT_GE(single, 0) << t;
    if (single < 0) continue;
    const RowWork& own = works[kMtFirstRow + t];
    EXPECT_EQ(own.count, works[single].count) << t;
    EXPECT_EQ(own.operation, works[single].operation) << t;
    EXPECT_EQ(own.memory_reads, works[single].memory_reads) << t;
  }
  // The integer kernels' counts follow from their sizes and the number of
  // operations per step; these are the figures the rows are known by.
  EXPECT_EQ(works[RowOfKey(Group::kAlu, "factorial_formula")].count,
            558000031);  // 18000001 rounds of 31 multiplications
  EXPECT_EQ(works[RowOfKey(Group::kAlu, "quick_sort_256kb")].count,
            675974000);  // 26000 passes of 25999 comparisons
}

TEST(MarkExplanationTest, CountsMatchTheKernelsOwnCountsOnSmallInstances) {
  // Brute force: the candidate at which the search stops, as the search
  // itself counts it.
  for (const char* target : {"qqqqq", "qqqwq", "qqm9a", "qwert"})
    EXPECT_EQ(CandidateNumber(target), BruteForceSearch(target)) << target;

  // Memory read passes: every read counted, eight per block.
  struct {
    std::int32_t count, volume;
  } const reads[] = {{64, 1}, {1024, 3}, {16384, 10}};
  for (const auto& r : reads)
    EXPECT_EQ(MemoryReads(r.count, r.volume), MemoryReadPassesCounted(r.count, r.volume).blocks * 8)
        << r.count << " " << r.volume;

  // Bubble sort from the ascending start: as many passes as numbers, each of
  // last - 1 comparisons; the table holds more numbers past the sorted part.
  for (const std::int32_t n : {2, 3, 17, 100}) {
    platform::CheckedArray<std::int64_t> t(static_cast<std::size_t>(n) + 10);
    for (std::int32_t i = 1; i <= n + 5; ++i) t[i] = i;
    EXPECT_EQ(BubbleSortPasses(t, n), n) << n;
  }

  // Picture morphing: the frame count does not depend on the picture size.
  platform::SetKernelFpuMode();
  const std::int64_t frames = PicturesMorphingWork(16).frames;
  EXPECT_EQ(RowWorks()[RowOfKey(Group::kFpu, "pictures_morphing")].count,
            frames * sizes::kPictureSize * sizes::kPictureSize);

  // The hyperbolic kernels make one step per (i, j, k), bounds inclusive.
  EXPECT_EQ(HyperbolicCosecantWork(2, 3, 4), 24);
  EXPECT_EQ(HyperbolicTangentWork(3, 1, 2), 6);
}

TEST(MarkExplanationTest, LineFromMsAndMark) {
  struct Case {
    int row;
    std::int32_t constant;
    std::vector<std::int32_t> ms;
    std::int32_t workers;
    std::int32_t mark;
    std::string expected;
  };
  const int factorial_formula = RowOfKey(Group::kAlu, "factorial_formula");
  const int prime = RowOfKey(Group::kFpu, "prime");
  const int mt_factorial_formula = RowOfKey(Group::kMultiThread, "factorial_formula");
  const int mt_prime = RowOfKey(Group::kMultiThread, "prime");
  const Case cases[] = {
      {factorial_formula,
       22000000,
       {281},
       2,
       78291,
       "558 000 031 multiplications of 64-bit integers (31! modulo 2^64, 18 000 001 times) in "
       "281 ms; mark = 22000000 / ms = 78291"},
      {prime,
       21500000,
       {1000},
       2,
       21500,
       "2 500 000 numbers tested for primality by trial division in 1000 ms; mark = 21500000 / "
       "ms = 21500"},
      {mt_factorial_formula,
       22000000,
       {281, 290},
       2,
       154153,
       "2 workers at once, each: 558 000 031 multiplications of 64-bit integers (31! modulo "
       "2^64, 18 000 001 times), in 281 and 290 ms; each worker's mark = 22000000 / its ms; "
       "their sum = 154153"},
      {mt_prime,
       21500000,
       {500},
       1,
       43000,
       "1 worker: 2 500 000 numbers tested for primality by trial division, in 500 ms; mark = "
       "21500000 / ms = 43000"},
      {mt_prime,
       21500000,
       {500, 510, 520},
       4,
       127158,
       "4 workers at once, each: 2 500 000 numbers tested for primality by trial division, in "
       "500, 510 and 520 ms; each worker's mark = 21500000 / its ms; their sum = 127158; 1 "
       "worker ended with an error and added nothing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExplainMark(c.row, c.constant, c.ms, c.workers, c.mark), c.expected) << c.row;

  // A single-thread row says where it was held and on which kind of core; a
  // multi-thread row's workers ran on many processors.
  using platform::CoreType;
  struct Held {
    RowPlace place;
    std::string text;
  };
  for (const Held& h :
       std::vector<Held>{{{7, CoreType::kPerformance}, "held on processor 7 (performance core)"},
                         {{16, CoreType::kEfficiency}, "held on processor 16 (efficiency core)"},
                         {{3, CoreType::kUnknown}, "held on processor 3"},
                         {{-1, CoreType::kPerformance}, ""}})
    EXPECT_EQ(HeldOnText(h.place), h.text) << h.place.processor;
  const RowPlace p7{7, CoreType::kPerformance};
  EXPECT_EQ(ExplainMark(factorial_formula, 22000000, {281}, 2, 78291, {}, p7),
            cases[0].expected + "; held on processor 7 (performance core)");
  EXPECT_EQ(ExplainMark(prime, 21500000, {1000}, 2, 21500, {}, {3, CoreType::kUnknown}),
            cases[1].expected + "; held on processor 3");
  EXPECT_EQ(ExplainMark(mt_prime, 21500000, {500}, 1, 43000, {}, p7), cases[3].expected);

  // The memory series, where a kernel has one, follows its own work.
  const int cosecant_row = RowOfKey(Group::kFpu, "hyperbolic_cosecant");
  const std::string cosecant = ExplainMark(cosecant_row, 27500000, {1234}, 2, 22285);
  EXPECT_NE(cosecant.find(GroupedNumber(RowWorks()[cosecant_row].memory_reads) + " memory reads"),
            std::string::npos)
      << cosecant;
  EXPECT_NE(cosecant.find("in 1234 ms; mark = 27500000 / ms = 22285"), std::string::npos)
      << cosecant;

  EXPECT_EQ(GroupedNumber(7), "7");
  EXPECT_EQ(GroupedNumber(1000), "1 000");
  EXPECT_EQ(GroupedNumber(675974000), "675 974 000");
}

// Real constants and slots, kernels reporting given times.
GroupRows WithTimes(GroupRows rows, std::int32_t first_ms) {
  for (Row& row : rows) {
    const std::int32_t t = first_ms++;
    row.kernel = [t] { return t; };
  }
  return rows;
}

BenchmarkSetup FakeSetup(std::uint8_t processors) {
  BenchmarkSetup s;
  s.sample_machine = [](int processor) {
    MachineSample m;
    m.processor = processor;
    return m;
  };
  s.alu = WithTimes(AluRows(), 1000);
  s.fpu = WithTimes(FpuRows(), 2000);
  s.mt = WithTimes(DefaultMtTests(), 3000);
  s.processor_count = [processors] { return processors; };
  s.set_priority_normal = [] {};
  return s;
}

TEST(MarkExplanationTest, RunLeavesEachSlotTheLineOfItsOwnRow) {
  RecordingScreen screen;
  Results results;
  std::string clock = "2394";
  const BenchmarkSetup setup = FakeSetup(2);
  RunBenchmark(screen, results, clock, setup);

  for (int timed = 0; timed < kTimedRows; ++timed) {
    // Row i of a group took 1000 + i ms (ALU), 2000 + i (FPU), 3000 + i (MT).
    const Group group = RowAt(timed).group;
    const auto i = static_cast<std::size_t>(timed - GroupFirstRow(group));
    const GroupRows& own = group == Group::kAlu   ? setup.alu
                           : group == Group::kFpu ? setup.fpu
                                                  : setup.mt;
    const Row& row = own[i];
    const std::int32_t ms =
        1000 * (static_cast<std::int32_t>(group) + 1) + static_cast<std::int32_t>(i);
    const std::string& hint = screen.hints[row.slot];
    const std::int32_t mark = row.constant / ms;
    const std::string c = std::to_string(row.constant);
    if (timed < kMtFirstRow) {
      // Held for real: on the processor the run kept for the row.
      const RowPlace& place = results.Places[static_cast<std::size_t>(timed)];
      EXPECT_EQ(hint, ExplainMark(timed, row.constant, {ms}, 2, mark, {}, place));
      if (place.processor >= 0) {
        EXPECT_NE(hint.find("; held on processor " + std::to_string(place.processor)),
                  std::string::npos)
            << hint;
      }
      EXPECT_NE(hint.find(" in " + std::to_string(ms) + " ms; mark = " + c +
                          " / ms = " + std::to_string(mark)),
                std::string::npos)
          << hint;
    } else {
      // Two workers, each with the test's time; the sum the slot shows.
      EXPECT_EQ(hint.rfind("2 workers at once, each: ", 0), 0u) << hint;
      const std::string each = std::to_string(ms);
      EXPECT_NE(hint.find(each + " and " + each + " ms; each worker's mark = " + c +
                          " / its ms; their sum = " + std::to_string(2 * mark)),
                std::string::npos)
          << hint;
    }
    EXPECT_NE(hint.find(GroupedNumber(RowWorks()[timed].count)), std::string::npos) << hint;
  }

  // The next run empties the hints first: one that an error ends explains
  // nothing, not even the rows it finished.
  BenchmarkSetup failing = FakeSetup(2);
  failing.alu[3].kernel = [] { return 0; };
  EXPECT_THROW(RunBenchmark(screen, results, clock, failing), platform::AppError);
  for (const Row& row : setup.alu) EXPECT_EQ(screen.hints[row.slot], "");
  for (const Row& row : setup.mt) EXPECT_EQ(screen.hints[row.slot], "");
}

}  // namespace
