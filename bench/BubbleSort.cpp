// SPDX-License-Identifier: GPL-3.0-or-later
// Bubble sort (the row is captioned "Quick sort [256kb]"): a table of 40000
// 64-bit integers holding 1 .. 30000 in entries 1 .. 30000 is sorted by
// adjacent exchanges into descending order over entries 1 .. 26000. From the
// ascending start that takes 26000 passes and 337987000 exchanges and leaves
// T[1] = 26000, T[26000] = 1, T[26001] = 26001. Only the sort is timed.

#include "AluKernels.h"
#include "Checked.h"
#include "Clock.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

std::int64_t BubbleSortPasses(platform::CheckedArray<std::int64_t>& t, std::int32_t last) {
  std::int64_t passes = 0;
  std::int32_t exchanges = 0;
  do {
    exchanges = 0;
    for (std::int32_t j = 1; j <= last - 1; ++j) {
      if (t[j] < t[j + 1]) {
        const std::int64_t held = t[j];
        t[j] = t[j + 1];
        t[j + 1] = held;
        exchanges = platform::CheckedAdd<std::int32_t>(exchanges, 1);
      }
    }
    ++passes;
  } while (exchanges != 0);
  return passes;
}

std::int32_t BubbleSort() {
  platform::CheckedArray<std::int64_t> t(sizes::kSortTableSize);
  for (std::int32_t i = 1; i <= sizes::kSortFilled; ++i) t[i] = i;
  platform::ClobberMemory();
  const std::uint32_t start = platform::TickClock();
  std::int64_t passes = BubbleSortPasses(t, sizes::kSortLast);
  const std::uint32_t stop = platform::TickClock();
  platform::DoNotOptimize(passes);
  platform::ClobberMemory();
  return platform::ElapsedMs(start, stop);
}

}  // namespace bench
