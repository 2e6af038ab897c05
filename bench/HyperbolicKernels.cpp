// SPDX-License-Identifier: GPL-3.0-or-later
// Hyperbolic cosecant and hyperbolic tangent: three nested integer loops
// whose every step evaluates fixed extended expressions and discards them.
//
// Hyperbolic cosecant (9 x 200 x 200 steps): eight cosines of Newton square
// roots, signs and quotients per step, 6 roots, 8 cosines, 4 signs.
// Hyperbolic tangent (120 x 200 x 250 steps): tanh of k, j and i per step,
// each (e^x - e^-x) / (e^x + e^-x) from four exponentials.
// Each discarded value goes through platform::KeepX87 and the loop counters are made
// opaque at every step, so nothing is hoisted out of the k loop; the step
// count returned proves every step ran.

#include "Checked.h"
#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "FpuTiming.h"
#include "KernelSizes.h"
#include "Sink.h"
#include "X87.h"

namespace bench {

using platform::CheckedAdd;
using platform::CheckedMul;

namespace {

[[gnu::always_inline]] inline long double Sign(std::int32_t v) {
  return static_cast<long double>((v > 0) - (v < 0));
}

// NewtonSqrt of a checked 32-bit integer, converted exactly.
[[gnu::always_inline]] inline long double RootOf(std::int32_t v) {
  return NewtonSqrt(static_cast<long double>(v));
}

// cos((root * factor + 1) / divisor), discarded.
[[gnu::always_inline]] inline void CosOfQuotient(long double root, long double factor,
                                                 std::int32_t divisor) {
  platform::KeepX87(platform::X87Cos((root * factor + 1.0L) / static_cast<long double>(divisor)));
}

// Four exponentials in the stated order: e^x, e^-x for the numerator, then
// again for the denominator.
[[gnu::always_inline]] inline void Tanh(std::int32_t v) {
  const long double x = static_cast<long double>(v);
  const long double minus_x = static_cast<long double>(platform::CheckedNeg(v));
  const long double up = platform::X87Exp(x);
  const long double down = platform::X87Exp(minus_x);
  const long double up_again = platform::X87Exp(x);
  const long double down_again = platform::X87Exp(minus_x);
  platform::KeepX87((up - down) / (up_again + down_again));
}

// i from 1 to ni, j from 1 to nj, k from 1 to nk, outermost first; the
// counters reach each step opaque, so nothing the step computes from them is
// hoisted out of the inner loops. Returns the steps made.
template <typename Step>
[[gnu::always_inline]] inline std::int64_t ForEachStep(std::int32_t ni, std::int32_t nj,
                                                       std::int32_t nk, Step step) {
  std::int64_t steps = 0;
  for (std::int32_t li = 1; li <= ni; ++li)
    for (std::int32_t lj = 1; lj <= nj; ++lj)
      for (std::int32_t lk = 1; lk <= nk; ++lk) {
        std::int32_t i = li, j = lj, k = lk;
        platform::DoNotOptimize(i);
        platform::DoNotOptimize(j);
        platform::DoNotOptimize(k);
        step(i, j, k);
        ++steps;
      }
  return steps;
}

}  // namespace

std::int64_t HyperbolicCosecantWork(std::int32_t ni, std::int32_t nj, std::int32_t nk) {
  return ForEachStep(ni, nj, nk, [](std::int32_t i, std::int32_t j, std::int32_t k) {
    CosOfQuotient(RootOf(CheckedAdd(CheckedMul(k, k), 1)), Sign(k), k);
    long double c = platform::X87Cos(static_cast<long double>(j));
    CosOfQuotient(RootOf(CheckedAdd(CheckedMul(j, j), 1)), c, j);
    CosOfQuotient(RootOf(CheckedAdd(CheckedMul(i, i), 1)), Sign(i), i);
    c = platform::X87Cos(static_cast<long double>(k));
    CosOfQuotient(RootOf(CheckedAdd(CheckedMul(j, i), 1)), c, i);
    CosOfQuotient(RootOf(CheckedAdd(CheckedMul(j, k), 1)), Sign(i), i);
    CosOfQuotient(RootOf(CheckedAdd(CheckedMul(k, j), 1)), Sign(i), i);
  });
}

std::int64_t HyperbolicTangentWork(std::int32_t ni, std::int32_t nj, std::int32_t nk) {
  return ForEachStep(ni, nj, nk, [](std::int32_t i, std::int32_t j, std::int32_t k) {
    Tanh(k);
    Tanh(j);
    Tanh(i);
  });
}

std::int32_t HyperbolicCosecant() {
  return TimeFpuKernel([] {
    return HyperbolicCosecantWork(sizes::kCosecantLoops[0], sizes::kCosecantLoops[1],
                                  sizes::kCosecantLoops[2]);
  });
}

std::int32_t HyperbolicTangent() {
  return TimeFpuKernel([] {
    return HyperbolicTangentWork(sizes::kTangentLoops[0], sizes::kTangentLoops[1],
                                 sizes::kTangentLoops[2]);
  });
}

}  // namespace bench
