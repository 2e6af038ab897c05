// SPDX-License-Identifier: GPL-3.0-or-later
// The vector burn's kernels and its checked passes. Each kernel keeps ten
// registers of lanes in flight: the fused units take four cycles per
// multiply-add and start two per cycle, so eight independent chains keep
// them busy and ten leave room; the multipliers and addends stay in four
// more registers. A kernel walks the lanes in blocks of ten registers (one
// block of 80 for AVX-512, two of 40 for AVX2, four of 20 for SSE2).

#include "VectorBurn.h"

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "Affinity.h"
#include "VectorChainAnswers.h"
#include "VectorChains.h"

namespace diag {

namespace {

// Picks a vector unit, runs the chains with its kernel and counts the lanes whose final bits equal
// the stored answers. The support flags lead to a unit, the unit to a VectorBurn entry, and that
// entry's kernel and answers go together into RunVectorPasses. The kernels share no state and
// rewrite the caller's 80 lanes in place. They don't test the processor themselves, so the support
// check has to come before a kernel is called.
constexpr int kRegisters = 10;

}  // namespace

VectorSupport ThisProcessorsVectorSupport() {
  // GCC's answers take the operating system into account too: a unit whose
  // registers the system does not save (XCR0) counts as absent.
  __builtin_cpu_init();
  return {__builtin_cpu_supports("avx512f") != 0, __builtin_cpu_supports("avx2") != 0,
          __builtin_cpu_supports("fma") != 0};
}

VectorUnit WidestVectorUnit(const VectorSupport& support) {
  if (support.avx512f) return VectorUnit::kAvx512f;
  // The 256-bit kernel uses fused multiply-adds, which AVX2 alone does not provide; running it
  // without FMA would raise an illegal instruction.
  if (support.avx2 && support.fma) return VectorUnit::kAvx2Fma;
  return VectorUnit::kSse2;
}

[[gnu::noipa, gnu::target("avx512f")]] void VectorChainsAvx512f(double* lanes) {
  // One block of 10 * 8 lanes is the whole buffer, so there is no outer loop; with more lanes, the
  // rest would stay unprocessed.
  static_assert(kChainLanes == kRegisters * 8);
  const __m512d m1 = _mm512_set1_pd(kChainM1), c1 = _mm512_set1_pd(kChainC1);
  const __m512d m2 = _mm512_set1_pd(kChainM2), c2 = _mm512_set1_pd(kChainC2);
  __m512d x[kRegisters];
#pragma GCC unroll 10
  for (int r = 0; r < kRegisters; ++r) x[r] = _mm512_load_pd(lanes + 8 * r);
  for (int s = 0; s < kChainSteps; ++s) {
#pragma GCC unroll 10
    for (int r = 0; r < kRegisters; ++r) x[r] = _mm512_fmadd_pd(x[r], m1, c1);
#pragma GCC unroll 10
    // Each register's second multiply-add needs the result of its first. Finishing the first for
    // all ten registers before starting the second keeps dependent operations apart.
    for (int r = 0; r < kRegisters; ++r) x[r] = _mm512_fmadd_pd(x[r], m2, c2);
  }
#pragma GCC unroll 10
  for (int r = 0; r < kRegisters; ++r) _mm512_store_pd(lanes + 8 * r, x[r]);
}

[[gnu::noipa, gnu::target("avx2,fma")]] void VectorChainsAvx2Fma(double* lanes) {
  static_assert(kChainLanes % (kRegisters * 4) == 0);
  const __m256d m1 = _mm256_set1_pd(kChainM1), c1 = _mm256_set1_pd(kChainC1);
  const __m256d m2 = _mm256_set1_pd(kChainM2), c2 = _mm256_set1_pd(kChainC2);
  // Lanes 0 to 39 go through all 2048 steps before lanes 40 to 79 start, so the ten registers are
  // reloaded only once.
  for (double* block = lanes; block < lanes + kChainLanes; block += kRegisters * 4) {
    __m256d x[kRegisters];
#pragma GCC unroll 10
    for (int r = 0; r < kRegisters; ++r) x[r] = _mm256_load_pd(block + 4 * r);
    for (int s = 0; s < kChainSteps; ++s) {
#pragma GCC unroll 10
      for (int r = 0; r < kRegisters; ++r) x[r] = _mm256_fmadd_pd(x[r], m1, c1);
#pragma GCC unroll 10
      for (int r = 0; r < kRegisters; ++r) x[r] = _mm256_fmadd_pd(x[r], m2, c2);
    }
#pragma GCC unroll 10
    for (int r = 0; r < kRegisters; ++r) _mm256_store_pd(block + 4 * r, x[r]);
  }
}

[[gnu::noipa]] void VectorChainsSse2(double* lanes) {
  static_assert(kChainLanes % (kRegisters * 2) == 0);
  const __m128d m1 = _mm_set1_pd(kChainM1), c1 = _mm_set1_pd(kChainC1);
  const __m128d m2 = _mm_set1_pd(kChainM2), c2 = _mm_set1_pd(kChainC2);
  for (double* block = lanes; block < lanes + kChainLanes; block += kRegisters * 2) {
    __m128d x[kRegisters];
#pragma GCC unroll 10
    // Blocks start 20 doubles, or 160 bytes, apart: that keeps the 16-byte alignment this load
    // requires, though not the 64 bytes of the buffer.
    for (int r = 0; r < kRegisters; ++r) x[r] = _mm_load_pd(block + 2 * r);
    for (int s = 0; s < kChainSteps; ++s) {
#pragma GCC unroll 10
      // The product is rounded before the sum. Giving this function an FMA target could let GCC
      // fuse the two, and the last bits would stop matching kSeparateChainAnswers.
      for (int r = 0; r < kRegisters; ++r) x[r] = _mm_add_pd(_mm_mul_pd(x[r], m1), c1);
#pragma GCC unroll 10
      for (int r = 0; r < kRegisters; ++r) x[r] = _mm_add_pd(_mm_mul_pd(x[r], m2), c2);
    }
#pragma GCC unroll 10
    for (int r = 0; r < kRegisters; ++r) _mm_store_pd(block + 2 * r, x[r]);
  }
}

const VectorBurn& VectorBurnFor(VectorUnit unit) {
  // Each entry ties a kernel to the answers for its way of rounding; mixing them would report
  // wrong lanes on a sound processor. Being static, the entries outlive every returned reference.
  static const VectorBurn avx512f{VectorUnit::kAvx512f, "AVX-512F", VectorChainsAvx512f,
                                  kFusedChainAnswers};
  static const VectorBurn avx2{VectorUnit::kAvx2Fma, "AVX2 FMA", VectorChainsAvx2Fma,
                               kFusedChainAnswers};
  static const VectorBurn sse2{VectorUnit::kSse2, "SSE2", VectorChainsSse2, kSeparateChainAnswers};
  switch (unit) {
    case VectorUnit::kAvx512f:
      return avx512f;
    case VectorUnit::kAvx2Fma:
      return avx2;
    case VectorUnit::kSse2:
      break;
  }
  return sse2;
}

VectorPasses RunVectorPasses(VectorChainsFunction chains, const std::uint64_t* answers,
                             std::int32_t passes, std::int64_t first_chain,
                             const std::atomic<bool>& cancel) {
  alignas(64) static constexpr auto kStarts = [] {
    struct Starts {
      double lane[kChainLanes];
    } starts{};
    for (int i = 0; i < kChainLanes; ++i) starts.lane[i] = ChainStart(i);
    return starts;
  }();
  VectorPasses found;
  alignas(64) double lanes[kChainLanes];
  // The flag is read before each pass, so one raised beforehand gives zero passes, as does a count
  // of zero or less. Relaxed order is enough because no other data is read on the strength of the
  // flag.
  for (std::int32_t p = 0; p < passes && !cancel.load(std::memory_order_relaxed); ++p) {
    // The kernel overwrites its input, so each pass needs fresh starts; otherwise the second would
    // carry on from the first one's end values.
    std::memcpy(lanes, kStarts.lane, sizeof lanes);
    chains(lanes);
    for (int i = 0; i < kChainLanes; ++i) {
      // Comparing bits tells -0.0 from 0.0 and lets a NaN be reported with its exact pattern.
      const auto bits = std::bit_cast<std::uint64_t>(lanes[i]);
      if (bits == answers[i]) [[likely]] {
        ++found.right;
        continue;
      }
      found.wrong = SaturatingAdd(found.wrong, 1);
      // Only the first wrong lane is kept. With first_chain 1000, pass 2 and lane 5 it is chain
      // 1000 + 160 + 5 + 1 = 1166; p is widened before the product so that it cannot overflow 32
      // bits.
      if (!found.first)
        found.first = WrongValue{0,
                                 0,
                                 "vector chains",
                                 Place::kIteration,
                                 first_chain + std::int64_t{p} * kChainLanes + i + 1,
                                 Bits64(static_cast<std::int64_t>(answers[i])),
                                 Bits64(static_cast<std::int64_t>(bits)),
                                 0,
                                 platform::CurrentProcessor()};
    }
    // A pass with wrong lanes still counts as done, since all its lanes were checked.
    ++found.done;
  }
  return found;
}

}  // namespace diag
