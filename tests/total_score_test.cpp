// SPDX-License-Identifier: GPL-3.0-or-later
// The total score's three roundings, the result code and the final status line.

#include <gtest/gtest.h>

#include <set>

#include "FloatingPoint.h"
#include "RecordingScreen.h"
#include "TotalScore.h"

using namespace bench;
using platform::Control;

namespace {

// Checks the arithmetic and the text behind a finished benchmark's scores. The first and last
// tests use this fixture, so the FPU mode is set before either computes a total; the result code
// test works on integers and text and goes without it. The last test runs the whole path, from
// three group scores to the lines written on a recording screen.
class TotalScoreTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetKernelFpuMode(); }
};

// The figures follow A = (3 * alu + fpu) / 4, B = 0.35 * A from the already rounded A, C = 0.65 *
// mt, and total = B + C.
TEST_F(TotalScoreTest, ThreeStageRoundingTiesToEven) {
  struct Case {
    std::int32_t alu, fpu, mt, total;
    const char* why;
  };
  const Case cases[] = {
      {1000, 2000, 3000, 2388, "A 1250, B 437.5 -> 438, C 1950"},
      {1001, 1003, 0, 351, "A 1001.5 -> 1002, B 350.7 -> 351"},
      {1000, 1002, 0, 350, "A 1000.5 -> 1000, B 350"},
      {10, 10, 0, 4, "A 10, B 3.5 -> 4"},
      {30, 30, 0, 10, "A 30, B 10.5 -> 10"},
      {0, 0, 30, 20, "C 19.5 -> 20"},
      {0, 0, 10, 6, "C 6.5 -> 6, significand exactly 1.625"},
      {0, 0, 190, 123, "C 123.5 -> 123: 0.65 below its decimal, significand above 1.625"},
      {0, 0, 350, 227, "C 227.5 -> 227, not 228"},
      {1001, 1003, 190, 474, "351 + 123"},
      {0, 0, 0, 0, "nothing measured"},
  };
  for (const Case& c : cases) EXPECT_EQ(ComputeTotalScore(c.alu, c.fpu, c.mt), c.total) << c.why;
}

TEST(ResultCodeTest, DigitsBecomeLettersAndTheCodeIsCut) {
  // The - 1 drops the terminating NUL; a repeated letter would shrink the set below 10.
  EXPECT_EQ(std::set<char>(std::begin(kDigitLetters), std::end(kDigitLetters) - 1).size(), 10u);
  for (const char ch : std::string(kDigitLetters)) EXPECT_TRUE(ch >= 'A' && ch <= 'Z');

  // Expected codes come from the same table, so these checks pin order and length, not which
  // letter stands for a digit.
  auto letters = [](std::string digits) {
    for (char& ch : digits)
      if (ch >= '0' && ch <= '9') ch = kDigitLetters[ch - '0'];
    return digits;
  };
  EXPECT_EQ(ComputeResultCode(2388, 3000, "23940567"), letters("2388300023940567"));
  // 22 characters cut to 20; the point of the clock text stays.
  EXPECT_EQ(ComputeResultCode(1234567, 7654321, "2394.567"), letters("123456776543212394.5"));
  // A zero score still gives one digit, and an empty clock text adds nothing.
  EXPECT_EQ(ComputeResultCode(500, 0, ""), letters("5000"));
  // Two ten-digit scores fill all 20 places, leaving none for the clock.
  for (const char ch : ComputeResultCode(1234567890, 1234567890, "9876.543"))
    EXPECT_FALSE(ch >= '0' && ch <= '9');
}

TEST_F(TotalScoreTest, ShowResultsWritesScoresStatusAndMendsTheClockText) {
  testing_support::RecordingScreen screen;
  Results results;
  results.AluScore = 1000;
  results.FpuScore = 2000;
  results.MtScore = 3000;
  std::string clock = "2394,567";
  ShowResults(screen, results, clock);

  EXPECT_EQ(clock, "23940567");  // the comma replaced in the shared text itself
  EXPECT_EQ(results.TotalScore, 2388);
  // Built from the mended clock: 4 + 4 + 8 characters, under the cut.
  const std::string code = ComputeResultCode(2388, 3000, "23940567");
  EXPECT_EQ(results.ResultCode, code);
  EXPECT_EQ(code.size(), 16u);
  // Comparing the whole log also catches extra, missing or reordered writes.
  EXPECT_EQ(screen.log, (std::vector<std::string>{
                            "Label56=1000", "Label57=2000", "Label58=3000", "Label59=2388",
                            "StatusBar1=  Your system scores: 2388 Mark!   Checksum: " + code}));
}

}  // namespace
