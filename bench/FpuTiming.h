// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The timed window shared by the floating-point kernels: the kernel's own
// work, then the memory read series, between two tick readings; the work's
// final state is sunk, and an invalid operation, a division by zero or an
// overflow raised on the way becomes an error once the window is closed.

#include <cstdint>

#include "Clock.h"
#include "FloatingPoint.h"
#include "FpuKernels.h"
#include "Sink.h"

namespace bench {

// sixth_volume: the volume of the series' sixth call (20, or 60 for the
// picture morphing); 0 for no series.
template <typename Work>
std::int32_t TimeFpuKernel(Work work, std::int32_t sixth_volume = 20) {
  platform::ClearFpuExceptions();
  const std::uint32_t start = platform::TickClock();
  auto final_state = work();
  if (sixth_volume > 0) MemoryReadSeries(sixth_volume);
  const std::uint32_t stop = platform::TickClock();
  platform::DoNotOptimize(final_state);
  platform::RaiseFpuErrors();
  return platform::ElapsedMs(start, stop);
}

}  // namespace bench
