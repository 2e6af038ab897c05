// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vector part of the FPU burn: kChainLanes independent chains of
// double-precision multiply-adds, run through the widest vector unit the
// processor has. One step of a chain is
//
//   x = x * kChainM1 + kChainC1;  x = x * kChainM2 + kChainC2
//
// which together make x -> 1.5 + 1.0005 (x - 1.5): every step moves x, so
// every multiply-add works on new bits, and a wrong bit anywhere on the way
// grows towards the end instead of dying out. (A step that left x where it
// was would let the chain sit at a fixed point after a few steps.) From a
// start in [1, 2) the 2048 steps take x through [0.12, 2.9] at most. The
// fused paths (AVX-512F, AVX2 with FMA) round each x * m + c once; the SSE2
// path, which has no fused operation, rounds the product and then the sum.
// Both are correctly rounded operations, so the chains' final values are the
// same on every sound processor, bit for bit: a program run at build time
// (MakeVectorChainAnswers.cpp) computes them with std::fma and with a
// separate multiply and add, and every lane the burn computes is compared
// with its answer.
//
// Shared by that program and the burn, so both compute the same chains.

#include <bit>
#include <cstdint>

namespace diag {

inline constexpr int kChainLanes = 80;    // 10 AVX-512 registers, 20 AVX2, 40 SSE2
inline constexpr int kChainSteps = 2048;  // steps per chain, 2 multiply-adds each
inline constexpr double kChainM1 = 0x1.3c6ef372fe94fp+0;
inline constexpr double kChainC1 = 0x1.9e3779b97f4a7p-2;
inline constexpr double kChainM2 = 0x1.9e6c7ec707acbp-1;
inline constexpr double kChainC2 = -0x1.500b3d573a1bdp-2;

// Floating-point operations of one lane's chain, and of one pass over every
// lane: a fused multiply-add counts two, as a separate multiply and add do.
inline constexpr std::int64_t kChainLaneOperations = std::int64_t{kChainSteps} * 2 * 2;
inline constexpr std::int64_t kChainPassOperations = kChainLanes * kChainLaneOperations;

// Lane i starts at a value in [1, 2) with a scrambled significand, so the
// lanes' bits differ from the first step.
constexpr double ChainStart(int lane) {
  std::uint64_t z = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(lane + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return std::bit_cast<double>(0x3FF0000000000000ull | (z >> 12));
}

}  // namespace diag
