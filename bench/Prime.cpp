// SPDX-License-Identifier: GPL-3.0-or-later
// Prime: every i from 1 to 2500000 that passes PrimeTest is stored at P[i].
// The trial divisors skip 7, 13, 19, ..., so more numbers pass than there
// are primes. The filled table proves the work was done; only the loop is
// timed, and there is no memory series.

#include "Checked.h"
#include "CheckedArray.h"
#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "FpuTiming.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

namespace {

using sizes::kPrimeLimit;

void FillPrimes(platform::CheckedArray<std::int32_t>& p, std::int32_t limit) {
  for (std::int32_t i = 1; i <= limit; ++i)
    if (PrimeTest(i)) p[i] = i;
  // The table counts as read: its address escapes, then memory is clobbered.
  std::int32_t* data = p.data();
  platform::DoNotOptimize(data);
}

}  // namespace

std::int32_t PrimeWork(std::int32_t limit, std::int32_t table_size) {
  platform::CheckedArray<std::int32_t> p(platform::CheckedNarrow<std::size_t>(table_size));
  FillPrimes(p, limit);
  // Counted from the table afterwards, so the loop itself stays as timed.
  std::int32_t passed = 0;
  for (std::int32_t i = 0; i < table_size; ++i)
    if (p[i] != 0) passed = platform::CheckedAdd(passed, 1);
  return passed;
}

std::int32_t Prime() {
  platform::CheckedArray<std::int32_t> p(kPrimeLimit);
  // P[2500000] lies past the table, but 2500000 is even and never stored.
  // No memory series after this one.
  return TimeFpuKernel(
      [&] {
        FillPrimes(p, kPrimeLimit);
        return p.data();
      },
      0);
}

}  // namespace bench
