// SPDX-License-Identifier: GPL-3.0-or-later
// The floating-point kernels' shared routines and inner routines at small
// sizes, against values computed independently here, and the floating-point
// errors a kernel turns into AppErrors.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "AppError.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "Sink.h"
#include "X87.h"

using namespace bench;

namespace {

class FpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetKernelFpuMode();
    platform::ClearFpuExceptions();
  }
  void TearDown() override { platform::ClearFpuExceptions(); }
};

using FpuRoutinesTest = FpuTest;
using FpuKernelWorkTest = FpuTest;
using FpuMemoryReadTest = FpuTest;
using FpuErrorsTest = FpuTest;

// Runs f and then the kernels' closing check; the message of the AppError
// that ends it, or "no error".
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
    platform::RaiseFpuErrors();
  } catch (const platform::AppError& e) {
    return e.what();
  }
  return "no error";
}

// ---- shared routines ----------------------------------------------------------

TEST_F(FpuRoutinesTest, NewtonSqrt) {
  EXPECT_EQ(NewtonSqrt(9.0L), 3.0L);
  EXPECT_EQ(NewtonSqrt(16.0L), 4.0L);  // the start value is already the root
  EXPECT_EQ(NewtonSqrt(0.0L), 0.0L);
  EXPECT_EQ(NewtonSqrt(-5.0L), 0.0L);
  EXPECT_EQ(NewtonSqrt(std::numeric_limits<long double>::quiet_NaN()), 0.0L);
  EXPECT_EQ(NewtonSqrt(2.0L), std::sqrt(2.0L));
  // Prime relies on exact roots of the odd squares up to 2500000.
  for (std::int32_t m = 1; m * m <= 2500000; m += 2)
    ASSERT_EQ(NewtonSqrt(static_cast<long double>(m * m)), m) << m;
}

TEST_F(FpuRoutinesTest, PrimeTestSkipsTheDivisorsOfTheForm6mPlus1) {
  const struct {
    std::int32_t n;
    bool passes;
  } cases[] = {{1, true},  {3, true},   {5, true},    {7, true},   {11, true},
               {2, false}, {9, false},  {15, false},  {25, false}, {2500000, false},
               {49, true}, {169, true}, {121, false}, {35, false}, {2147483647, true}};
  for (const auto& c : cases) EXPECT_EQ(PrimeTest(c.n), c.passes) << c.n;
}

TEST_F(FpuRoutinesTest, Factorial64WrapsModulo2To64) {
  const struct {
    std::int64_t n, product;
  } cases[] = {{0, 1}, {1, 1}, {5, 120}, {20, 2432902008176640000}, {21, -4249290049419214848},
               {66, 0}};  // 66! holds exactly 64 factors 2
  for (const auto& c : cases) EXPECT_EQ(Factorial64(c.n), c.product) << c.n;
}

TEST_F(FpuRoutinesTest, IntegerPowerWalksTheBits) {
  EXPECT_EQ(IntegerPower(7.0L, 0), 1.0L);
  EXPECT_EQ(IntegerPower(2.0L, -2), 0.25L);
  EXPECT_EQ(IntegerPower(1.5L, 3), 3.375L);
  // Every partial product stays below 2^64: exact only in extended.
  EXPECT_EQ(IntegerPower(3.0L, 40), 12157665459056928801.0L);
  EXPECT_EQ(IntegerPower(-1.0L, std::numeric_limits<std::int32_t>::min()), 1.0L);
  EXPECT_EQ(IntegerPower(-1.0L, std::numeric_limits<std::int32_t>::max()), -1.0L);
}

TEST_F(FpuRoutinesTest, GeneralPower) {
  EXPECT_EQ(GeneralPower(5.0L, 0.0L), 1.0L);
  EXPECT_EQ(GeneralPower(0.0L, 0.0L), 1.0L);  // a zero exponent wins
  EXPECT_EQ(GeneralPower(0.0L, 3.0L), 0.0L);
  EXPECT_EQ(GeneralPower(0.0L, 2.5L), 0.0L);
  EXPECT_EQ(GeneralPower(2.0L, -3.0L), 0.125L);
  EXPECT_EQ(GeneralPower(-2.0L, 3.0L), -8.0L);
  for (const std::int32_t n : {1, 2, 3, 21899999, 21900000, 2147483647, -2147483647})
    EXPECT_EQ(GeneralPower(-1.0L, n), n % 2 == 0 ? 1.0L : -1.0L) << n;
  // A fractional exponent goes through exp and ln.
  for (const auto& [b, e] : {std::pair{2.0L, 0.5L}, {10.0L, 2.5L}, {0.3L, -1.75L}}) {
    const long double expected = std::pow(b, e);
    EXPECT_NEAR(GeneralPower(b, e), expected, std::fabs(expected) * 1e-17L) << b << "^" << e;
  }
}

