// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The vector part of the FPU burn (the chains: VectorChains.h): the widest
// unit the processor has, chosen at run time, its kernel, and the passes a
// worker runs with every lane checked against the answers made at build
// time. The kernels are compiled for their own instruction sets (function
// target attributes); everything else keeps the baseline flags, and a
// kernel runs only on a processor that has its unit.

#include <atomic>
#include <cstdint>
#include <optional>

#include "Findings.h"

namespace diag {

enum class VectorUnit { kAvx512f, kAvx2Fma, kSse2 };

// What the processor and the operating system let a program run.
struct VectorSupport {
  bool avx512f = false;
  bool avx2 = false;
  bool fma = false;
};
VectorSupport ThisProcessorsVectorSupport();

// AVX-512F when there, else AVX2 with FMA (both are needed), else SSE2,
// which every x86-64 processor has.
VectorUnit WidestVectorUnit(const VectorSupport& support);

// Runs every one of the kChainLanes lanes through kChainSteps steps, in
// place; lanes is 64-byte aligned.
using VectorChainsFunction = void (*)(double* lanes);

// Neither inlined nor cloned, so a fault put into one from outside reaches
// every pass of the burn.
void VectorChainsAvx512f(double* lanes);
void VectorChainsAvx2Fma(double* lanes);
void VectorChainsSse2(double* lanes);  // a multiply and an add: no fused operation

struct VectorBurn {
  VectorUnit unit;
  const char* name;  // "AVX-512F", "AVX2 FMA", "SSE2"
  VectorChainsFunction chains;
  // Each lane's final value as bits: fused or separately rounded, as the
  // unit computes it.
  const std::uint64_t* answers;
};
const VectorBurn& VectorBurnFor(VectorUnit unit);

// What one worker's passes found: the passes it completed, the lanes that
// ended on their answer (the work a rate may count), the lanes that ended
// on another value and the first of them (row and pass left to the row's
// findings; the processor the check ran on named).
struct VectorPasses {
  std::int32_t done = 0;
  std::int64_t right = 0;
  std::int64_t wrong = 0;
  std::optional<WrongValue> first;
};

// Up to `passes` passes of every lane from its start, each lane's end
// compared with its answer bit for bit; `chains` computes them (the burn's
// kernel, or a test's). A wrong lane is a wrong value of the check "vector
// chains" at the chain it was, counted from 1 over the worker's test call:
// first_chain + pass * kChainLanes + lane + 1. A raised `cancel` ends the
// passes after the one in progress.
VectorPasses RunVectorPasses(VectorChainsFunction chains, const std::uint64_t* answers,
                             std::int32_t passes, std::int64_t first_chain,
                             const std::atomic<bool>& cancel);

}  // namespace diag
