// The clock text: cycles over the nominal 500 ms pause, general format with
// 15 significant digits, the user's separator, cut to 8 characters.

#include <gtest/gtest.h>

#include "ClockMeasurement.h"

namespace {

TEST(ClockTextTest, WorkedValues) {
  struct Case {
    std::uint32_t cycles;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {1197283716, '.', "2394.567"},  // 2394.567432 cut to 8 characters
      {433333333, '.', "866.6666"},   // below 1000 MHz: four decimals survive the cut
      {1200000000, '.', "2400"},      // whole: no separator
      {1197283716, ',', "2394,567"},
      {4294967295u, '.', "8589.934"},  // the largest count the low 32 bits hold
      {1500000, ',', "3"},
      {1250000, ',', "2,5"},  // trailing zeros dropped
  };
  for (const Case& c : cases) EXPECT_EQ(sysinfo::ClockText(c.cycles, c.separator), c.text) << c.cycles;
}

TEST(ClockTextTest, MeasurementFillsAtMostEightCharacters) {
  std::string text;
  sysinfo::MeasureClock(text);
  EXPECT_FALSE(text.empty());
  EXPECT_LE(text.size(), 8u);
}

}  // namespace
