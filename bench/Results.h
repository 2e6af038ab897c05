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
#include "Topology.h"

namespace bench {

// Where a timed row ran: the logical processor a single-thread row was held
// on and its kind of core. -1 and unknown when the row was held on none
// (the processor could not be used, or a run that places nothing), and for
// a multi-thread row, whose workers run on many.
struct RowPlace {
  int processor = -1;
  platform::CoreType core_type = platform::CoreType::kUnknown;
  bool operator==(const RowPlace&) const = default;
};

struct Results {
  // Each single-thread row's mark, indexed by timed row (run order); the
  // multi-thread rows' entries stay 0, their marks are their sums in MtSum.
  std::array<std::int32_t, kTimedRows> Marks{};
  std::int32_t AluScore = 0;
  std::int32_t FpuScore = 0;
  // One accumulator per multi-thread row, indexed by timed row like Marks
  // (the single-thread rows' entries stay 0); the row's workers add their
  // marks.
  std::array<std::atomic<std::int32_t>, kTimedRows> MtSum{};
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
  // Where each timed row ran, rows in run order.
  std::array<RowPlace, kTimedRows> Places{};

  // A group's score (ALU, FPU or multi-thread).
  std::int32_t& Score(Group group) {
    return group == Group::kAlu ? AluScore : group == Group::kFpu ? FpuScore : MtScore;
  }

  // A timed row's mark (run order); a multi-thread row's is its sum.
  std::int32_t RowMark(std::size_t timed) const {
    if (RowAt(static_cast<int>(timed)).group == Group::kMultiThread) return MtSum[timed].load();
    return Marks[timed];
  }

  // A group's marks in its order, as many as the row table gives it.
  std::vector<std::int32_t> GroupMarks(Group group) const {
    std::vector<std::int32_t> marks;
    const auto first = static_cast<std::size_t>(GroupFirstRow(group));
    for (int i = 0; i < GroupRowCount(group); ++i)
      marks.push_back(RowMark(first + static_cast<std::size_t>(i)));
    return marks;
  }
  std::vector<std::int32_t> AluMarks() const { return GroupMarks(Group::kAlu); }
  std::vector<std::int32_t> FpuMarks() const { return GroupMarks(Group::kFpu); }

  // A timed row's milliseconds as one figure: its slowest worker's, 0 when
  // no kernel of the row ended normally.
  std::int32_t SlowestMs(std::size_t timed) const {
    std::int32_t slowest = 0;
    for (std::int32_t ms : ElapsedMs[timed]) slowest = std::max(slowest, ms);
    return slowest;
  }
};

}  // namespace bench
