#include "ClockMeasurement.h"

#include <algorithm>
#include <charconv>

#include "Clock.h"
#include "Locale.h"

namespace sysinfo {

std::string ClockText(std::uint32_t cycles, char separator) {
  // The pause is counted as exactly 500000 microseconds, whatever it lasted.
  const long double mhz = static_cast<long double>(cycles) / 500000.0L;
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, mhz, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  std::replace(text.begin(), text.end(), '.', separator);
  if (text.size() > 8) text.resize(8);
  return text;
}

void MeasureClock(std::string& measured_clock_text) {
  platform::SleepMs(10);
  const std::uint64_t first = platform::ReadTsc();
  platform::SleepMs(500);
  const std::uint64_t second = platform::ReadTsc();
  const auto cycles = static_cast<std::uint32_t>(second - first);  // low 32 bits
  measured_clock_text = ClockText(cycles, platform::DecimalSeparator());
}

}  // namespace sysinfo
