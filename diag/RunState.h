// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The diagnostic's run state, touched only on the window thread: the stop
// flag every test polls, the elapsed seconds, the passes completed and the
// wrong values each row found; and the parameters of the tests: the cache
// sizes and speeds the start-up probing found, and the RAM rows' block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "DiagnosticRows.h"
#include "Findings.h"
#include "HardwareWatch.h"

namespace diag {

// The RAM rows' block: 64 MiB of 64-bit elements.
inline constexpr std::int64_t kRamBlockElements = 8388608;

// How a row ran over a run: on how many threads at once, for how long, and
// the processor time the whole program used meanwhile (all its threads).
struct RowLoad {
  std::int32_t threads = 1;
  std::int64_t nanoseconds = 0;
  std::int64_t processor_nanoseconds = 0;
  // A row on one thread: the logical processor its test was held on (in
  // the last pass that ran it); none when it ran on several threads or
  // could not be held.
  std::optional<int> processor;
  // Every logical processor a thread of the row (or a worker of its test)
  // was held on, over the passes, ascending; empty when none could be held.
  std::vector<int> processors;
  // The share of the threads' processors the program kept busy (0 .. 1).
  double Share() const {
    return nanoseconds > 0 && threads > 0 ? static_cast<double>(processor_nanoseconds) /
                                                (static_cast<double>(nanoseconds) * threads)
                                          : 0.0;
  }
  bool operator==(const RowLoad&) const = default;
};

// The retests of a row on one processor: how many ran to their end, and in
// how many of them the row met wrong values again.
struct Retest {
  std::int32_t runs = 0;
  std::int32_t reproduced = 0;
  bool operator==(const Retest&) const = default;
};

// The seed of the checks' random fill when a run is given none: the series
// every run wrote before runs drew their own.
inline constexpr std::uint64_t kDefaultSeed = 0x5EEDF111u;

struct RunState {
  // Raised: no test may go on. Raised from start-up until the first run.
  bool StopFlag = true;
  std::int64_t ElapsedSeconds = 0;
  std::int32_t PassCount = 0;
  // The passes that ran to their end with no stop asked for.
  std::int32_t CompletePasses = 0;
  // The seed of this run's random fill; a run given the same seed writes the
  // same series again.
  std::uint64_t Seed = kDefaultSeed;
  // Per row, in the order a pass visits them: the wrong values its test
  // met, added up over the passes of the run (saturating), and the first
  // of them.
  std::array<std::int64_t, kRowCount> ErrorsFound{};
  std::array<std::optional<WrongValue>, kRowCount> FirstWrongValue{};
  // Per row, the same wrong values by the logical processor their checks
  // ran on; each row's counts add up to its ErrorsFound.
  std::array<ProcessorCounts, kRowCount> ErrorsByProcessor{};
  // What the hardware's own reports said over the run.
  HardwareReport Hardware;
  // Per row, the rate of the floating-point operations its test counted
  // over the run (the FPU burn's vector chains); none for the other rows.
  std::array<std::optional<OperationRate>, kRowCount> OperationRates{};
  // Per row, its retests by the logical processor they were held on.
  std::array<std::map<int, Retest>, kRowCount> Retests{};
  // Per row, how it ran over the run; none for a row the run did not reach.
  std::array<std::optional<RowLoad>, kRowCount> Loads{};
  // The processors the run may use, to name where a wrong value was met;
  // kept across runs (the start-up reads it).
  platform::Topology Topology;
};

struct CacheParameters {
  std::int32_t L1CacheSize = 0;  // bytes; 0 when not detected
  // Mb/s the start-up sweep measured; the real cache rows time their own
  // walks instead, these fix the speed where DiagnosticSizes::caches is set.
  std::int32_t L1CacheSpeed = 0;  // Mb/s
  std::int32_t L2CacheSize = 0;
  std::int32_t L2CacheSpeed = 0;
  // The RAM rows' block in 64-bit elements, a multiple of 16.
  std::int64_t RamBlockElements = kRamBlockElements;
  // Full load: the threads each row runs on at once, each with a block of
  // its own (the RAM rows' share RamBlockElements) and its own counts; the
  // FPU burn starts this many workers per step. 1: as the page always ran.
  std::int32_t Threads = 1;
  // The processors the FPU burn's workers are held on, in turn, one each;
  // none: they run wherever the system puts them.
  std::vector<int> WorkerProcessors{};
};

}  // namespace diag
