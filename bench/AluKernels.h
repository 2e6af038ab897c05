// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The integer kernels. Each kernel takes no arguments, does its fixed amount
// of work and returns the elapsed milliseconds of its timed window. The work
// itself lives in an inner routine that takes the sizes and returns the final
// state, so tests can run it small against exact values and once at full size.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "CheckedArray.h"

namespace bench {

// ---- Fibonacci digits -------------------------------------------------------
std::int32_t FibonacciDigits();
// rounds times: fills a table of `entries` with 3, 5, 8, ... (checked sums);
// returns the last entry of the last round.
std::int64_t FibonacciDigitsWork(std::int32_t rounds, std::int32_t entries);

// ---- Factorial formula --------------------------------------------------------
std::int32_t FactorialFormula();
// rounds times: 1 * 2 * ... * last_factor modulo 2^64; returns the last product.
std::uint64_t FactorialFormulaWork(std::int32_t rounds, std::int64_t last_factor);

// ---- Ferma formula ------------------------------------------------------------
std::int32_t FermaFormula();
// base^exponent with exponent - 1 checked multiplications; exponent >= 2.
std::int64_t PowerInt64(std::int64_t exponent, std::int64_t base);
struct FermaOutcome {
  std::int32_t equalities = 0;
  std::string first;  // the first text formatted, "a^n+b^n=c^n"
  std::string last;   // the text the kernel's local holds at the end
};
// n from 2 to 4, c, b, a from 2 to max_base: counts and formats every
// a^n + b^n = c^n.
FermaOutcome FermaFormulaWork(std::int64_t max_base);

// ---- Brute force ----------------------------------------------------------------
std::int32_t BruteForce();
inline constexpr std::string_view SearchAlphabet = "qwertyuiopasdfghjklzxcvnm0123456789";
// Builds every five-character candidate in alphabet order until one equals
// target; returns how many candidates were built (1-based position of the
// match), or 0 when none matched.
std::int64_t BruteForceSearch(std::string_view target);

// ---- Matrix addition and multiply -------------------------------------------------
std::int32_t MatrixAddition();
std::int32_t MatrixMultiply();
// n rows of n entries, each row allocated on its own, zero-filled.
using SquareTable = platform::CheckedArray<platform::CheckedArray<std::int32_t>>;
SquareTable MakeSquareTable(std::int32_t n, std::int32_t fill);
// C[r][i] := sum over k of A[r][k] + B[k][i], k in steps of eight; n must be
// a multiple of 8.
void AddMatrices(const SquareTable& a, const SquareTable& b, SquareTable& c, std::int32_t n);
// C[r][i] := sum over k of A[r][k] * B[k][i], same walk.
void MultiplyMatrices(const SquareTable& a, const SquareTable& b, SquareTable& c, std::int32_t n);

// ---- Bubble sort (the row says "Quick sort") ---------------------------------------
std::int32_t BubbleSort();
// Exchange passes over t[1] .. t[last] (descending order) until a pass makes
// no exchange; returns the number of passes.
std::int64_t BubbleSortPasses(platform::CheckedArray<std::int64_t>& t, std::int32_t last);

// ---- Non-attack queens -----------------------------------------------------------------
std::int32_t NonAttackQueens();
struct QueensState {
  std::array<std::uint8_t, 16> QueensBoard{};  // entry r: the column of row r's queen
  std::int32_t QueensSize = 0;
  std::int32_t QueensFound = 0;
};
bool QueenSafe(const QueensState& s, std::int32_t row, std::int32_t column);
void PlaceQueens(QueensState& s, std::int32_t row);
// QueensSize := size, QueensFound := 0, PlaceQueens(1); returns QueensFound.
std::int32_t SolveQueens(QueensState& s, std::int32_t size);

}  // namespace bench
