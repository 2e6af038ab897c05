// SPDX-License-Identifier: GPL-3.0-or-later
// How much of the vector unit's rate the FPU burn's checked chains keep:
// on one thread, pinned to one processor, a bare loop of independent
// multiply-add chains on the same registers (no loads, no stores, no
// checks) against the burn's own passes (RunVectorPasses: the lanes loaded
// from their starts, the kernel, every lane compared with its answer), in
// alternating windows, best of each, by the wall clock and by the thread's
// processor time. Then the real row, one worker, three real steps, five
// times, and the rate it reports (its vector phases by the wall clock; the
// extended values before them are not counted). Floating-point operations: a fused
// multiply-add counts 2, a multiply or an add 1.
//
//   fma_rate [WINDOWS]

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "Affinity.h"
#include "FloatingPoint.h"
#include "RecordingScreen.h"
#include "Sink.h"
#include "Stress.h"
#include "VectorBurn.h"
#include "VectorChains.h"

namespace {

// Twelve independent chains of registers: more than the unit needs in
// flight, so the loop runs at the unit's rate. Steps like the burn's (two
// multiply-adds with the same first multiplier and addend), but with a
// second pair that undoes the first, so x stays where it is however long
// the loop runs (the burn's chains grow slowly and start again each pass).
// The units take the same time for any normal operands.
constexpr int kBareRegisters = 12;
constexpr double kBareM2 = 0x1.9e3779b97f4a8p-1;   // 1 / kChainM1, rounded
constexpr double kBareC2 = -0x1.4f1bbcdcbfa53p-2;  // -kChainC1 * kBareM2, rounded

// Returns a value of the lanes so nothing is left out.
[[gnu::noipa, gnu::target("avx512f")]] double BareAvx512f(std::int64_t steps) {
  const __m512d m1 = _mm512_set1_pd(diag::kChainM1), c1 = _mm512_set1_pd(diag::kChainC1);
  const __m512d m2 = _mm512_set1_pd(kBareM2), c2 = _mm512_set1_pd(kBareC2);
  __m512d x[kBareRegisters];
#pragma GCC unroll 12
  for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm512_set1_pd(1.0 + r / 16.0);
  for (std::int64_t s = 0; s < steps; ++s) {
#pragma GCC unroll 12
    for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm512_fmadd_pd(x[r], m1, c1);
#pragma GCC unroll 12
    for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm512_fmadd_pd(x[r], m2, c2);
  }
  __m512d sum = x[0];
#pragma GCC unroll 12
  for (int r = 1; r < kBareRegisters; ++r) sum = _mm512_add_pd(sum, x[r]);
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, sum);
  double total = 0;
  for (const double lane : lanes) total += lane;
  return total;
}

[[gnu::noipa, gnu::target("avx2,fma")]] double BareAvx2Fma(std::int64_t steps) {
  const __m256d m1 = _mm256_set1_pd(diag::kChainM1), c1 = _mm256_set1_pd(diag::kChainC1);
  const __m256d m2 = _mm256_set1_pd(kBareM2), c2 = _mm256_set1_pd(kBareC2);
  __m256d x[kBareRegisters];
#pragma GCC unroll 12
  for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm256_set1_pd(1.0 + r / 16.0);
  for (std::int64_t s = 0; s < steps; ++s) {
#pragma GCC unroll 12
    for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm256_fmadd_pd(x[r], m1, c1);
#pragma GCC unroll 12
    for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm256_fmadd_pd(x[r], m2, c2);
  }
  __m256d sum = x[0];
#pragma GCC unroll 12
  for (int r = 1; r < kBareRegisters; ++r) sum = _mm256_add_pd(sum, x[r]);
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, sum);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

[[gnu::noipa]] double BareSse2(std::int64_t steps) {
  const __m128d m1 = _mm_set1_pd(diag::kChainM1), c1 = _mm_set1_pd(diag::kChainC1);
  const __m128d m2 = _mm_set1_pd(kBareM2), c2 = _mm_set1_pd(kBareC2);
  __m128d x[kBareRegisters];
#pragma GCC unroll 12
  for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm_set1_pd(1.0 + r / 16.0);
  for (std::int64_t s = 0; s < steps; ++s) {
#pragma GCC unroll 12
    for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm_add_pd(_mm_mul_pd(x[r], m1), c1);
#pragma GCC unroll 12
    for (int r = 0; r < kBareRegisters; ++r) x[r] = _mm_add_pd(_mm_mul_pd(x[r], m2), c2);
  }
  __m128d sum = x[0];
#pragma GCC unroll 12
  for (int r = 1; r < kBareRegisters; ++r) sum = _mm_add_pd(sum, x[r]);
  alignas(16) double lanes[2];
  _mm_store_pd(lanes, sum);
  return lanes[0] + lanes[1];
}

struct Bare {
  double (*loop)(std::int64_t steps);
  int lanes;  // per register
};