// ---- inner routines -----------------------------------------------------------

TEST_F(FpuKernelWorkTest, DigitPiAddsMinusAThirdThenAFifth) {
  const double first = DigitPiWork(1);
  EXPECT_EQ(first, static_cast<double>(-1.0L / 3));
  EXPECT_EQ(DigitPiWork(2), static_cast<double>(static_cast<long double>(first) + 1.0L / 5));
  // The tail after n terms is below 1 / (2n + 3).
  EXPECT_NEAR(DigitPiWork(100000), std::numbers::pi / 4 - 1, 1e-5);
}

TEST_F(FpuKernelWorkTest, MandelbrotFirstPointStopsAfterTwoSteps) {
  EXPECT_EQ(MandelbrotWork(1, 1), 2);  // after one step zr = -2, zi = 1.2: mag 5.44
  EXPECT_THROW(MandelbrotWork(1, 482), platform::AppError);  // the plane has 481 rows
}

TEST_F(FpuKernelWorkTest, PicturesMorphingBlendsFromAToB) {
  for (const std::int32_t n : {8, 16}) {
    const MorphOutcome m = PicturesMorphingWork(n);
    EXPECT_EQ(m.frames, 667) << n;
    EXPECT_EQ(m.first_frame_value, 2) << n;
    EXPECT_EQ(m.last_frame_value, 3) << n;
    EXPECT_TRUE(m.uniform) << n;
  }
  // The rows are walked eight entries at a time: other widths leave the row.
  EXPECT_THROW(PicturesMorphingWork(12), platform::AppError);
}

TEST_F(FpuKernelWorkTest, FpuFactorialEndsAt45Factorial) {
  long double expected = 1.0L;
  for (int k = 1; k <= 45; ++k) expected *= k;
  EXPECT_EQ(FpuFactorialWork(1), expected);
  EXPECT_EQ(FpuFactorialWork(3), expected);
}

TEST_F(FpuKernelWorkTest, DigitESumsFortyWrappedTerms) {
  // The same sum with the factorials taken from 128-bit products.
  __extension__ using Wide = unsigned __int128;
  long double expected = 0.0L;
  Wide f = 1;
  for (int k = 1; k <= 40; ++k) {
    f = (f * static_cast<unsigned>(k)) & ~std::uint64_t{0};
    expected +=
        1.0L / static_cast<long double>(static_cast<std::int64_t>(static_cast<std::uint64_t>(f)));
  }
  EXPECT_EQ(DigitEWork(1), expected);
  EXPECT_EQ(DigitEWork(2), expected);
  EXPECT_NEAR(DigitEWork(1), std::numbers::e_v<long double> - 1, 1e-15L);
}

TEST_F(FpuKernelWorkTest, PrimeStoresEveryNumberThatPasses) {
  // 25 odd numbers up to 50; 9, 15, 21, 25, 27, 33, 35, 39 and 45 fail.
  EXPECT_EQ(PrimeWork(50, 51), 16);
  // 53 passes and lies past a table of 53 entries.
  EXPECT_EQ(ErrorOf([] { PrimeWork(53, 53); }), "Range check error");
}

TEST_F(FpuKernelWorkTest, HyperbolicCosecantChecksTheIntegersUnderTheRoots) {
  EXPECT_EQ(HyperbolicCosecantWork(2, 3, 4), 24);
  // k^2 + 1 no longer fits 32 bits at k = 46341.
  EXPECT_EQ(ErrorOf([] { HyperbolicCosecantWork(1, 1, 46341); }), "Integer overflow");
}

// ---- the memory read series -----------------------------------------------------

