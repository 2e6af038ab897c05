// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The last phase of a run: the three group scores, the weighted total and the
// letters-only result code built from the total, the multi-thread score and
// the measured clock.

#include <cstdint>
#include <string>

#include "Results.h"
#include "Screen.h"

namespace bench {

// Each decimal digit's letter in the result code.
inline constexpr char kDigitLetters[] = "QWERTYUIOP";

// (ALU * 0.75 + FPU * 0.25) rounded, * 0.35 rounded, plus MULTI * 0.65
// rounded: 80-bit arithmetic, each rounding to nearest with ties to even.
std::int32_t ComputeTotalScore(std::int32_t alu_score, std::int32_t fpu_score,
                               std::int32_t mt_score);

// The first 20 characters of total, MT score and clock text, every digit
// replaced by its letter.
std::string ComputeResultCode(std::int32_t total_score, std::int32_t mt_score,
                              const std::string& clock_text);

// Shows the scores and the total, sets TotalScore and ResultCode, replaces
// the commas of measured_clock_text by "0" in place, and writes the final
// status line. No pump.
void ShowResults(platform::Screen& screen, Results& results, std::string& measured_clock_text);

}  // namespace bench