Bare BareFor(diag::VectorUnit unit) {
  switch (unit) {
    case diag::VectorUnit::kAvx512f:
      return {BareAvx512f, 8};
    case diag::VectorUnit::kAvx2Fma:
      return {BareAvx2Fma, 4};
    case diag::VectorUnit::kSse2:
      break;
  }
  return {BareSse2, 2};
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The calling thread's processor time: on a machine shared with other
// programs, the time this thread actually ran.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Operations per second of a window, by the wall clock and by the thread's
// processor time.
struct Rate {
  double wall = 0;
  double cpu = 0;
};

template <typename Work>
Rate Measure(Work work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ThreadSeconds();
  const double operations = work();
  const double cpu = ThreadSeconds() - cpu_start;
  const double wall = Seconds(std::chrono::steady_clock::now() - start);
  return {operations / wall, operations / cpu};
}

// `steps` steps of the bare loop; returns the operations.
Rate BareRate(const Bare& bare, std::int64_t steps) {
  return Measure([&] {
    double result = bare.loop(steps);
    platform::DoNotOptimize(result);
    return static_cast<double>(steps) * kBareRegisters * bare.lanes * 2 * 2;
  });
}

// `passes` checked passes of the burn.
Rate BurnRate(const diag::VectorBurn& burn, std::int32_t passes) {
  const std::atomic<bool> cancel{false};
  return Measure([&] {
    const diag::VectorPasses done =
        diag::RunVectorPasses(burn.chains, burn.answers, passes, 0, cancel);
    if (done.wrong != 0) {
      std::fprintf(stderr, "fma_rate: %lld wrong lanes: this processor's vector unit is faulty\n",
                   static_cast<long long>(done.wrong));
      std::exit(1);
    }
    return static_cast<double>(done.done) * diag::kChainPassOperations;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const diag::VectorSupport support = diag::ThisProcessorsVectorSupport();
  const diag::VectorBurn& burn = diag::VectorBurnFor(diag::WidestVectorUnit(support));
  const Bare bare = BareFor(burn.unit);
  std::printf("processor: AVX-512F %s, AVX2 %s, FMA %s; widest unit: %s\n",
              support.avx512f ? "yes" : "no", support.avx2 ? "yes" : "no",
              support.fma ? "yes" : "no", burn.name);

  const platform::PinnedThread pinned;
  platform::SetKernelFpuMode();
  // Windows of about 0.05 s each at 40 GFLOP/s; a warm-up of each first.
  const std::int64_t bare_steps = 500'000 * 8 / bare.lanes;
  const std::int32_t passes = static_cast<std::int32_t>(bare_steps * kBareRegisters * bare.lanes *
                                                        4 / diag::kChainPassOperations);
  BareRate(bare, bare_steps / 10);
  BurnRate(burn, passes / 10);
  Rate best_bare, best_burn;
  for (int w = 0; w < windows; ++w) {
    const Rate b = BareRate(bare, bare_steps);
    const Rate c = BurnRate(burn, passes);
    best_bare = {std::max(best_bare.wall, b.wall), std::max(best_bare.cpu, b.cpu)};
    best_burn = {std::max(best_burn.wall, c.wall), std::max(best_burn.cpu, c.cpu)};
  }
  std::printf("best of %d alternating windows, GFLOP/s    wall clock   thread time\n", windows);
  std::printf("bare loop (%s, %d registers)          %8.2f      %8.2f\n", burn.name, kBareRegisters,
              best_bare.wall / 1e9, best_bare.cpu / 1e9);
  std::printf("checked burn passes (%s)              %8.2f      %8.2f\n", burn.name,
              best_burn.wall / 1e9, best_burn.cpu / 1e9);
  std::printf("ratio                                        %7.1f %%     %7.1f %%\n",
              100.0 * best_burn.wall / best_bare.wall, 100.0 * best_burn.cpu / best_bare.cpu);

  // The row itself: one worker, three real steps, five times; its rate by
  // the wall clock over its vector phases, as the report gives it. Its
  // vector phases are longer than the windows above (10000 passes a step),
  // so on a busy machine they meet more of the other programs: beside each
  // run, a bare loop and checked passes as long as one of its phases.
  std::vector<double> row_rates, long_bare, long_burn;
  for (int run = 0; run < 5; ++run) {
    long_bare.push_back(
        BareRate(bare, 10000 * diag::kChainPassOperations / (kBareRegisters * bare.lanes * 4))
            .wall);
    long_burn.push_back(BurnRate(burn, 10000).wall);
    testing_support::RecordingScreen screen;
    diag::RunState state;
    state.StopFlag = false;
    diag::Findings findings;
    const std::int64_t wrong =
        diag::FpuBurnTest(screen, state, 1, {3, 0, 0}, nullptr, {}, &findings);
    if (wrong != 0 || !findings.rate()) {
      std::fprintf(stderr, "fma_rate: the row met %lld wrong values\n",
                   static_cast<long long>(wrong));
      return 1;
    }
    row_rates.push_back(findings.rate()->PerSecond());
  }
  std::sort(row_rates.begin(), row_rates.end());
  std::sort(long_bare.begin(), long_bare.end());
  std::sort(long_burn.begin(), long_burn.end());
  std::printf(
      "windows as long as a row's vector phase, median of 5: bare %.2f GFLOP/s, checked burn "
      "%.2f GFLOP/s (%.1f %%), the row %.2f GFLOP/s (%.1f %%)\n",
      long_bare[2] / 1e9, long_burn[2] / 1e9, 100.0 * long_burn[2] / long_bare[2],
      row_rates[2] / 1e9, 100.0 * row_rates[2] / long_bare[2]);
  std::printf(
      "row 8, 1 worker, 3 real steps, 5 runs: vector phases best %.2f GFLOP/s (%.1f %% of the "
      "bare loop), median %.2f GFLOP/s (%.1f %%)\n",
      row_rates.back() / 1e9, 100.0 * row_rates.back() / best_bare.wall, row_rates[2] / 1e9,
      100.0 * row_rates[2] / best_bare.wall);
  return 0;
}
