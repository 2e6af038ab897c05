// SPDX-License-Identifier: GPL-3.0-or-later
// The integer-facing helpers of the floating-point group: the Newton square
// root, the trial-division test built on it and the wrapping 64-bit
// factorial.

#include <cmath>

#include "Checked.h"
#include "FpuKernels.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

long double NewtonSqrt(long double x) {
  // A quiet comparison: NaN is simply "not above 0" and raises nothing.
  if (!std::isgreater(x, 0.0L)) return 0.0L;
  // The halving is a real division: with the divisor opaque the compiler
  // cannot turn it into a multiplication by one half.
  long double two = 2.0L;
  platform::DoNotOptimize(two);
  long double r = 4.0L;
  for (int step = 0; step < sizes::kNewtonSteps; ++step) r = (x / r + r) / two;
  return r;
}

bool PrimeTest(std::int32_t n) {
  if (n % 2 == 0) return false;
  // The root is rounded to a double, then truncated; exact for odd squares,
  // so the limit is trunc(sqrt(n)) + 1. n >= 1 keeps the root within 32 bits.
  const double root = static_cast<double>(NewtonSqrt(static_cast<long double>(n)));
  const std::int32_t limit = platform::CheckedAdd(
      platform::CheckedNarrow<std::int32_t>(static_cast<std::int64_t>(root)), 1);
  std::int32_t d = 3;
  while (d < limit) {
    if (n % d == 0) return false;
    d = platform::CheckedAdd(d, 2);
    if (n % d == 0) return false;  // tried even when d + 2 has reached the limit
    d = platform::CheckedAdd(d, 4);
  }
  return true;
}

std::int64_t Factorial64(std::int64_t n) {
  std::uint64_t f = 1;
  std::int64_t k = 0;
  do {
    k = platform::CheckedAdd<std::int64_t>(k, 1);
    f = f * static_cast<std::uint64_t>(k);  // wraps modulo 2^64 by design, no overflow check
  } while (k < n);
  return static_cast<std::int64_t>(f);  // the low 64 bits read as signed
}

}  // namespace bench
