// SPDX-License-Identifier: GPL-3.0-or-later
// The integer kernels' inner routines at small sizes against exact values.

#include <gtest/gtest.h>

#include "AluKernels.h"
#include "AppError.h"

using namespace bench;

namespace {

TEST(FibonacciDigitsTest, FillsTheSumsOfTheSeries) {
  EXPECT_EQ(FibonacciDigitsWork(1, 1), 3);
  EXPECT_EQ(FibonacciDigitsWork(3, 10), 233);  // 3 5 8 13 21 34 55 89 144 233
  EXPECT_EQ(FibonacciDigitsWork(2, 89), 7540113804746346429);
  // One step further the checked sum overflows instead of wrapping.
  EXPECT_THROW(FibonacciDigitsWork(1, 90), platform::AppError);
}

TEST(FactorialFormulaTest, ProductWrapsModulo2To64WithoutError) {
  EXPECT_EQ(FactorialFormulaWork(2, 5), 120u);
  EXPECT_EQ(FactorialFormulaWork(1, 20), 2432902008176640000u);
  EXPECT_EQ(FactorialFormulaWork(1, 21), 14197454024290336768u);  // 21! mod 2^64
  EXPECT_EQ(FactorialFormulaWork(3, 31), 4999213071378415616u);
}

TEST(PowerInt64Test, MultipliesExponentMinusOneTimes) {
  EXPECT_EQ(PowerInt64(2, 0), 0);
  EXPECT_EQ(PowerInt64(3, -2), -8);
  EXPECT_EQ(PowerInt64(2, 3), 9);
  EXPECT_EQ(PowerInt64(4, 290), 7072810000);
  EXPECT_THROW(PowerInt64(64, 2), platform::AppError);  // 2^64 is checked, not wrapped
}

TEST(FermaFormulaTest, FindsThePythagoreanTriplesInLoopOrder) {
  // Bases 2 to 10: (3,4,5), (6,8,10), each in both orders, only for n = 2.
  const FermaOutcome small = FermaFormulaWork(10);
  EXPECT_EQ(small.equalities, 4);
  EXPECT_EQ(small.first, "4^2+3^2=5^2");  // c outermost, then b, a innermost
  EXPECT_EQ(small.last, "6^2+8^2=10^2");
  EXPECT_EQ(FermaFormulaWork(4).equalities, 0);
}

TEST(BruteForceTest, CandidatesRunInAlphabetOrder) {
  EXPECT_EQ(SearchAlphabet.size(), 35u);
  EXPECT_EQ(SearchAlphabet.find('b'), std::string_view::npos);
  EXPECT_EQ(BruteForceSearch("qqqqq"), 1);
  EXPECT_EQ(BruteForceSearch("qqqqw"), 2);
  EXPECT_EQ(BruteForceSearch("qqqwq"), 36);
  EXPECT_EQ(BruteForceSearch("qqw9q"), 35 * 35 + 34 * 35 + 1);
}

TEST(MatrixTest, EveryEntryHoldsTheFullSum) {
  for (const std::int32_t n : {8, 16, 24}) {
    const SquareTable a1 = MakeSquareTable(n, 1), b1 = MakeSquareTable(n, 1);
    const SquareTable a2 = MakeSquareTable(n, 2), b3 = MakeSquareTable(n, 3);
    SquareTable sum = MakeSquareTable(n, 0), product = MakeSquareTable(n, 0);
    AddMatrices(a1, b1, sum, n);
    MultiplyMatrices(a2, b3, product, n);
    for (std::int32_t r = 0; r < n; ++r)
      for (std::int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(sum[r][i], 2 * n) << r << "," << i;
        ASSERT_EQ(product[r][i], 6 * n) << r << "," << i;
      }
  }
  // Rows are separate tables: a k past the last row is a range error.
  const SquareTable a = MakeSquareTable(8, 1), b = MakeSquareTable(8, 1);
  SquareTable c = MakeSquareTable(8, 0);
  EXPECT_THROW(AddMatrices(a, b, c, 16), platform::AppError);
}

TEST(MatrixTest, ChecksTheSums) {
  const SquareTable a = MakeSquareTable(8, 2147483647), b = MakeSquareTable(8, 1);
  SquareTable c = MakeSquareTable(8, 0);
  EXPECT_THROW(AddMatrices(a, b, c, 8), platform::AppError);
}

TEST(BubbleSortTest, SortsThePrefixDescendingAndLeavesTheRest) {
  platform::CheckedArray<std::int64_t> t(40);
  for (std::int64_t i = 1; i <= 30; ++i) t[i] = i;
  EXPECT_EQ(BubbleSortPasses(t, 26), 26);  // the 1 needs 25 passes to sink, one more finds none
  EXPECT_EQ(t[0], 0);
  for (std::int64_t i = 1; i <= 26; ++i) ASSERT_EQ(t[i], 27 - i) << i;
  for (std::int64_t i = 27; i <= 30; ++i) ASSERT_EQ(t[i], i);
  EXPECT_EQ(t[31], 0);
  EXPECT_EQ(BubbleSortPasses(t, 26), 1);  // already sorted: one pass, no exchange
}

TEST(QueensTest, CountsNonAttackingPlacements) {
  QueensState s;
  for (const auto& [size, count] : {std::pair{1, 1}, {4, 2}, {6, 4}, {8, 92}}) {
    EXPECT_EQ(SolveQueens(s, size), count) << size;
    EXPECT_EQ(s.QueensFound, count);
  }
  s.QueensBoard = {0, 1, 3};
  EXPECT_FALSE(QueenSafe(s, 3, 1));  // same column as row 1
  EXPECT_FALSE(QueenSafe(s, 3, 2));  // diagonal of row 2
  EXPECT_TRUE(QueenSafe(s, 3, 5));
}

}  // namespace
