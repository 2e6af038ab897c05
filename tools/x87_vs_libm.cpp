// SPDX-License-Identifier: GPL-3.0-or-later
// Times the x87 unit's own cosine and exponential against glibc's cosl and
// expl, in nanoseconds per call, over the argument ranges the hyperbolic
// kernels use. Not a test: run it by hand to see what a kernel row would be
// timing with either.

#include <chrono>
#include <cmath>
#include <cstdio>

#include "FloatingPoint.h"
#include "Sink.h"
#include "X87.h"

namespace {

constexpr int kCalls = 4000000;

// Arguments step through [low, low + span) so no call repeats its
// neighbour's; the sum of the results keeps every call.
template <typename F>
double NsPerCall(F f, long double low, long double span) {
  long double step = span / kCalls;
  platform::DoNotOptimize(step);
  long double sum = 0.0L;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) sum += f(low + step * static_cast<long double>(i));
  const auto stop = std::chrono::steady_clock::now();
  platform::DoNotOptimize(sum);
  return std::chrono::duration<double, std::nano>(stop - start).count() / kCalls;
}

}  // namespace

int main() {
  platform::SetKernelFpuMode();
  for (int pass = 1; pass <= 2; ++pass) {
    const double x87_cos =
        NsPerCall([](long double x) { return platform::X87Cos(x); }, 0.0L, 200.0L);
    const double libm_cos = NsPerCall([](long double x) { return cosl(x); }, 0.0L, 200.0L);
    const double x87_exp =
        NsPerCall([](long double x) { return platform::X87Exp(x); }, -250.0L, 500.0L);
    const double libm_exp = NsPerCall([](long double x) { return expl(x); }, -250.0L, 500.0L);
    std::printf("pass %d (%d calls each)\n", pass, kCalls);
    std::printf("  cos: platform::X87Cos %7.2f ns   cosl %7.2f ns   (cosl / fcos %.1fx)\n", x87_cos,
                libm_cos, libm_cos / x87_cos);
    std::printf("  exp: platform::X87Exp %7.2f ns   expl %7.2f ns   (expl / x87 %.1fx)\n", x87_exp,
                libm_exp, libm_exp / x87_exp);
  }
  return 0;
}
