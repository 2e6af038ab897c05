// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point kernels at the sizes the benchmark times: their inner
// routines against final states derived independently, and each real kernel
// run once. Slow: runs under its own label.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "MarkExplanation.h"

using namespace bench;

namespace {

class FpuFullSize : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetKernelFpuMode(); }
};

TEST_F(FpuFullSize, MandelbrotStepsOverThePlane) {
  // Extended intermediates, doubles only where a value is stored; plain
  // double arithmetic makes 225190998 steps instead.
  const std::int64_t steps = MandelbrotWork(641, 481);
  EXPECT_EQ(steps, 225217217);
  // The hint of the Mandelbrot row counts these steps.
  EXPECT_EQ(RowWorks()[RowOfKey(Group::kFpu, "mandelbrot_fractal")].count, steps);
}

TEST_F(FpuFullSize, MemorySeriesReadsWhatTheHintsCount) {
  // Every read of the series counted, for the standard series and the
  // picture morphing's with its larger sixth call.
  const std::int32_t calls[][2] = {{16384, 10},  {32768, 20},  {65536, 30},
                                   {131072, 40}, {262144, 50}, {524288, 20}};
  std::int64_t reads = 0;
  for (const auto& c : calls) reads += MemoryReadPassesCounted(c[0], c[1]).blocks * 8;
  EXPECT_EQ(reads, 179290112);
  EXPECT_EQ(RowWorks()[RowOfKey(Group::kFpu, "hyperbolic_cosecant")].memory_reads, reads);
  const std::int64_t morphing_reads = reads - MemoryReadPassesCounted(524288, 20).blocks * 8 +
                                      MemoryReadPassesCounted(524288, 60).blocks * 8;
  EXPECT_EQ(morphing_reads, 221233152);
  EXPECT_EQ(RowWorks()[RowOfKey(Group::kFpu, "pictures_morphing")].memory_reads, morphing_reads);
}

TEST_F(FpuFullSize, PrimePassesMatchASieveOfTheTriedDivisors) {
  // The numbers that pass, counted by marking instead of dividing: an odd n
  // is tried against the pairs d, d + 2 for d = 3, 9, 15, ... while
  // d <= isqrt(n), i.e. d * d <= n. So each pair strikes its multiples from
  // d * d on.
  constexpr std::int64_t kLimit = 2500000;
  std::vector<bool> struck(kLimit + 1, false);
  for (std::int64_t d = 3; d * d <= kLimit; d += 6)
    for (const std::int64_t divisor : {d, d + 2})
      for (std::int64_t m = (d * d + divisor - 1) / divisor * divisor; m <= kLimit; m += divisor)
        struck[static_cast<std::size_t>(m)] = true;
  std::int32_t expected = 0;
  for (std::int64_t n = 1; n <= kLimit; n += 2)
    expected += struck[static_cast<std::size_t>(n)] ? 0 : 1;

  std::printf("Prime: %d of 2500000 pass\n", expected);
  EXPECT_EQ(PrimeWork(2500000, 2500000), expected);
}

TEST_F(FpuFullSize, PicturesMorphingOver640Pictures) {
  const MorphOutcome m = PicturesMorphingWork(640);
  EXPECT_EQ(m.frames, 667);
  EXPECT_EQ(m.first_frame_value, 2);
  EXPECT_EQ(m.last_frame_value, 3);
  EXPECT_TRUE(m.uniform);
}

TEST_F(FpuFullSize, EveryKernelRunsOnce) {
  const struct {
    const char* name;
    std::int32_t (*kernel)();
  } kernels[] = {
      {"HyperbolicCosecant", HyperbolicCosecant},
      {"HyperbolicTangent", HyperbolicTangent},
      {"DigitPi", DigitPi},
      {"MandelbrotFractal", MandelbrotFractal},
      {"PicturesMorphing", PicturesMorphing},
      {"FpuFactorial", FpuFactorial},
      {"Prime", Prime},
      {"DigitE", DigitE},
  };
  for (const auto& k : kernels) {
    const std::int32_t ms = k.kernel();
    std::printf("%-20s %6d ms\n", k.name, ms);
    EXPECT_GT(ms, 0) << k.name;
  }
}

}  // namespace
