#pragma once
// The processor clock, counted in time-stamp-counter cycles across a 500 ms
// pause and written as a short text in MHz.

#include <cstdint>
#include <string>

namespace sysinfo {

// cycles / 500000 in extended precision, in the general format with 15
// significant digits (no exponent for these values, trailing zeros and a
// bare separator dropped), with `separator` as the decimal separator, cut to
// its first 8 characters.
std::string ClockText(std::uint32_t cycles, char separator);

// Sleeps 10 ms, reads the counter, sleeps 500 ms, reads it again, and stores
// the text of the low 32 bits of the difference in measured_clock_text.
// Blocks for at least 510 ms and pumps nothing.
void MeasureClock(std::string& measured_clock_text);

}  // namespace sysinfo
