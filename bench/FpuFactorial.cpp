// SPDX-License-Identifier: GPL-3.0-or-later
// FPU factorial: 11000000 rounds of 45! in extended, nine additions and
// multiplications at a time until k passes 36, so k ends at 45: 45
// additions and 45 multiplications per round. The last product (about
// 1.196e56) proves the work was done.

#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "FpuTiming.h"
#include "KernelSizes.h"
#include "Sink.h"
#include "X87.h"

namespace bench {

long double FpuFactorialWork(std::int32_t rounds) {
  long double f = 0.0L;
  for (std::int32_t round = 0; round < rounds; ++round) {
    // Opaque starting values: every round is computed, none folded away.
    // (Copied in, so f and k themselves stay in registers.)
    long double one = 1.0L, zero = 0.0L;
    platform::DoNotOptimize(one);
    platform::DoNotOptimize(zero);
    f = one;
    long double k = zero;
    do {
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
      k = k + 1.0L;
      f = f * k;
    } while (!(k > static_cast<long double>(sizes::kFpuFactorialStopAbove)));
    platform::KeepX87(f);
  }
  return f;
}

std::int32_t FpuFactorial() {
  return TimeFpuKernel([] { return FpuFactorialWork(sizes::kFpuFactorialRounds); });
}

}  // namespace bench
