#pragma once
// What a benchmark run leaves behind: marks, scores, the total and the
// result code, overwritten by every run and kept until the next one. Owned
// by the main window.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "Disturbance.h"

namespace bench {

struct Results {
  std::array<std::int32_t, 8> AluMarks{};
  std::int32_t AluScore = 0;
  std::array<std::int32_t, 8> FpuMarks{};
  std::int32_t FpuScore = 0;
  // One accumulator per multi-thread test; its workers add their marks.
  std::array<std::atomic<std::int32_t>, 8> MtSum{};
  std::int32_t MtScore = 0;
  std::int32_t TotalScore = 0;
  std::string ResultCode;
  // How much of each timed row's time other programs or the host took.
  RunLosses Losses{};
  // Each timed row's milliseconds in run order (as Losses); a multi-thread
  // test's is its slowest worker's.
  std::array<std::int32_t, kTimedRows> RowMs{};
};

}  // namespace bench
