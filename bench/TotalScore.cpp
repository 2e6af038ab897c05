// SPDX-License-Identifier: GPL-3.0-or-later
#include "TotalScore.h"

#include <algorithm>

#include "Checked.h"
#include "X87.h"

namespace bench {

using platform::Control;

namespace {

// Rounds an extended value to the nearest integer (ties to even, the kernel
// mode) and checks that it fits 32 bits.
std::int32_t RoundToInt32(long double v) {
  return platform::CheckedNarrow<std::int32_t>(platform::X87RoundInt64(v));
}

}  // namespace

std::int32_t ComputeTotalScore(std::int32_t alu_score, std::int32_t fpu_score,
                               std::int32_t mt_score) {
  // The weights are extended constants: 0.35L and 0.65L are the extended
  // values nearest to 0.35 and 0.65 (both slightly below), which decides
  // some ties (an MtScore of 350 gives 227, not 228).
  const std::int32_t a = RoundToInt32(static_cast<long double>(alu_score) * 0.75L +
                                      static_cast<long double>(fpu_score) * 0.25L);
  const std::int32_t b = RoundToInt32(static_cast<long double>(a) * 0.35L);
  const std::int32_t c = RoundToInt32(static_cast<long double>(mt_score) * 0.65L);
  return platform::CheckedAdd(b, c);
}

std::string ComputeResultCode(std::int32_t total_score, std::int32_t mt_score,
                              const std::string& clock_text) {
  std::string code = std::to_string(total_score) + std::to_string(mt_score) + clock_text;
  if (code.size() > 20) code.resize(20);
  for (char& ch : code)
    if (ch >= '0' && ch <= '9') ch = kDigitLetters[ch - '0'];
  return code;
}

void ShowResults(platform::Screen& screen, Results& results, std::string& measured_clock_text) {
  screen.SetText(Control::Label56, std::to_string(results.AluScore));
  screen.SetText(Control::Label57, std::to_string(results.FpuScore));
  screen.SetText(Control::Label58, std::to_string(results.MtScore));
  results.TotalScore = ComputeTotalScore(results.AluScore, results.FpuScore, results.MtScore);
  screen.SetText(Control::Label59, std::to_string(results.TotalScore));
  std::replace(measured_clock_text.begin(), measured_clock_text.end(), ',', '0');
  results.ResultCode = ComputeResultCode(results.TotalScore, results.MtScore, measured_clock_text);
  screen.SetText(Control::StatusBar1,
                 "  Your system scores: " + std::to_string(results.TotalScore) +
                     " Mark!   Checksum: " + results.ResultCode);
}

}  // namespace bench
