// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What each single-thread row's kernel does, counted from the kernel's own
// sizes: one function per kernel, named in the row table beside the kernel
// it counts. The explanation of a row's mark (MarkExplanation.h) takes its
// work from there; a multi-thread row names its own row's function.

#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

// One run of a row's kernel: how many of its counted operation it makes,
// what that operation is, and how many reads of the memory read series end
// its timed window (0 for none).
struct RowWork {
  std::int64_t count = 0;
  std::string operation;  // "multiplications of 64-bit integers (31! ...)"
  std::int64_t memory_reads = 0;
};

using WorkFunction = RowWork (*)();

// The integer kernels' work.
RowWork WorkOfFibonacciDigits();
RowWork WorkOfFactorialFormula();
RowWork WorkOfFermaFormula();
RowWork WorkOfBruteForce();
RowWork WorkOfMatrixAddition();
RowWork WorkOfMatrixMultiply();
RowWork WorkOfBubbleSort();
RowWork WorkOfNonAttackQueens();

// The floating-point kernels' work.
RowWork WorkOfHyperbolicCosecant();
RowWork WorkOfHyperbolicTangent();
RowWork WorkOfDigitPi();
RowWork WorkOfMandelbrotFractal();
RowWork WorkOfPicturesMorphing();
RowWork WorkOfFpuFactorial();
RowWork WorkOfPrime();
RowWork WorkOfDigitE();

// The candidate number (1-based) at which the brute-force search, last
// character fastest, reaches `target`.
std::int64_t CandidateNumber(std::string_view target);
// The reads one MemoryReadPasses(count, volume) makes: (passes + 1) rounds
// over the whole table.
std::int64_t MemoryReads(std::int32_t count, std::int32_t volume);

// 558000031 as "558 000 031".
std::string GroupedNumber(std::int64_t n);

}  // namespace bench
