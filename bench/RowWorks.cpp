// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowWorks.h"

#include "AluKernels.h"
#include "FpuKernels.h"
#include "KernelSizes.h"

namespace bench {

namespace {

using namespace sizes;
using std::to_string;

// Two figures that only the whole search can give; the full-size kernel
// tests count both and compare them with these.
// Steps of the Mandelbrot iteration over the whole plane.
constexpr std::int64_t kMandelbrotSteps = 225217217;
// Placements of 13 queens none of which attacks another.
constexpr std::int64_t kQueensPlacements = 73712;

// Adds up MemoryReads over the whole of kReadSeries, with sixth_volume standing in for the volume
// of the last entry, whichever index that is. The entry's count is still taken from the table, so
// only the number of passes over it changes.
std::int64_t SeriesReads(std::int32_t sixth_volume) {
  std::int64_t reads = 0;
  for (std::size_t i = 0; i < kReadSeries.size(); ++i)
    reads += MemoryReads(kReadSeries[i].count,
                         i + 1 == kReadSeries.size() ? sixth_volume : kReadSeries[i].volume);
  return reads;
}

// The memory read series as most floating-point kernels read it.
std::int64_t SeriesReads() {
  // Passing the last entry's own volume makes the substitution change nothing. back() needs
  // kReadSeries to have at least one entry.
  return SeriesReads(kReadSeries.back().volume);
}

std::int64_t Cube(std::int64_t n) {
  return n * n * n;
}

std::int64_t Steps(const std::array<std::int32_t, 3>& loops) {
  // Widening the first factor carries the whole product in 64 bits; three 32-bit loop counts
  // multiplied as they stand could overflow.
  return static_cast<std::int64_t>(loops[0]) * loops[1] * loops[2];
}

std::string MatrixTables() {
  return to_string(kMatrixSize) + " x " + to_string(kMatrixSize);
}

}  // namespace

// Reads the word as a number whose base is the alphabet's size, first character most significant,
// then adds 1 because candidates count from 1. A word made only of the alphabet's first character
// therefore gives 1. Each character must occur in SearchAlphabet, since the result of find is used
// as a digit unchecked.
std::int64_t CandidateNumber(std::string_view target) {
  std::int64_t number = 0;
  for (const char c : target)
    number = number * static_cast<std::int64_t>(SearchAlphabet.size()) +
             static_cast<std::int64_t>(SearchAlphabet.find(c));
  return number + 1;
}

std::int64_t MemoryReads(std::int32_t count, std::int32_t volume) {
  // The division drops the remainder: count 1000 and volume 1 give 1048 passes, hence 1049 * 1000
  // = 1049000 reads. The cast comes first because a volume of 2048 would already overflow 32 bits
  // here. count must not be zero.
  const std::int64_t passes = static_cast<std::int64_t>(volume) * 1048576 / count;
  return (passes + 1) * count;
}

std::string GroupedNumber(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes in where the digits still to come form whole groups of three: "1234" gets one
    // before the 2, with three left. The i > 0 test keeps "123" from starting with a space.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
    text += digits[i];
  }
  // The sign is added after grouping, so it never counts as a digit.
  return n < 0 ? "-" + text : text;
}

RowWork WorkOfFibonacciDigits() {
  return {static_cast<std::int64_t>(kFibonacciRounds) * kFibonacciEntries,
          "additions of 64-bit integers (" + to_string(kFibonacciEntries) + " Fibonacci numbers, " +
              GroupedNumber(kFibonacciRounds) + " times)",
          0};
}

RowWork WorkOfFactorialFormula() {
  return {kFactorialRounds * kFactorialLastFactor,
          "multiplications of 64-bit integers (" + to_string(kFactorialLastFactor) +
              "! modulo 2^64, " + GroupedNumber(kFactorialRounds) + " times)",
          0};
}

RowWork WorkOfFermaFormula() {
  // Each of a, b and c runs from 2 to kFermaMaxBase, which is kFermaMaxBase - 1 values.
  const std::int64_t bases = Cube(kFermaMaxBase - 1);
  std::int64_t multiplications = 0;  // three powers a step, n - 1 each
  for (std::int64_t n = kFermaFirstExponent; n <= kFermaLastExponent; ++n)
    multiplications += bases * 3 * (n - 1);
  return {multiplications,
          "multiplications of 64-bit integers (a^n + b^n = c^n tried " +
              GroupedNumber(bases * (kFermaLastExponent - kFermaFirstExponent + 1)) +
              " times, n from " + to_string(kFermaFirstExponent) + " to " +
              to_string(kFermaLastExponent) + ", a, b and c from 2 to " + to_string(kFermaMaxBase) +
              ")",
          0};
}

RowWork WorkOfBruteForce() {
  // The search ends at the target, so the target's position is the number of words tried. The
  // total in the text holds only while '9' is the last character of SearchAlphabet and words have
  // five characters.
  return {CandidateNumber(kBruteForceTarget),
          "five-character words built and compared until \"" + std::string(kBruteForceTarget) +
              "\" (of " + GroupedNumber(CandidateNumber("99999")) +
              " possible)",  // the last candidate
          0};
}

