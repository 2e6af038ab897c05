// SPDX-License-Identifier: GPL-3.0-or-later
// Digit Pi: the series sum of (-1)^n / (2n + 1) for n from 1 to 21900000,
// held as a double; it tends to pi/4 - 1. Each sign is a real general power
// of -1 (base and exponent opaque per term, so the bit walk runs every time).
// The final sum proves the work was done.

#include "Checked.h"
#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "FpuTiming.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

double DigitPiWork(std::int32_t terms) {
  double sum = 0.0;
  for (std::int32_t n = 1; n <= terms; ++n) {
    long double base = -1.0L;
    long double exponent = static_cast<long double>(n);
    platform::DoNotOptimize(base);
    platform::DoNotOptimize(exponent);
    const double term = static_cast<double>(GeneralPower(base, exponent));
    const double d = static_cast<double>(platform::CheckedAdd(platform::CheckedMul(2, n), 1));
    // Quotient and sum in extended, rounded to double once when stored.
    sum = static_cast<double>(static_cast<long double>(sum) +
                              static_cast<long double>(term) / static_cast<long double>(d));
  }
  return sum;
}

std::int32_t DigitPi() {
  return TimeFpuKernel([] { return DigitPiWork(sizes::kDigitPiTerms); });
}

}  // namespace bench
