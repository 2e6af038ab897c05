// SPDX-License-Identifier: GPL-3.0-or-later
#include "MarkExplanation.h"

#include "AluKernels.h"
#include "FpuKernels.h"
#include "KernelSizes.h"

namespace bench {

namespace {

using namespace sizes;

// Two figures that only the whole search can give; the full-size kernel
// tests count both and compare them with these.
// Steps of the Mandelbrot iteration over the whole plane.
constexpr std::int64_t kMandelbrotSteps = 225217217;
// Placements of 13 queens none of which attacks another.
constexpr std::int64_t kQueensPlacements = 73712;

}  // namespace

std::int64_t CandidateNumber(std::string_view target) {
  std::int64_t number = 0;
  for (const char c : target)
    number = number * static_cast<std::int64_t>(SearchAlphabet.size()) +
             static_cast<std::int64_t>(SearchAlphabet.find(c));
  return number + 1;
}

std::int64_t MemoryReads(std::int32_t count, std::int32_t volume) {
  const std::int64_t passes = static_cast<std::int64_t>(volume) * 1048576 / count;
  return (passes + 1) * count;
}

namespace {

std::int64_t SeriesReads(std::int32_t sixth_volume) {
  std::int64_t reads = 0;
  for (std::size_t i = 0; i < kReadSeries.size(); ++i)
    reads += MemoryReads(kReadSeries[i].count,
                         i + 1 == kReadSeries.size() ? sixth_volume : kReadSeries[i].volume);
  return reads;
}

std::int64_t Cube(std::int64_t n) {
  return n * n * n;
}

std::int64_t Steps(const std::array<std::int32_t, 3>& loops) {
  return static_cast<std::int64_t>(loops[0]) * loops[1] * loops[2];
}

std::array<RowWork, kTimedRows> BuildRowWorks() {
  using std::to_string;
  const std::int64_t ferma_bases = Cube(kFermaMaxBase - 1);
  std::int64_t ferma_multiplications = 0;  // three powers a step, n - 1 each
  for (std::int64_t n = kFermaFirstExponent; n <= kFermaLastExponent; ++n)
    ferma_multiplications += ferma_bases * 3 * (n - 1);
  const std::int64_t sort_passes = kSortLast;  // from the ascending start
  const std::int64_t cosecant_steps = Steps(kCosecantLoops);
  const std::int64_t tangent_steps = Steps(kTangentLoops);
  // The frame count does not depend on the picture size: the kernel's own
  // loop counts it on 8 x 8 pictures.
  const std::int64_t morph_frames = PicturesMorphingWork(8).frames;
  std::int64_t fpu_factorial_last = 0;
  while (fpu_factorial_last <= kFpuFactorialStopAbove) fpu_factorial_last += kFpuFactorialStep;
  std::int64_t digit_e_multiplications = 0;  // a fresh k! for each term
  for (std::int64_t k = 1; k <= kDigitETerms; ++k) digit_e_multiplications += k;

  const std::int64_t series = SeriesReads(kReadSeries.back().volume);
  std::array<RowWork, kTimedRows> works{};
  works[0] = {static_cast<std::int64_t>(kFibonacciRounds) * kFibonacciEntries,
              "additions of 64-bit integers (" + to_string(kFibonacciEntries) +
                  " Fibonacci numbers, " + GroupedNumber(kFibonacciRounds) + " times)",
              0};
  works[1] = {kFactorialRounds * kFactorialLastFactor,
              "multiplications of 64-bit integers (" + to_string(kFactorialLastFactor) +
                  "! modulo 2^64, " + GroupedNumber(kFactorialRounds) + " times)",
              0};
  works[2] = {ferma_multiplications,
              "multiplications of 64-bit integers (a^n + b^n = c^n tried " +
                  GroupedNumber(ferma_bases * (kFermaLastExponent - kFermaFirstExponent + 1)) +
                  " times, n from " + to_string(kFermaFirstExponent) + " to " +
                  to_string(kFermaLastExponent) + ", a, b and c from 2 to " +
                  to_string(kFermaMaxBase) + ")",
              0};
  works[3] = {CandidateNumber(kBruteForceTarget),
              "five-character words built and compared until \"" + std::string(kBruteForceTarget) +
                  "\" (of " + GroupedNumber(CandidateNumber("99999")) +
                  " possible)",  // the last candidate
              0};
  const std::string tables = to_string(kMatrixSize) + " x " + to_string(kMatrixSize);
  works[4] = {2 * Cube(kMatrixSize),
              "additions of 32-bit integers (every entry of a " + tables +
                  " table as a sum over a row of one table and a column of another)",
              0};
  works[5] = {Cube(kMatrixSize),
              "multiplications of 32-bit integers (and as many additions: the product of two " +
                  tables + " matrices)",
              0};
  works[6] = {sort_passes * (kSortLast - 1),
              "comparisons of 64-bit integers (a bubble sort of " + GroupedNumber(kSortLast) +
                  " numbers from ascending to descending order: " + GroupedNumber(sort_passes) +
                  " passes, " + GroupedNumber(sort_passes * (kSortLast - 1) / 2) + " exchanges)",
              0};
  works[7] = {kQueensSolves * kQueensPlacements,
              "placements of " + to_string(kQueensSize) +
                  " queens none of which attacks another, found by backtracking (" +
                  to_string(kQueensSolves) + " searches of " + GroupedNumber(kQueensPlacements) +
                  ")",
              0};
  works[8] = {8 * cosecant_steps,
              "cosines (and " + GroupedNumber(6 * cosecant_steps) + " square roots of " +
                  to_string(kNewtonSteps) + " Newton steps each) in 80-bit floating point",
              series};
  works[9] = {12 * tangent_steps,
              "exponentials in 80-bit floating point (" + GroupedNumber(3 * tangent_steps) +
                  " hyperbolic tangents, four exponentials each)",
              series};
  works[10] = {kDigitPiTerms,
               "terms of the series -1/3 + 1/5 - 1/7 ... (a power of -1, a division and an "
               "addition each)",
               series};
  works[11] = {kMandelbrotSteps,
               "steps of the Mandelbrot iteration in double precision over " +
                   GroupedNumber(static_cast<std::int64_t>(kMandelbrotColumns) * kMandelbrotRows) +
                   " points",
               series};
  works[12] = {morph_frames * kPictureSize * kPictureSize,
               "pixels blended and rounded in 80-bit floating point (" +
                   GroupedNumber(morph_frames) + " frames of " + to_string(kPictureSize) + " x " +
                   to_string(kPictureSize) + ")",
               SeriesReads(kMorphingSixthVolume)};
  works[13] = {kFpuFactorialRounds * fpu_factorial_last,
               "multiplications in 80-bit floating point (" + to_string(fpu_factorial_last) +
                   "!, " + GroupedNumber(kFpuFactorialRounds) + " times)",
               series};
  works[14] = {kPrimeLimit, "numbers tested for primality by trial division", 0};
  works[15] = {kDigitERounds * digit_e_multiplications,
               "multiplications of 64-bit integers (and " +
                   GroupedNumber(kDigitERounds * kDigitETerms) + " divisions: e from " +
                   to_string(kDigitETerms) + " terms 1/k!, " + GroupedNumber(kDigitERounds) +
                   " times)",
               series};
  // A multi-thread worker does its single-thread row's work.
  for (int row = kMtFirstRow; row < kTimedRows; ++row)
    works[static_cast<std::size_t>(row)] = works[static_cast<std::size_t>(RowAt(row).single_row)];
  return works;
}

// "the count operation[, then N memory reads ...]".
std::string WorkText(const RowWork& work) {
  std::string text = GroupedNumber(work.count) + " " + work.operation;
  if (work.memory_reads > 0)
    text += ", then " + GroupedNumber(work.memory_reads) +
            " memory reads over tables of 128 KiB to 4 MiB";
  return text;
}

// "281 ms", "281 and 290 ms", "281, 285, 290 and 301 ms".
std::string MsList(const std::vector<std::int32_t>& ms) {
  std::string text;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (i > 0) text += i + 1 == ms.size() ? " and " : ", ";
    text += std::to_string(ms[i]);
  }
  return text + " ms";
}

}  // namespace

