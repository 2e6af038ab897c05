// SPDX-License-Identifier: GPL-3.0-or-later
// The FPU burn's vector chains: which unit runs them, that every kernel this
// processor can run ends every lane on the answer made at build time, and
// that the checked passes count every wrong lane.

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <iostream>
#include <optional>

#include "Affinity.h"
#include "VectorBurn.h"
#include "VectorChains.h"

namespace diag {
namespace {

TEST(VectorBurnTest, TheWidestUnitTheProcessorHasIsChosen) {
  struct Case {
    VectorSupport support;
    VectorUnit unit;
  };
  const Case cases[] = {
      {{true, true, true}, VectorUnit::kAvx512f},
      {{true, false, false}, VectorUnit::kAvx512f},
      {{false, true, true}, VectorUnit::kAvx2Fma},
      // AVX2 without FMA (some virtual machines pass one and not the other)
      // and FMA without AVX2 have no fused 256-bit path of ours.
      {{false, true, false}, VectorUnit::kSse2},
      {{false, false, true}, VectorUnit::kSse2},
      {{false, false, false}, VectorUnit::kSse2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WidestVectorUnit(c.support), c.unit)
        << c.support.avx512f << c.support.avx2 << c.support.fma;
  EXPECT_STREQ(VectorBurnFor(VectorUnit::kAvx512f).name, "AVX-512F");
  EXPECT_STREQ(VectorBurnFor(VectorUnit::kAvx2Fma).name, "AVX2 FMA");
  EXPECT_STREQ(VectorBurnFor(VectorUnit::kSse2).name, "SSE2");
}

// Every lane from its start through `burn`'s kernel; the lanes whose end
// differs from `answers`.
int WrongLanes(const VectorBurn& burn, const std::uint64_t* answers) {
  alignas(64) double lanes[kChainLanes];
  for (int i = 0; i < kChainLanes; ++i) lanes[i] = ChainStart(i);
  burn.chains(lanes);
  int wrong = 0;
  for (int i = 0; i < kChainLanes; ++i)
    wrong += std::bit_cast<std::uint64_t>(lanes[i]) != answers[i];
  return wrong;
}

TEST(VectorBurnTest, EveryKernelThisProcessorRunsEndsEveryLaneOnItsAnswer) {
  const VectorSupport here = ThisProcessorsVectorSupport();
  const bool runs[] = {here.avx512f, here.avx2 && here.fma, true};
  const VectorUnit units[] = {VectorUnit::kAvx512f, VectorUnit::kAvx2Fma, VectorUnit::kSse2};
  const VectorBurn& sse2 = VectorBurnFor(VectorUnit::kSse2);
  for (int u = 0; u < 3; ++u) {
    const VectorBurn& burn = VectorBurnFor(units[u]);
    if (!runs[u]) {
      std::cout << burn.name << " is not on this processor: its kernel is not run\n";
      continue;
    }
    EXPECT_EQ(WrongLanes(burn, burn.answers), 0) << burn.name;
    // The fused answers are not the separately rounded ones: a path checked
    // against the other unit's answers would be wrong in most lanes.
    if (burn.unit != VectorUnit::kSse2) {
      EXPECT_GT(WrongLanes(burn, sse2.answers), kChainLanes / 2) << burn.name;
    }
  }
  EXPECT_GT(WrongLanes(sse2, VectorBurnFor(VectorUnit::kAvx2Fma).answers), kChainLanes / 2);
}

// The processor's own kernel with lanes 0 and 79 a unit in the last place
// off.
void TwoLanesOff(double* lanes) {
  VectorBurnFor(WidestVectorUnit(ThisProcessorsVectorSupport())).chains(lanes);
  for (const int i : {0, kChainLanes - 1})
    lanes[i] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(lanes[i]) + 1);
}

TEST(VectorBurnTest, PassesCountEveryWrongLaneAndEndWhenCancelled) {
  const VectorBurn& burn = VectorBurnFor(WidestVectorUnit(ThisProcessorsVectorSupport()));
  std::atomic<bool> cancel{false};
  const VectorPasses sound = RunVectorPasses(burn.chains, burn.answers, 3, 0, cancel);
  EXPECT_EQ(sound.done, 3);
  EXPECT_EQ(sound.right, 3 * kChainLanes);
  EXPECT_EQ(sound.wrong, 0);
  EXPECT_FALSE(sound.first.has_value());

  // Held on one processor: the one the first wrong lane names.
  std::optional<VectorPasses> held_off;
  int held = -1;
  {
    const platform::PinnedThread pinned(platform::CurrentProcessor());
    held = pinned.processor();
    held_off = RunVectorPasses(TwoLanesOff, burn.answers, 3, 1000, cancel);
  }
  const VectorPasses& off = *held_off;
  EXPECT_EQ(off.done, 3);
  EXPECT_EQ(off.right, 3 * (kChainLanes - 2));
  EXPECT_EQ(off.wrong, 6);
  EXPECT_EQ(off.first,
            (WrongValue{0, 0, "vector chains", Place::kIteration, 1001,
                        Bits64(static_cast<std::int64_t>(burn.answers[0])),
                        Bits64(static_cast<std::int64_t>(burn.answers[0] + 1)), 0, held}));

  cancel = true;
  const VectorPasses cancelled = RunVectorPasses(TwoLanesOff, burn.answers, 3, 0, cancel);
  EXPECT_EQ(cancelled.done, 0);
  EXPECT_EQ(cancelled.wrong, 0);
}

}  // namespace
}  // namespace diag
