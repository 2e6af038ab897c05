// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a benchmark run leaves behind: marks, scores, the total and the
// result code, overwritten by every run and kept until the next one. Owned
// by the main window.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Disturbance.h"
#include "RowTable.h"

namespace bench {

struct Results {
  std::array<std::int32_t, kRowsPerGroup> AluMarks{};
  std::int32_t AluScore = 0;
  std::array<std::int32_t, kRowsPerGroup> FpuMarks{};
  std::int32_t FpuScore = 0;
  // One accumulator per multi-thread test; its workers add their marks.
  std::array<std::atomic<std::int32_t>, kRowsPerGroup> MtSum{};
  std::int32_t MtScore = 0;
  std::int32_t TotalScore = 0;
  std::string ResultCode;
  // How much of each timed row's time other programs or the host took.
  RunLosses Losses{};
  // Each timed row's elapsed ms, rows in run order: one entry for a
  // single-thread row; for a multi-thread row one per worker whose kernel
  // ended normally, in the order they finished.
  std::array<std::vector<std::int32_t>, kTimedRows> ElapsedMs{};
  // How many workers each multi-thread test started.
  std::int32_t MtWorkers = 0;
  // For each timed row, the error that ended the first of its workers that
  // failed ("Division by zero"); "" when none did.
  std::array<std::string, kTimedRows> WorkerErrors{};

  // A single-thread group's marks and score (ALU or FPU).
  std::array<std::int32_t, kRowsPerGroup>& SingleThreadMarks(Group group) {
    return group == Group::kAlu ? AluMarks : FpuMarks;
  }
  std::int32_t& SingleThreadScore(Group group) {
    return group == Group::kAlu ? AluScore : FpuScore;
  }

  // A timed row's mark (run order); a multi-thread row's is its sum.
  std::int32_t RowMark(std::size_t timed) const {
    const Group group = RowAt(static_cast<int>(timed)).group;
    const std::size_t i = timed - static_cast<std::size_t>(GroupFirstRow(group));
    switch (group) {
      case Group::kAlu:
        return AluMarks[i];
      case Group::kFpu:
        return FpuMarks[i];
      case Group::kMultiThread:
        break;
    }
    return MtSum[i].load();
  }

  // A timed row's milliseconds as one figure: its slowest worker's, 0 when
  // no kernel of the row ended normally.
  std::int32_t SlowestMs(std::size_t timed) const {
    std::int32_t slowest = 0;
    for (std::int32_t ms : ElapsedMs[timed]) slowest = std::max(slowest, ms);
    return slowest;
  }
};

}  // namespace bench
