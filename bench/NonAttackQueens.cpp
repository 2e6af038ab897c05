// SPDX-License-Identifier: GPL-3.0-or-later
// Non-attack queens: three solves of the 13-queens problem by plain
// recursion, each counting 73712 placements. The solver state lives at
// module level, so this kernel runs on one thread only: its row in the row
// table says has_global_state, and the table's checks then refuse it a
// worker class or a multi-thread row at compile time.

#include <cstdlib>

#include "AluKernels.h"
#include "AppError.h"
#include "Checked.h"
#include "Clock.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {
namespace {

QueensState g_queens;

// Bounds-checked board entry.
template <typename State>
[[gnu::always_inline]] inline auto& Board(State& s, std::int32_t i) {
  if (static_cast<std::uint32_t>(i) >= s.QueensBoard.size()) [[unlikely]]
    platform::ThrowRangeCheckError();
  return s.QueensBoard[static_cast<std::size_t>(i)];
}

}  // namespace

bool QueenSafe(const QueensState& s, std::int32_t row, std::int32_t column) {
  std::int32_t i = 1;
  while (i < row) {
    const std::int32_t q = Board(s, i);
    if (q == column) break;
    if (std::abs(platform::CheckedSub(row, i)) == std::abs(platform::CheckedSub(column, q))) break;
    i = platform::CheckedAdd(i, 1);
  }
  return i == row;
}

void PlaceQueens(QueensState& s, std::int32_t row) {
  const std::int32_t size = s.QueensSize;  // the bound is read once, on entry
  for (std::int32_t column = 1; column <= size; ++column) {
    if (QueenSafe(s, row, column)) {
      Board(s, row) = platform::CheckedNarrow<std::uint8_t>(column);
      if (row == s.QueensSize) s.QueensFound = platform::CheckedAdd(s.QueensFound, 1);
      PlaceQueens(s, platform::CheckedAdd(row, 1));
    }
  }
}

std::int32_t SolveQueens(QueensState& s, std::int32_t size) {
  s.QueensSize = size;
  s.QueensFound = 0;
  PlaceQueens(s, 1);
  return s.QueensFound;
}

std::int32_t NonAttackQueens() {
  const std::uint32_t start = platform::TickClock();
  for (int solve = 0; solve < sizes::kQueensSolves; ++solve) {
    std::int32_t size = sizes::kQueensSize;
    platform::DoNotOptimize(size);
    std::int32_t found = SolveQueens(g_queens, size);
    platform::DoNotOptimize(found);
  }
  const std::uint32_t stop = platform::TickClock();
  return platform::ElapsedMs(start, stop);
}

}  // namespace bench
