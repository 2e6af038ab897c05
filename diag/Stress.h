// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The diagnostic's stress tests. Each writes its progress into its row's
// slot, reports errors on the status line Label64 and every wrong value it
// meets to the row's findings (the read, check and burn tests also return how
// many they met), pumps at fixed points and polls the stop flag at fixed
// points; once it sees the flag raised it finishes quickly without the rest
// of its work. During long stretches of work between its own pumps a test
// pumps as well, at least every 50 ms (KeepAlive.h). Sizes and counts are
// parameters so tests can run the same code small; the defaults are the real
// ones.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "BlockAccess.h"
#include "Findings.h"
#include "KeepAlive.h"
#include "RunState.h"
#include "Screen.h"
#include "VectorBurn.h"

namespace diag {

// ---- seams -------------------------------------------------------------------------
// How tests put faults under a test. None of them is set in the program.

// Called between a read test's write and its read-back, so tests can put
// wrong elements into the block: the cache read tests call it after each
// step's pump, right before its reads, with the step number (1 .. 100); the
// RAM read step once after its fill and its pump, with step 0; the RAM checks
// after each of their write passes, with the number of the pass (1 ...).
using BlockTamper = std::function<void(int step, Block& block)>;
// Where a test's blocks come from: elements zero-filled elements.
using BlockSource = std::function<Block(std::size_t elements)>;
// Called right before and right after each phase that writes a whole block
// (a fill, a repetition of a cache write, a write pass of a check), with the
// number of the phase among those on that block, 1 for the first.
using WriteHook = std::function<void(Block& block, std::int64_t phase)>;
// The power routine of the ALU burn and the value of the FPU burn, as the
// processor computes them.
using PowerFunction = std::int64_t (*)(std::int64_t exponent, std::int64_t base);
using FpuValueFunction = long double (*)(std::int32_t argument);
// Nanoseconds of a clock; tests pass their own.
using NsClock = std::function<std::int64_t()>;

struct StressSeams {
  BlockTamper tamper = {};
  BlockSource allocate = {};  // empty: the heap
  WriteHook before_write = {};
  WriteHook after_write = {};
  MsClock clock =
      {};  // paces the keep-alive pumps and times the FPU burn's steps; empty: TickClock
  PowerFunction power = nullptr;         // empty: bench::PowerInt64
  FpuValueFunction fpu_value = nullptr;  // empty: FpuBurnValue
  // The FPU burn's vector chains, as the processor's widest unit computes
  // them; checked against that unit's answers. Empty: its kernel.
  VectorChainsFunction vector_chains = nullptr;
  NsClock ns_clock = {};  // times the cache tests' own walks; empty: the thread's processor time
};

// ---- cache tests -----------------------------------------------------------------
// Blocks of size / 8 elements walked in groups of 4, downward in a group.
// An empty block (size 0: the level was not detected) is neither written nor
// read; the test only shows its 100 progress texts. A read test first fills
// its block with the complement of its pattern, walked the same way, so that
// a write of the pattern that never lands leaves a value that differs.
//
// A step walks the block 2 × speed times in the L1 tests and speed times in
// the L2 tests (none when that is 0 or less), speed in Mb/s of 1048576
// bytes: at that speed a step lasts 2 × size / 1 MiB seconds (L1) or size /
// 1 MiB seconds (L2).
class CacheSpeed {
 public:
  // A speed given in Mb/s (tests, measuring programs).
  CacheSpeed(std::int32_t mb_per_second) : fixed_(mb_per_second) {}  // NOLINT: a plain number
  // The speed of the test's own walk over its own block, timed at the test's
  // start after its fill: warm-up walks, then the fastest of a few windows
  // of several milliseconds of the thread's processor time (seams.ns_clock). Reads and writes,
  // checks and bounds checks all cost what they cost in the steps, so the steps last as long as the
  // formula says whatever the block-speed sweep at start-up measured. With the stop flag raised at
  // that point there is nothing worth timing: a step then walks once (cut to its first group).
  static CacheSpeed Measured() { return CacheSpeed(); }

  const std::optional<std::int32_t>& fixed() const { return fixed_; }

 private:
  CacheSpeed() = default;
  std::optional<std::int32_t> fixed_;
};

void L1WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 CacheSpeed speed, const StressSeams& seams = {});
std::int64_t L1ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        CacheSpeed speed, const StressSeams& seams = {},
                        Findings* findings = nullptr);
void L2WriteTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                 CacheSpeed speed, const StressSeams& seams = {});
std::int64_t L2ReadTest(platform::Screen& screen, const RunState& state, std::int32_t size,
                        CacheSpeed speed, const StressSeams& seams = {},
                        Findings* findings = nullptr);

// ---- RAM tests ---------------------------------------------------------------------
struct RamTestSize {
  std::int64_t elements = kRamBlockElements;  // a multiple of 16
  std::int32_t steps = 100;
  // A raised stop flag seen at a keep-alive pump ends the step in progress
  // (a step over a block larger than 64 MiB lasts seconds); otherwise the
  // driver sees it after the step.
  bool stop_within_step = false;
};
void RamWriteTest(platform::Screen& screen, const RunState& state, RamTestSize size = {},
                  const StressSeams& seams = {});
