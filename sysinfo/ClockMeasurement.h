// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The processor clock, counted in time-stamp-counter cycles across a pause of
// about 500 ms and written as a short text in MHz; and the frequency the core
// really runs at while it is busy.

#include <cstdint>
#include <optional>
#include <string>

namespace sysinfo {

// cycles / elapsed microseconds in extended precision, in the general format
// with 15 significant digits (no exponent for these values, trailing zeros
// and a bare separator dropped), with `separator` as the decimal separator,
// cut to its first 8 characters. The elapsed time is the pause as the
// monotonic clock measured it, 500 ms when it lasted exactly that long.
std::string ClockText(std::uint32_t cycles, std::int64_t elapsed_ns, char separator);

// A clock measurement: the text the slots show and the same rate in hertz.
struct ClockReading {
  std::string text;
  double hz = 0;
};

// Sleeps 10 ms, reads the counter, sleeps 500 ms, reads it again: the text
// of the low 32 bits of the difference over the measured length of the
// pause, and that rate in hertz. Blocks for at least 510 ms and pumps
// nothing.
ClockReading MeasureClock();

// The core's own clock under load, in MHz: a chain of dependent additions,
// one per cycle on every x86 core, timed on the monotonic clock while the
// thread is held on one processor. Differs from the counter's rate where the
// core boosts or throttles. Nothing when it cannot be timed.
std::optional<double> MeasureLoadedClockMhz();

// The additions that MeasureLoadedClockMhz times: `rounds` rounds of 64.
void DependentAdditions(std::int64_t rounds);

}  // namespace sysinfo
