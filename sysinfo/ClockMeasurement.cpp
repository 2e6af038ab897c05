// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClockMeasurement.h"

#include <algorithm>
#include <charconv>

#include "Affinity.h"
#include "Clock.h"
#include "Locale.h"

namespace sysinfo {

std::string ClockText(std::uint32_t cycles, std::int64_t elapsed_ns, char separator) {
  const long double mhz =
      static_cast<long double>(cycles) / (static_cast<long double>(elapsed_ns) / 1000.0L);
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, mhz, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  std::replace(text.begin(), text.end(), '.', separator);
  if (text.size() > 8) text.resize(8);
  return text;
}

namespace {

// The counter and the monotonic clock read as one moment: the pair whose two
// clock readings lie closest together of a few tries, the counter in the
// middle. A preemption between the reads would otherwise count as pause.
struct Instant {
  std::uint64_t tsc;
  std::int64_t ns;
};

Instant ReadInstant() {
  Instant best{};
  std::int64_t narrowest = -1;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::int64_t before = platform::NowNs();
    const std::uint64_t tsc = platform::ReadTsc();
    const std::int64_t after = platform::NowNs();
    if (narrowest < 0 || after - before < narrowest) {
      narrowest = after - before;
      best = {tsc, before + (after - before) / 2};
    }
  }
  return best;
}

}  // namespace

ClockReading MeasureClock() {
  platform::SleepMs(10);
  const Instant first = ReadInstant();
  platform::SleepMs(500);
  const Instant second = ReadInstant();
  const auto cycles = static_cast<std::uint32_t>(second.tsc - first.tsc);  // low 32 bits
  const std::int64_t elapsed_ns = second.ns - first.ns;
  ClockReading reading;
  reading.text = ClockText(cycles, elapsed_ns, platform::DecimalSeparator());
  if (elapsed_ns > 0)
    reading.hz = static_cast<double>(cycles) * 1e9 / static_cast<double>(elapsed_ns);
  return reading;
}

void DependentAdditions(std::int64_t rounds) {
  if (rounds <= 0) return;
  std::uint64_t value = 0;
  std::uint64_t one = 1;
  // Each addition needs the one before: the chain runs one per cycle,
  // whatever the core's width; the loop's own counting runs beside it. The
  // addend is a register, not an immediate: newer cores fold chains of
  // immediate additions at register renaming and run several per cycle,
  // which read as a clock several times the real one.
  asm volatile(
      ".p2align 6\n"
      "1:\n\t"
      ".rept 64\n\t"
      "addq %[one], %[value]\n\t"
      ".endr\n\t"
      "decq %[rounds]\n\t"
      "jnz 1b\n"
      : [value] "+r"(value), [rounds] "+r"(rounds), [one] "+r"(one)
      :
      : "cc");
}

std::optional<double> MeasureLoadedClockMhz() {
  const platform::PinnedThread pinned;
  // Warm-up: the core leaves any idle state and reaches its loaded clock.
  DependentAdditions(200000);
  constexpr std::int64_t kRounds = 150000;  // 9.6 million additions, a few ms
  std::int64_t fastest = -1;
  for (int window = 0; window < 7; ++window) {
    const std::int64_t start = platform::NowNs();
    DependentAdditions(kRounds);
    const std::int64_t ns = platform::NowNs() - start;
    if (ns > 0 && (fastest < 0 || ns < fastest)) fastest = ns;
  }
  if (fastest <= 0) return std::nullopt;
  return static_cast<double>(kRounds) * 64.0 * 1000.0 / static_cast<double>(fastest);
}

}  // namespace sysinfo
