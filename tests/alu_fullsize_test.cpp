// SPDX-License-Identifier: GPL-3.0-or-later
// The integer kernels at the sizes the benchmark times, checked against the
// final states they must reach, and each real kernel run once. Slow: runs
// under its own label.

#include <gtest/gtest.h>

#include "AluKernels.h"
#include "MarkExplanation.h"
#include "RecordingScreen.h"
#include "RowRunner.h"

using namespace bench;

namespace {

TEST(AluFullSize, InnerRoutinesReachTheirFinalValues) {
  EXPECT_EQ(FibonacciDigitsWork(6100000, 89), 7540113804746346429);
  EXPECT_EQ(FactorialFormulaWork(18000001, 31), 4999213071378415616u);

  const FermaOutcome ferma = FermaFormulaWork(290);
  EXPECT_EQ(ferma.equalities, 400);
  EXPECT_EQ(ferma.first, "4^2+3^2=5^2");

  EXPECT_EQ(BruteForceSearch("mirta"), 36318951);

  const SquareTable a1 = MakeSquareTable(744, 1), b1 = MakeSquareTable(744, 1);
  const SquareTable a2 = MakeSquareTable(744, 2), b3 = MakeSquareTable(744, 3);
  SquareTable sum = MakeSquareTable(744, 0), product = MakeSquareTable(744, 0);
  AddMatrices(a1, b1, sum, 744);
  MultiplyMatrices(a2, b3, product, 744);
  for (std::int32_t r = 0; r < 744; ++r)
    for (std::int32_t i = 0; i < 744; ++i) {
      ASSERT_EQ(sum[r][i], 1488);
      ASSERT_EQ(product[r][i], 4464);
    }

  platform::CheckedArray<std::int64_t> t(40000);
  for (std::int64_t i = 1; i <= 30000; ++i) t[i] = i;
  EXPECT_EQ(BubbleSortPasses(t, 26000), 26000);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 26000);
  EXPECT_EQ(t[26000], 1);
  EXPECT_EQ(t[26001], 26001);
  EXPECT_EQ(t[30000], 30000);
  EXPECT_EQ(t[30001], 0);

  QueensState q;
  const std::int32_t placements = SolveQueens(q, 13);
  EXPECT_EQ(placements, 73712);
  // The hint of the queens row counts the placements of its three searches.
  EXPECT_EQ(RowWorks()[RowOfKey(Group::kAlu, "non_attack_queens")].count, 3 * placements);
}

TEST(AluFullSize, RealGroupRunsEveryRow) {
  testing_support::RecordingScreen screen;
  Results results;
  RunGroup(screen, results, Group::kAlu, AluRows());
  const std::vector<std::int32_t> marks = results.AluMarks();
  ASSERT_EQ(marks.size(), AluRows().size());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_GT(marks[i], 0) << "row " << i + 1;
    EXPECT_LE(marks[i], AluRows()[i].constant);
    std::printf("row %zu: mark %d (%d ms)\n", i + 1, marks[i], AluRows()[i].constant / marks[i]);
  }
  EXPECT_EQ(screen.Text(platform::Control::GroupBox1),
            "ALU Speed: " + std::to_string(results.AluScore) + " Mark");
}

}  // namespace
