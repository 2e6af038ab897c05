// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixed sizes of the benchmark's kernels, named once: the kernels run
// with them, and the explanation of a row's mark counts the work from them,
// so the two cannot drift apart.

#include <array>
#include <cstdint>
#include <string_view>

namespace bench::sizes {

// ALU group.
inline constexpr std::int32_t kFibonacciRounds = 6100000;
inline constexpr std::int32_t kFibonacciEntries = 89;  // additions per round
inline constexpr std::int32_t kFactorialRounds = 18000001;
inline constexpr std::int64_t kFactorialLastFactor = 31;  // multiplications per round
inline constexpr std::int64_t kFermaFirstExponent = 2;
inline constexpr std::int64_t kFermaLastExponent = 4;
inline constexpr std::int64_t kFermaMaxBase = 290;  // a, b and c from 2 to it
inline constexpr std::string_view kBruteForceTarget = "mirta";
inline constexpr std::int32_t kMatrixSize = 744;
inline constexpr std::int32_t kSortTableSize = 40000;
inline constexpr std::int32_t kSortFilled = 30000;  // T[i] = i for i from 1 to it
inline constexpr std::int32_t kSortLast = 26000;    // the sort covers T[1] .. T[it]
inline constexpr std::int32_t kQueensSize = 13;
inline constexpr std::int32_t kQueensSolves = 3;

// FPU group.
inline constexpr std::int32_t kNewtonSteps = 81;
inline constexpr std::array<std::int32_t, 3> kCosecantLoops = {9, 200, 200};   // i, j, k
inline constexpr std::array<std::int32_t, 3> kTangentLoops = {120, 200, 250};  // i, j, k
inline constexpr std::int32_t kDigitPiTerms = 21900000;
inline constexpr std::int32_t kMandelbrotColumns = 641;
inline constexpr std::int32_t kMandelbrotRows = 481;
inline constexpr std::int32_t kPictureSize = 640;
inline constexpr std::int32_t kFpuFactorialRounds = 11000000;
// Each round multiplies by k = 1, 2, ... nine factors at a time until k
// passes this, so the last factor is 45.
inline constexpr std::int32_t kFpuFactorialStep = 9;
inline constexpr std::int32_t kFpuFactorialStopAbove = 36;
inline constexpr std::int32_t kPrimeLimit = 2500000;
inline constexpr std::int32_t kDigitERounds = 500000;
inline constexpr std::int64_t kDigitETerms = 40;  // k from 1 to it, a fresh k! each

// The memory read series that ends seven floating-point kernels: table
// length in entries and read volume of each call, in order. The picture
// morphing's sixth call reads kMorphingSixthVolume instead.
struct ReadCall {
  std::int32_t count;
  std::int32_t volume;
};
inline constexpr std::array<ReadCall, 6> kReadSeries = {
    {{16384, 10}, {32768, 20}, {65536, 30}, {131072, 40}, {262144, 50}, {524288, 20}}};
inline constexpr std::int32_t kMorphingSixthVolume = 60;

}  // namespace bench::sizes
