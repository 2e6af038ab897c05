#pragma once
// The diagnostic's stress tests. Each writes its progress into its row's
// slot, reports errors on the status line Label64 (and the read and burn
// tests return how many wrong values they found), pumps at fixed points and
// polls the stop flag at fixed points; once it sees the flag raised it
// finishes quickly without the rest of its work. Sizes and counts are
// parameters so tests can run the same code small; the defaults are the real
// ones.

#include <cstdint>
#include <functional>

#include "CheckedArray.h"
#include "RunState.h"
#include "Screen.h"

namespace diag {

// Called between a read test's write and its read-back, so tests can put
// wrong elements into the block: the cache read tests call it after each
// step's pump, right before its reads, with the step number (1 .. 100); the
// RAM read step once after its fill and its pump, with step 0.
using BlockTamper = std::function<void(int step, platform::CheckedArray<std::int64_t>& block)>;

// ---- cache tests -----------------------------------------------------------------
// Blocks of size / 8 elements walked in groups of 4, downward in a group.
// An empty block (size 0: the level was not detected) is neither written nor
// read; the test only shows its 100 progress texts.
void L1WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 std::int32_t speed);
std::int64_t L1ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        std::int32_t speed, const BlockTamper& tamper = {});
void L2WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 std::int32_t speed);
std::int64_t L2ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        std::int32_t speed, const BlockTamper& tamper = {});

// ---- RAM tests ---------------------------------------------------------------------
struct RamTestSize {
  std::int32_t elements = 8388608;  // 64 MiB of 64-bit elements, a multiple of 16
  std::int32_t steps = 100;
};
void RamWriteTest(platform::Screen& screen, const RunState& state, RamTestSize size = {});
// Returns the wrong elements of all its steps together.
std::int64_t RamReadTest(platform::Screen& screen, const RunState& state, RamTestSize size = {},
                         const BlockTamper& tamper = {});

// ---- burn tests --------------------------------------------------------------------
struct AluBurnSize {
  std::int32_t rounds = 300;
  std::int32_t iterations = 40000;
  std::int32_t steps = 100;
};
// The second of the two compared computations; tests pass one that differs.
using SecondPower = std::int64_t (*)(std::int64_t exponent, std::int64_t base);
// Returns the disagreements found.
std::int64_t AluFermaTest(platform::Screen& screen, const RunState& state, AluBurnSize size = {},
                          SecondPower second = nullptr);

struct FpuBurnSize {
  std::int32_t steps = 100;
  std::int32_t workload = 0;  // 0: the real per-step workload; tests pass a small one
};
// The second computation of each worker; tests pass one that differs.
using SecondFpuWork = long double (*)(std::int32_t argument);
// The value a worker computes for one argument (1 .. workload), in extended
// precision under the kernel floating-point mode.
long double FpuBurnValue(std::int32_t argument);
// min(threads, 4) workers (at least one) per step compute a fixed extended
// workload twice and compare bit for bit; disagreements add up on the status
// line; their total is returned.
std::int64_t FpuBurnTest(platform::Screen& screen, const RunState& state, std::uint8_t threads,
                         FpuBurnSize size = {}, SecondFpuWork second = nullptr);

}  // namespace diag
