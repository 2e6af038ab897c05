// SPDX-License-Identifier: GPL-3.0-or-later
// Fibonacci digits: 6100000 rounds, each filling an 89-entry table with the
// sums 3, 5, 8, ... up to 7540113804746346429, the largest Fibonacci number
// a signed 64-bit integer holds. The last entry proves the work was done.

#include "AluKernels.h"
#include "Checked.h"
#include "Clock.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

std::int64_t FibonacciDigitsWork(std::int32_t rounds, std::int32_t entries) {
  platform::CheckedArray<std::int64_t> table(static_cast<std::size_t>(entries));
  for (std::int32_t round = 0; round < rounds; ++round) {
    std::int64_t x = 1;
    std::int64_t y = 2;
    // Opaque starting values: every round is computed, none folded away.
    platform::DoNotOptimize(x);
    platform::DoNotOptimize(y);
    for (std::int32_t i = 0; i < entries; ++i) {
      const std::int64_t s = platform::CheckedAdd(x, y);
      table[i] = s;
      x = y;
      y = s;
    }
    platform::ClobberMemory();  // this round's table counts as read
  }
  return entries > 0 ? table[entries - 1] : 0;
}

std::int32_t FibonacciDigits() {
  const std::uint32_t start = platform::TickClock();
  std::int64_t last = FibonacciDigitsWork(sizes::kFibonacciRounds, sizes::kFibonacciEntries);
  const std::uint32_t stop = platform::TickClock();
  platform::DoNotOptimize(last);
  return platform::ElapsedMs(start, stop);
}

}  // namespace bench