// Returns the wrong elements of all its steps together.
std::int64_t RamReadTest(platform::Screen& screen, const RunState& state, RamTestSize size = {},
                         const StressSeams& seams = {}, Findings* findings = nullptr);

// The checks the RAM rows run after their steps, on one block of elements
// elements: each write pass stores a value into every element, and the read
// pass after it finds every element that does not hold its value.
//  - kAddressesAndRandom (after RamWriteTest): each element holds its own
//    byte offset, then the offset's complement; then a seeded pseudo-random
//    series, checked against a second run of the generator, then its
//    complement. Two addresses that reach one cell show as the later
//    offset in the earlier place.
//  - kWalkingBits (after RamReadTest): walking ones, then walking zeros:
//    64 passes each, in pass k element i holds a one (zero) at bit
//    (i + k) mod 64 and zeros (ones) elsewhere, so every bit of every element
//    is set alone and cleared alone once; then each element's own byte
//    offset and its complement, as above, since the walking values repeat
//    every 512 bytes and cannot tell two aliased pages apart.
// The slot shows "checking: " and the share of passes done; the status line
// shows "Errors found: " and the count at the start of each pass once it is
// above 0. The stop flag is polled before each pass and at each keep-alive
// pump; a check entered with the flag raised does nothing.
enum class RamCheck { kAddressesAndRandom, kWalkingBits };
std::int64_t RamCheckTest(platform::Screen& screen, const RunState& state, platform::Control slot,
                          RamCheck check, std::int64_t elements = kRamBlockElements,
                          const StressSeams& seams = {}, Findings* findings = nullptr);

// ---- burn tests --------------------------------------------------------------------
struct AluBurnSize {
  std::int32_t rounds = 300;
  std::int32_t iterations = 40000;
  std::int32_t steps = 100;
};
// The second of the two compared computations; tests pass one that differs.
using SecondPower = PowerFunction;
// Returns the wrong values found: iterations whose two computations differ,
// and sampled iterations whose first value differs from the known answer
// (x * x + i with x * x summed from odd numbers once at the start, without a
// multiplication).
std::int64_t AluFermaTest(platform::Screen& screen, const RunState& state, AluBurnSize size = {},
                          SecondPower second = nullptr, const StressSeams& seams = {},
                          Findings* findings = nullptr);

struct FpuBurnSize {
  std::int32_t steps = 100;
  std::int32_t workload = 0;  // 0: the real per-step workload; tests pass a small one
  // Passes over the vector chains per worker and step; 0: a quarter of the
  // workload, at least 1 (the real workload makes a vector phase of about
  // a third of the step with AVX2).
  std::int32_t vector_passes = 0;
  // The most workers a step starts; 0: four. Full load lifts it to one
  // worker per processor.
  std::int32_t most_workers = 0;
};
// The second computation of each worker; tests pass one that differs.
using SecondFpuWork = FpuValueFunction;
// The value a worker computes for one argument (1 .. workload), in extended
// precision under the kernel floating-point mode: the x87 unit's cosine and
// exponential and a Newton square root.
long double FpuBurnValue(std::int32_t argument);
// The same value by another method, the C library's cosl, expl and sqrtl:
// within a few units in the last place of FpuBurnValue on a sound unit.
long double FpuBurnReference(std::int32_t argument);
// min(threads, 4) workers (at least one; size.most_workers in place of 4) per step compute a fixed
// extended workload twice and compare bit for bit, and compare a sample of the arguments with the
// references the window thread computed at the start
// ("known answers", within 16 units in the last place). A step finished in
// less than a quarter of the fastest earlier step (of at least 100 ms, by
// seams.clock) is one more wrong value ("speed", with the milliseconds
// expected and found). Wrong values add up on the status line; their total
// is returned. While the workers compute, the window thread pumps every
// 50 ms.
//
// After its extended values each worker runs the vector chains
// (VectorBurn.h) on the processor's widest vector unit, every lane of every
// pass checked bit for bit against the answers made at build time; a wrong
// lane is a wrong value ("vector chains"). The floating-point operations
// of the lanes that came out right and the vector phases' time (per step,
// the longest worker's) go to the findings' rate, under the unit's name. A stop seen at a pump
// while the workers compute ends their step early: the vector passes after the one in progress and
// the extended values after the next 1024 are left out, and the step is not judged by its speed.
//
// Worker w of a step is held on processors[w mod size] while it runs (none: the workers run
// wherever the system puts them). An error in one worker ends the others' step at their next look
// for an early end; what every worker found is added to the findings before the error is raised.
std::int64_t FpuBurnTest(platform::Screen& screen, const RunState& state, std::int32_t threads,
                         FpuBurnSize size = {}, SecondFpuWork second = nullptr,
                         const StressSeams& seams = {}, Findings* findings = nullptr,
                         const std::vector<int>& processors = {});

}  // namespace diag
