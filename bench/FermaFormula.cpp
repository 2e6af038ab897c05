// SPDX-License-Identifier: GPL-3.0-or-later
// Ferma formula: for n = 2, 3, 4 and every a, b, c from 2 to 290, compares
// a^n + b^n with c^n (3 * 289^3 = 72412707 steps, three powers each) and
// formats "a^n+b^n=c^n" for every equality: 400 of them, all with n = 2, the
// first 4^2+3^2=5^2.

#include "AluKernels.h"
#include "Checked.h"
#include "Clock.h"
#include "KernelSizes.h"
#include "Sink.h"

namespace bench {

std::int64_t PowerInt64(std::int64_t exponent, std::int64_t base) {
  std::int64_t r = base;
  std::int64_t i = 1;
  do {
    r = platform::CheckedMul(r, base);
    i = platform::CheckedAdd<std::int64_t>(i, 1);
  } while (i != exponent);
  return r;
}

FermaOutcome FermaFormulaWork(std::int64_t max_base) {
  FermaOutcome out;
  std::string text;
  for (std::int64_t n = sizes::kFermaFirstExponent; n <= sizes::kFermaLastExponent; ++n) {
    for (std::int64_t c = 2; c <= max_base; ++c) {
      for (std::int64_t b = 2; b <= max_base; ++b) {
        for (std::int64_t a = 2; a <= max_base; ++a) {
          // Each step computes all three powers: none is hoisted out of the
          // loops that do not change it.
          std::int64_t na = n, a_in = a, nb = n, b_in = b, nc = n, c_in = c;
          platform::DoNotOptimize(na);
          platform::DoNotOptimize(a_in);
          platform::DoNotOptimize(nb);
          platform::DoNotOptimize(b_in);
          platform::DoNotOptimize(nc);
          platform::DoNotOptimize(c_in);
          const std::int64_t pa = PowerInt64(na, a_in);
          const std::int64_t pb = PowerInt64(nb, b_in);
          const std::int64_t s = platform::CheckedAdd(pa, pb);
          const std::int64_t pc = PowerInt64(nc, c_in);
          if (s == pc) {
            text = std::to_string(a) + "^" + std::to_string(n) + "+" + std::to_string(b) + "^" +
                   std::to_string(n) + "=" + std::to_string(c) + "^" + std::to_string(n);
            if (++out.equalities == 1) out.first = text;
          }
        }
      }
    }
  }
  out.last = std::move(text);
  return out;
}

std::int32_t FermaFormula() {
  const std::uint32_t start = platform::TickClock();
  FermaOutcome outcome = FermaFormulaWork(sizes::kFermaMaxBase);
  const std::uint32_t stop = platform::TickClock();
  platform::DoNotOptimize(outcome.equalities);
  return platform::ElapsedMs(start, stop);
}

}  // namespace bench