RowWork WorkOfMatrixAddition() {
  // Each of the n * n entries takes n steps of two additions, hence twice the cube.
  return {2 * Cube(kMatrixSize),
          "additions of 32-bit integers (every entry of a " + MatrixTables() +
              " table as a sum over a row of one table and a column of another)",
          0};
}

RowWork WorkOfMatrixMultiply() {
  return {Cube(kMatrixSize),
          "multiplications of 32-bit integers (and as many additions: the product of two " +
              MatrixTables() + " matrices)",
          0};
}

RowWork WorkOfBubbleSort() {
  const std::int64_t passes = kSortLast;  // from the ascending start
  // Every pass is counted at full length. Reversing the order exchanges each pair once, which is
  // half the comparisons: 4 numbers take 4 * 3 = 12 comparisons and 6 exchanges.
  return {passes * (kSortLast - 1),
          "comparisons of 64-bit integers (a bubble sort of " + GroupedNumber(kSortLast) +
              " numbers from ascending to descending order: " + GroupedNumber(passes) +
              " passes, " + GroupedNumber(passes * (kSortLast - 1) / 2) + " exchanges)",
          0};
}

RowWork WorkOfNonAttackQueens() {
  return {kQueensSolves * kQueensPlacements,
          "placements of " + to_string(kQueensSize) +
              " queens none of which attacks another, found by backtracking (" +
              to_string(kQueensSolves) + " searches of " + GroupedNumber(kQueensPlacements) + ")",
          0};
}

RowWork WorkOfHyperbolicCosecant() {
  const std::int64_t steps = Steps(kCosecantLoops);
  // The 8 and the 6 are counts per innermost step written by hand, so they must be changed
  // together with the kernel's formula.
  return {8 * steps,
          "cosines (and " + GroupedNumber(6 * steps) + " square roots of " +
              to_string(kNewtonSteps) + " Newton steps each) in 80-bit floating point",
          SeriesReads()};
}

RowWork WorkOfHyperbolicTangent() {
  const std::int64_t steps = Steps(kTangentLoops);
  // Three tangents of four exponentials each make the 12 per step.
  return {12 * steps,
          "exponentials in 80-bit floating point (" + GroupedNumber(3 * steps) +
              " hyperbolic tangents, four exponentials each)",
          SeriesReads()};
}

RowWork WorkOfDigitPi() {
  return {kDigitPiTerms,
          "terms of the series -1/3 + 1/5 - 1/7 ... (a power of -1, a division and an "
          "addition each)",
          SeriesReads()};
}

RowWork WorkOfMandelbrotFractal() {
  // The step count is a fixed figure, while the point count follows the sizes; changing the
  // plane's sizes calls for a new kMandelbrotSteps.
  return {kMandelbrotSteps,
          "steps of the Mandelbrot iteration in double precision over " +
              GroupedNumber(static_cast<std::int64_t>(kMandelbrotColumns) * kMandelbrotRows) +
              " points",
          SeriesReads()};
}

RowWork WorkOfPicturesMorphing() {
  // The frame count does not depend on the picture size: the kernel's own
  // loop counts it on 8 x 8 pictures.
  const std::int64_t frames = PicturesMorphingWork(8).frames;
  // frames is 64-bit, which keeps the product of the picture sizes from being formed in 32 bits.
  return {frames * kPictureSize * kPictureSize,
          "pixels blended and rounded in 80-bit floating point (" + GroupedNumber(frames) +
              " frames of " + to_string(kPictureSize) + " x " + to_string(kPictureSize) + ")",
          SeriesReads(kMorphingSixthVolume)};
}

RowWork WorkOfFpuFactorial() {
  // Ends at the first multiple of kFpuFactorialStep above kFpuFactorialStopAbove; a step of 4 and
  // a limit of 10 would give 12. That is the last factor, and so the multiplications per round.
  std::int64_t last = 0;
  while (last <= kFpuFactorialStopAbove) last += kFpuFactorialStep;
  return {kFpuFactorialRounds * last,
          "multiplications in 80-bit floating point (" + to_string(last) + "!, " +
              GroupedNumber(kFpuFactorialRounds) + " times)",
          SeriesReads()};
}

RowWork WorkOfPrime() {
  // Unlike the other rows of the floating-point group, this one counts no memory reads, hence the
  // 0.
  return {kPrimeLimit, "numbers tested for primality by trial division", 0};
}

RowWork WorkOfDigitE() {
  std::int64_t multiplications = 0;  // a fresh k! for each term
  // Since k! is built anew for each term, term k costs k multiplications: 4 terms would take 1 + 2
  // + 3 + 4 = 10, against 4 divisions.
  for (std::int64_t k = 1; k <= kDigitETerms; ++k) multiplications += k;
  return {kDigitERounds * multiplications,
          "multiplications of 64-bit integers (and " + GroupedNumber(kDigitERounds * kDigitETerms) +
              " divisions: e from " + to_string(kDigitETerms) + " terms 1/k!, " +
              GroupedNumber(kDigitERounds) + " times)",
          SeriesReads()};
}

}  // namespace bench
