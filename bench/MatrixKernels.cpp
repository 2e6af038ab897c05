// SPDX-License-Identifier: GPL-3.0-or-later
// Matrix addition and multiply: three 744 x 744 tables of 32-bit integers,
// each row allocated on its own. The timed triple loop sets every C[r][i] to
// the sum over k of A[r][k] + B[k][i] (all ones: 1488 in every entry) or of
// A[r][k] * B[k][i] (twos and threes: 4464), k taken eight at a time.
// Allocation and filling happen before the first reading, release after the
// second.

#include "AluKernels.h"
#include "Checked.h"
#include "Clock.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

using platform::CheckedAdd;
using platform::CheckedMul;

namespace {

using sizes::kMatrixSize;

// The shared walk; Step combines the running sum with A[r][k] and B[k][i].
template <typename Step>
void Combine(const SquareTable& a, const SquareTable& b, SquareTable& c, std::int32_t n,
             Step step) {
  for (std::int32_t r = 0; r < n; ++r) {
    const auto& arow = a[r];
    auto& crow = c[r];
    for (std::int32_t i = 0; i < n; ++i) {
      crow[i] = 0;
      std::int32_t k = 0;
      do {
        crow[i] = step(crow[i], arow[k], b[k][i]);
        crow[i] = step(crow[i], arow[k + 1], b[k + 1][i]);
        crow[i] = step(crow[i], arow[k + 2], b[k + 2][i]);
        crow[i] = step(crow[i], arow[k + 3], b[k + 3][i]);
        crow[i] = step(crow[i], arow[k + 4], b[k + 4][i]);
        crow[i] = step(crow[i], arow[k + 5], b[k + 5][i]);
        crow[i] = step(crow[i], arow[k + 6], b[k + 6][i]);
        crow[i] = step(crow[i], arow[k + 7], b[k + 7][i]);
        k += 8;
      } while (k < n - 1);
    }
  }
}

template <typename Work>
std::int32_t TimeOnTables(std::int32_t fill_a, std::int32_t fill_b, Work work) {
  SquareTable a = MakeSquareTable(kMatrixSize, fill_a);
  SquareTable b = MakeSquareTable(kMatrixSize, fill_b);
  SquareTable c = MakeSquareTable(kMatrixSize, 0);
  platform::ClobberMemory();  // the fills are opaque to the timed loop
  const std::uint32_t start = platform::TickClock();
  work(a, b, c, kMatrixSize);
  const std::uint32_t stop = platform::TickClock();
  platform::ClobberMemory();  // C counts as read before it is released
  return platform::ElapsedMs(start, stop);
}

}  // namespace

SquareTable MakeSquareTable(std::int32_t n, std::int32_t fill) {
  SquareTable t(static_cast<std::size_t>(n));
  for (std::int32_t r = 0; r < n; ++r) {
    t[r] = platform::CheckedArray<std::int32_t>(static_cast<std::size_t>(n));
    if (fill != 0)
      for (std::int32_t i = 0; i < n; ++i) t[r][i] = fill;
  }
  return t;
}

void AddMatrices(const SquareTable& a, const SquareTable& b, SquareTable& c, std::int32_t n) {
  Combine(a, b, c, n, [](std::int32_t sum, std::int32_t x, std::int32_t y) {
    return CheckedAdd(CheckedAdd(sum, x), y);
  });
}

void MultiplyMatrices(const SquareTable& a, const SquareTable& b, SquareTable& c, std::int32_t n) {
  Combine(a, b, c, n, [](std::int32_t sum, std::int32_t x, std::int32_t y) {
    return CheckedAdd(sum, CheckedMul(x, y));
  });
}

std::int32_t MatrixAddition() {
  return TimeOnTables(1, 1, AddMatrices);
}
std::int32_t MatrixMultiply() {
  return TimeOnTables(2, 3, MultiplyMatrices);
}

}  // namespace bench
