// SPDX-License-Identifier: GPL-3.0-or-later
// The clock text: cycles over the measured length of the pause, general
// format with 15 significant digits, the user's separator, cut to 8
// characters; and the clock under load.

#include <gtest/gtest.h>

#include "ClockMeasurement.h"

namespace {

constexpr std::int64_t kHalfSecond = 500'000'000;

TEST(ClockTextTest, WorkedValues) {
  struct Case {
    std::uint32_t cycles;
    std::int64_t elapsed_ns;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {1197283716, kHalfSecond, '.', "2394.567"},  // 2394.567432 cut to 8 characters
      {433333333, kHalfSecond, '.', "866.6666"},   // below 1000 MHz: four decimals survive
      {1200000000, kHalfSecond, '.', "2400"},      // whole: no separator
      {1197283716, kHalfSecond, ',', "2394,567"},
      {4294967295u, kHalfSecond, '.', "8589.934"},  // the largest count the low 32 bits hold
      {1500000, kHalfSecond, ',', "3"},
      {1250000, kHalfSecond, ',', "2,5"},  // trailing zeros dropped
      // A late wake-up: the cycles of 504 ms are divided by 504 ms, not 500.
      {1209600000, 504'000'000, '.', "2400"},
      {1200000000, 504'000'000, '.', "2380.952"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sysinfo::ClockText(c.cycles, c.elapsed_ns, c.separator), c.text) << c.cycles;
}

TEST(ClockTextTest, MeasurementsOnThisMachine) {
  const sysinfo::ClockReading clock = sysinfo::MeasureClock();
  EXPECT_FALSE(clock.text.empty());
  EXPECT_LE(clock.text.size(), 8u);
  // The rate in hertz is the text's own figure (the text is cut to 8
  // characters and may use a comma).
  std::string figure = clock.text;
  for (char& c : figure)
    if (c == ',') c = '.';
  EXPECT_NEAR(clock.hz / 1e6, std::stod(figure), 1.0);
  // The clock under load comes out in MHz, not in cycles per ns or per
  // round: a core between 100 MHz and 10 GHz.
  const std::optional<double> loaded = sysinfo::MeasureLoadedClockMhz();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_GT(*loaded, 100.0);
  EXPECT_LT(*loaded, 10000.0);
}

}  // namespace
