// SPDX-License-Identifier: GPL-3.0-or-later
// Factorial formula: 18000001 rounds of the product 1 * 2 * ... * 31. From
// 21! on the product no longer fits 64 bits; it is taken modulo 2^64 on
// purpose (an unsigned product that keeps the low bits, no overflow check),
// so every round ends with 4999213071378415616.

#include "AluKernels.h"
#include "Checked.h"
#include "Clock.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

std::uint64_t FactorialFormulaWork(std::int32_t rounds, std::int64_t last_factor) {
  std::uint64_t f = 0;
  for (std::int32_t round = 0; round < rounds; ++round) {
    f = 1;
    std::int64_t k = 0;
    std::int64_t until = last_factor;
    platform::DoNotOptimize(f);
    platform::DoNotOptimize(k);
    platform::DoNotOptimize(until);
    do {
      k = platform::CheckedAdd<std::int64_t>(k, 1);
      f = f * static_cast<std::uint64_t>(k);  // wraps modulo 2^64 by design
    } while (k < until);
    platform::DoNotOptimize(f);
  }
  return f;
}

std::int32_t FactorialFormula() {
  const std::uint32_t start = platform::TickClock();
  std::uint64_t last = FactorialFormulaWork(sizes::kFactorialRounds, sizes::kFactorialLastFactor);
  const std::uint32_t stop = platform::TickClock();
  platform::DoNotOptimize(last);
  return platform::ElapsedMs(start, stop);
}

}  // namespace bench
