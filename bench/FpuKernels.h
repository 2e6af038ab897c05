// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floating-point kernels. Each kernel takes no arguments, does its fixed
// amount of work in 80-bit extended precision and returns the elapsed
// milliseconds of its timed window; a value said to be held as a double is
// rounded to double each time it is stored. Seven kernels end their timed
// window with the memory read series. The work lives in inner routines that
// take the sizes, so tests run them small and once at full size.
//
// The kernels expect the kernel floating-point mode (platform::
// SetKernelFpuMode) on the calling thread; each ends by raising an error for
// an invalid operation, a division by zero or an overflow it caused.

#include <atomic>
#include <cstdint>

namespace bench {

std::int32_t HyperbolicCosecant();
std::int32_t HyperbolicTangent();
std::int32_t DigitPi();
std::int32_t MandelbrotFractal();
std::int32_t PicturesMorphing();
std::int32_t FpuFactorial();
std::int32_t Prime();
std::int32_t DigitE();

// ---- shared routines ------------------------------------------------------------
// Square root by 81 Newton steps from 4; 0 for x not above 0 (NaN included).
long double NewtonSqrt(long double x);
// Trial division by 3, 5, 9, 11, 15, 17, ... below trunc(sqrt) + 1; n >= 1.
bool PrimeTest(std::int32_t n);
// 1 * 2 * ... * n modulo 2^64, read as signed.
std::int64_t Factorial64(std::int64_t n);
// base^exponent: 1 for exponent 0, 0 for base 0 and exponent > 0, the
// integer power for a whole exponent within 32 bits, else exp(e * ln b).
long double GeneralPower(long double base, long double exponent);
// base^m by walking the bits of |m|; the reciprocal for m < 0.
long double IntegerPower(long double base, std::int32_t m);

// Every value the memory read series reads is stored here; nothing reads it.
// Each thread has its own, so workers never contend for it; the stores are
// relaxed atomic ones, which the compiler keeps.
extern thread_local std::atomic<std::int32_t> ReadSink;

// Reads a zero-filled table of count 64-bit entries, entries 0 .. volume set
// to 1, in (volume * 2^20 / count) + 1 rounds of blocks of eight read from
// the top of the block down.
void MemoryReadPasses(std::int32_t count, std::int32_t volume);
// The series that ends seven kernels: 128 KiB to 4 MiB; sixth_volume is 20,
// or 60 for the picture morphing.
void MemoryReadSeries(std::int32_t sixth_volume);

struct MemoryReadStats {
  std::int64_t rounds = 0;  // passes + 1
  std::int64_t blocks = 0;  // blocks of eight reads
  std::int64_t ones = 0;    // how many reads returned 1
};
// The same reads, counted (for tests; the kernels call the uncounted form).
MemoryReadStats MemoryReadPassesCounted(std::int32_t count, std::int32_t volume);

// ---- inner routines: the work without the timing and the memory series ---------
// i from 1 to ni, j from 1 to nj, k from 1 to nk; returns the steps made.
std::int64_t HyperbolicCosecantWork(std::int32_t ni, std::int32_t nj, std::int32_t nk);
// Same loops; returns the steps made (12 exponentials each).
std::int64_t HyperbolicTangentWork(std::int32_t ni, std::int32_t nj, std::int32_t nk);
// Sum of (-1)^n / (2n + 1), n from 1 to terms, held as a double.
double DigitPiWork(std::int32_t terms);
// The first `columns` columns and `rows` rows of the 641 x 481 plane, from the
// top left; returns the iteration steps made over all points.
std::int64_t MandelbrotWork(std::int32_t columns, std::int32_t rows);
struct MorphOutcome {
  std::int32_t frames = 0;
  std::int32_t first_frame_value = 0;  // C[0][0] after the first frame
  std::int32_t last_frame_value = 0;   // C[n-1][n-1] after the last frame
  bool uniform = false;                // every entry of C equal after the last frame
};
// Frames over n x n pictures (n a multiple of 8) until t reaches 1.
MorphOutcome PicturesMorphingWork(std::int32_t n);
// rounds of 45!: returns the last product.
long double FpuFactorialWork(std::int32_t rounds);
// i from 1 to limit into a table of table_size entries; returns how many passed.
std::int32_t PrimeWork(std::int32_t limit, std::int32_t table_size);
// rounds of e as the sum of 1 / Factorial64(k), k from 1 to 40; returns the last sum.
long double DigitEWork(std::int32_t rounds);

}  // namespace bench
