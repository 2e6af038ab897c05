// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The diagnostic's run state, touched only on the window thread: the stop
// flag every test polls, the elapsed seconds, the passes completed and the
// wrong values each row found; and the parameters of the tests: the cache
// sizes and speeds the start-up probing found, and the RAM rows' block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "Findings.h"
#include "HardwareWatch.h"

namespace diag {

// The page's rows: L1 write and read, L2 write and read, RAM write and read,
// the ALU and the FPU burn.
inline constexpr std::size_t kRowCount = 8;

// The RAM rows' block: 64 MiB of 64-bit elements.
inline constexpr std::int64_t kRamBlockElements = 8388608;

struct RunState {
  // Raised: no test may go on. Raised from start-up until the first run.
  bool StopFlag = true;
  std::int64_t ElapsedSeconds = 0;
  std::int32_t PassCount = 0;
  // Per row, in the order a pass visits them: the wrong values its test
  // met, added up over the passes of the run (saturating), and the first
  // of them.
  std::array<std::int64_t, kRowCount> ErrorsFound{};
  std::array<std::optional<WrongValue>, kRowCount> FirstWrongValue{};
  // What the hardware's own reports said over the run.
  HardwareReport Hardware;
  // Per row, the rate of the floating-point operations its test counted
  // over the run (the FPU burn's vector chains); none for the other rows.
  std::array<std::optional<OperationRate>, kRowCount> OperationRates{};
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
};

}  // namespace diag
