// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Millisecond tick clock, sleeping and the processor's time-stamp counter.

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock, truncated to 32 bits: storing a
// reading never fails, whatever the machine's up-time.
std::uint32_t TickClock();

// Elapsed time between two readings: later - earlier modulo 2^32, taken as a
// signed 32-bit number, so it stays right across the 49-day wrap.
constexpr std::int32_t ElapsedMs(std::uint32_t earlier, std::uint32_t later) {
  return static_cast<std::int32_t>(later - earlier);
}

// Pauses the calling thread for at least ms milliseconds; 0 gives up the rest
// of the time slice.
void SleepMs(std::uint32_t ms);

// The processor's 64-bit cycle counter.
std::uint64_t ReadTsc();

// Nanoseconds of the monotonic clock, for measurements finer than the tick.
std::int64_t NowNs();

}  // namespace platform
