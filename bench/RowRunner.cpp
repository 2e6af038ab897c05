// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowRunner.h"

#include <string>

#include "Affinity.h"
#include "Checked.h"

namespace bench {

GroupRows TableRows(Group group) {
  GroupRows rows;
  const int first = static_cast<int>(group) * kRowsPerGroup;
  for (int i = 0; i < kRowsPerGroup; ++i) {
    const RowDescription& d = RowAt(first + i);
    rows[static_cast<std::size_t>(i)] = {d.kernel, d.constant, d.slot};
  }
  return rows;
}

std::int32_t Mark(std::int32_t constant, std::int32_t elapsed_ms) {
  return platform::CheckedDiv(constant, elapsed_ms);
}

std::int32_t GroupScore(const std::array<std::int32_t, 8>& marks) {
  std::int32_t sum = 0;
  for (const std::int32_t m : marks) sum = platform::CheckedAdd(sum, m);
  return sum / 8;
}

std::int32_t TimeRow(const Kernel& kernel, const MachineSampler& sample, RowLoss& loss,
                     int processor) {
  // Held on one processor: a move mid-kernel costs cold caches and shows up
  // as noise in the mark.
  const platform::PinnedThread pinned(processor);
  const MachineSample before = sample(pinned.processor());
  const std::int32_t elapsed = kernel();
  loss = LossBetween(before, sample(pinned.processor()));
  return elapsed;
}

std::int32_t RunRows(platform::Screen& screen, const GroupRows& rows,
                     std::array<std::int32_t, 8>& marks, RowLoss* losses,
                     std::vector<std::int32_t>* elapsed, const MachineSampler& sample,
                     const Placement& placement) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int32_t ms = TimeRow(rows[i].kernel, sample, losses[i], placement.row_processor());
    elapsed[i] = {ms};
    marks[i] = Mark(rows[i].constant, ms);
    screen.SetText(rows[i].slot, std::to_string(marks[i]));
    screen.Pump();
  }
  return GroupScore(marks);
}

}  // namespace bench