std::string GroupedNumber(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ' ';
    text += digits[i];
  }
  return n < 0 ? "-" + text : text;
}

const std::array<RowWork, kTimedRows>& RowWorks() {
  static const std::array<RowWork, kTimedRows> works = BuildRowWorks();
  return works;
}

std::string ExplainMark(int row, std::int32_t constant, const std::vector<std::int32_t>& elapsed_ms,
                        std::int32_t workers, std::int32_t mark, const std::string& worker_error) {
  const RowWork& work = RowWorks().at(static_cast<std::size_t>(row));
  const std::string c = std::to_string(constant);
  if (row < kMtFirstRow) {
    const std::int32_t ms = elapsed_ms.empty() ? 0 : elapsed_ms.front();
    return WorkText(work) + " in " + std::to_string(ms) + " ms; mark = " + c +
           " / ms = " + std::to_string(mark);
  }
  if (workers <= 0) return "No worker ran";
  std::string text = std::to_string(workers) + (workers == 1 ? " worker" : " workers at once") +
                     (workers == 1 ? ": " : ", each: ") + WorkText(work) + ", in " +
                     MsList(elapsed_ms) + "; ";
  text += workers == 1
              ? "mark = " + c + " / ms = " + std::to_string(mark)
              : "each worker's mark = " + c + " / its ms; their sum = " + std::to_string(mark);
  const auto failed =
      static_cast<std::int64_t>(workers) - static_cast<std::int64_t>(elapsed_ms.size());
  if (failed > 0)
    text += "; " + std::to_string(failed) + (failed == 1 ? " worker" : " workers") +
            " ended with an error and added nothing" +
            (worker_error.empty() ? std::string() : " (first: " + worker_error + ")");
  return text;
}

