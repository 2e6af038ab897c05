// SPDX-License-Identifier: GPL-3.0-or-later
// Digit e: 500000 rounds of the sum of 1 / k! for k from 1 to 40 in extended,
// each factorial a fresh 64-bit product (820 multiplications per round). From
// 21! on the products wrap, so the sum is e - 1 plus tiny wrapped terms; the
// last sum proves the work was done.

#include "Checked.h"
#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "FpuTiming.h"
#include "KernelSizes.h"
#include "Sink.h"
#include "X87.h"

namespace bench {

long double DigitEWork(std::int32_t rounds) {
  long double e = 0.0L;
  for (std::int32_t round = 0; round < rounds; ++round) {
    std::int64_t k = 0;
    long double zero = 0.0L;
    platform::DoNotOptimize(zero);  // an opaque start: no round is folded away
    e = zero;
    do {
      k = platform::CheckedAdd<std::int64_t>(k, 1);
      std::int64_t n = k;
      platform::DoNotOptimize(n);  // each factorial is computed, none reused
      e = e + 1.0L / static_cast<long double>(Factorial64(n));
    } while (!(k > sizes::kDigitETerms - 1));  // until k > 39
    platform::KeepX87(e);
  }
  return e;
}

std::int32_t DigitE() {
  return TimeFpuKernel([] { return DigitEWork(sizes::kDigitERounds); });
}

}  // namespace bench