TEST_F(FpuMemoryReadTest, CountsRoundsBlocksAndOnes) {
  const struct {
    std::int32_t count, volume;
    std::int64_t rounds, blocks_per_round, ones_per_round;
  } cases[] = {
      {16384, 10, 641, 2048, 11},    // 128 KiB: the first call of the series
      {524288, 60, 121, 65536, 61},  // the morphing's sixth call
      {16, 1, 65537, 2, 2},
      {8, 0, 1, 1, 1},
  };
  for (const auto& c : cases) {
    const MemoryReadStats s = MemoryReadPassesCounted(c.count, c.volume);
    EXPECT_EQ(s.rounds, c.rounds) << c.count << "/" << c.volume;
    EXPECT_EQ(s.blocks, c.rounds * c.blocks_per_round) << c.count << "/" << c.volume;
    EXPECT_EQ(s.ones, c.rounds * c.ones_per_round) << c.count << "/" << c.volume;
  }
  // Blocks are read from the top down: the last read of a one-block table
  // is entry 0, a one; of a two-block table entry 8, a zero.
  ReadSink.store(7);
  MemoryReadPasses(8, 1);
  EXPECT_EQ(ReadSink.load(), 1);
  MemoryReadPasses(16, 1);
  EXPECT_EQ(ReadSink.load(), 0);
}

TEST_F(FpuMemoryReadTest, RejectsTablesItCannotWalk) {
  const struct {
    std::int32_t count, volume;
    const char* error;
  } cases[] = {
      {12, 1, "Range check error"},      // not a multiple of 8
      {16, 16, "Range check error"},     // the ones run past the table
      {-8, 1, "Range check error"},      // a negative length
      {0, 0, "Division by zero"},        // the passes divide by the length
      {4096, 2048, "Integer overflow"},  // 2048 * 2^20 exceeds 32 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { MemoryReadPasses(c.count, c.volume); }), c.error)
        << c.count << "/" << c.volume;
    EXPECT_EQ(ErrorOf([&] { MemoryReadPassesCounted(c.count, c.volume); }), c.error)
        << c.count << "/" << c.volume;
  }
}

// ---- floating-point errors ----------------------------------------------------------

// Extended operands the compiler cannot fold: an operation on them happens
// at run time and raises its flags.
long double Opaque(long double v) {
  platform::DoNotOptimize(v);
  return v;
}

TEST_F(FpuErrorsTest, InvalidDivisionByZeroAndOverflowAreErrors) {
  const struct {
    const char* name;
    std::function<void()> op;
    const char* error;
  } cases[] = {
      {"1 / 0", [] { platform::KeepX87(Opaque(1.0L) / Opaque(0.0L)); },
       "Floating point division by zero"},
      {"0 / 0", [] { platform::KeepX87(Opaque(0.0L) / Opaque(0.0L)); },
       "Invalid floating point operation"},
      {"ln -1", [] { platform::KeepX87(platform::X87Ln(Opaque(-1.0L))); },
       "Invalid floating point operation"},
      {"1e4000^2", [] { platform::KeepX87(Opaque(1e4000L) * Opaque(1e4000L)); },
       "Floating point overflow"},
      {"1e-4000^2", [] { platform::KeepX87(Opaque(1e-4000L) * Opaque(1e-4000L)); }, "no error"},
      {"denormal", [] { platform::KeepX87(Opaque(1e-4940L) * Opaque(0.5L)); }, "no error"},
      {"1 / 3", [] { platform::KeepX87(Opaque(1.0L) / Opaque(3.0L)); }, "no error"},
      // The same errors reached through the kernels' routines.
      {"0^-1", [] { platform::KeepX87(GeneralPower(0.0L, -1.0L)); },
       "Floating point division by zero"},
      {"(-1)^2^31", [] { platform::KeepX87(GeneralPower(-1.0L, 2147483648.0L)); },
       "Invalid floating point operation"},
      {"2^20000", [] { platform::KeepX87(GeneralPower(2.0L, 20000.0L)); },
       "Floating point overflow"},
  };
  for (const auto& c : cases) {
    platform::ClearFpuExceptions();
    EXPECT_EQ(ErrorOf(c.op), c.error) << c.name;
    EXPECT_EQ(ErrorOf([] {}), "no error") << c.name << ": the flags are cleared";
  }
}

TEST_F(FpuErrorsTest, HyperbolicTangentFailsOnceEToTheKOverflows) {
  // e^11356 still fits the extended range (e^-11356 is a denormal, which is
  // no error); e^11357 overflows and inf / inf is invalid.
  EXPECT_EQ(ErrorOf([] { HyperbolicTangentWork(1, 1, 11356); }), "no error");
  EXPECT_EQ(ErrorOf([] {
              HyperbolicTangentWork(1, 1, 11357);
              EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
            }),
            "Invalid floating point operation");
}

}  // namespace