std::array<std::int32_t, kTimedRows> RowConstants(const GroupRows& alu, const GroupRows& fpu,
                                                  const MtTests& mt) {
  std::array<std::int32_t, kTimedRows> constants{};
  for (std::size_t i = 0; i < 8; ++i) {
    constants[i] = alu[i].constant;
    constants[8 + i] = fpu[i].constant;
    constants[kMtFirstRow + i] = mt[i].constant;
  }
  return constants;
}

namespace {

std::array<platform::Control, kTimedRows> RowSlots(const GroupRows& alu, const GroupRows& fpu,
                                                   const MtTests& mt) {
  std::array<platform::Control, kTimedRows> slots{};
  for (std::size_t i = 0; i < 8; ++i) {
    slots[i] = alu[i].slot;
    slots[8 + i] = fpu[i].slot;
    slots[kMtFirstRow + i] = mt[i].slot;
  }
  return slots;
}

}  // namespace

void ShowMarkHints(platform::Screen& screen, const Results& results, const GroupRows& alu,
                   const GroupRows& fpu, const MtTests& mt) {
  const auto slots = RowSlots(alu, fpu, mt);
  const auto constants = RowConstants(alu, fpu, mt);
  for (int row = 0; row < kTimedRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    screen.SetHint(slots[i], ExplainMark(row, constants[i], results.ElapsedMs[i], results.MtWorkers,
                                         results.RowMark(i), results.WorkerErrors[i]));
  }
}

void ClearMarkHints(platform::Screen& screen, const GroupRows& alu, const GroupRows& fpu,
                    const MtTests& mt) {
  for (const platform::Control slot : RowSlots(alu, fpu, mt)) screen.SetHint(slot, "");
}

}  // namespace bench
