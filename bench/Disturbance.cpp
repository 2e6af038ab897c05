// SPDX-License-Identifier: GPL-3.0-or-later
#include "Disturbance.h"

#include <cstdio>

#include "Clock.h"

namespace bench {

// Turns two samples of a thread, taken before and after a timed row, into the share of wall time
// it lost, and shows which rows lost too much. SampleMachine supplies the samples, LossBetween
// compares them, and ShowDisturbance presents a whole run's losses through DisturbedRows and
// LossLine. No state is kept here between calls.
MachineSample SampleMachine(int processor) {
  MachineSample s;
  s.processor = processor;
  s.processors = platform::ReadProcStat();
  s.thread_ns = platform::ThreadProcessorNs();
  s.wall_ns = platform::NowNs();
  return s;
}

RowLoss LossBetween(const MachineSample& before, const MachineSample& after,
                    long ticks_per_second) {
  RowLoss loss;
  const std::int64_t wall = after.wall_ns - before.wall_ns;
  // A row under 20 ms keeps zero losses and so counts as undisturbed.
  if (wall < kShortestJudgedNs) return loss;
  const std::int64_t ran = after.thread_ns - before.thread_ns;
  loss.lost = std::clamp(static_cast<double>(wall - ran) / static_cast<double>(wall), 0.0, 1.0);

  std::uint64_t stolen = 0;
  int counted = 0;
  for (const auto& [cpu, later] : after.processors) {
    if (before.processor >= 0 && cpu != before.processor) continue;
    const auto earlier = before.processors.find(cpu);
    // The counts are unsigned: one that went down would wrap to a huge difference, so that
    // processor is left out of the sum and the average.
    if (earlier == before.processors.end() || later.steal < earlier->second.steal) continue;
    stolen += later.steal - earlier->second.steal;
    ++counted;
  }
  if (counted > 0) {
    const double wall_ticks =
        static_cast<double>(wall) * static_cast<double>(ticks_per_second) / 1e9;
    // Held on one processor for 2 s at 100 ticks per second, 16 stolen ticks give 16 / 200 = 0.08;
    // averaged over four processors they give 0.02.
    loss.steal = std::clamp(static_cast<double>(stolen) / (wall_ticks * counted), 0.0, 1.0);
  }
  return loss;
}

std::string TimedRowName(int row) {
  if (row < 0 || row >= kTimedRows) return {};
  return std::string(GroupOf(row).prefix) + " " + std::string(RowAt(row).caption);
}

std::vector<int> DisturbedRows(const RunLosses& losses) {
  std::vector<int> rows;
  for (int i = 0; i < kTimedRows; ++i)
    if (losses[i].Disturbed()) rows.push_back(i);
  return rows;
}

std::string LossLine(int row, const RowLoss& loss) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: %.1f%% of its time lost (stolen by the host: %.1f%%)",
                TimedRowName(row).c_str(), loss.Worst() * 100.0, loss.steal * 100.0);
  return text;
}

void ShowDisturbance(platform::Screen& screen, const RunLosses& losses) {
  const std::vector<int> rows = DisturbedRows(losses);
  // RunBenchmark passes all-zero losses before its first row, which takes this path and hides the
  // previous run's mark.
  if (rows.empty()) {
    screen.SetText(platform::Control::DisturbedMark, "");
    screen.SetHint(platform::Control::DisturbedMark, "");
    screen.SetVisible(platform::Control::DisturbedMark, false);
    return;
  }
  std::string hint =
      "Other programs or the host took more than 5% of these rows' time, so their marks "
      "are lower than this machine can do:";
  for (const int row : rows) hint += "\n" + LossLine(row, losses[row]);
  screen.SetText(
      platform::Control::DisturbedMark,
      "Disturbed: " + std::to_string(rows.size()) + " of " + std::to_string(kTimedRows) + " rows");
  screen.SetHint(platform::Control::DisturbedMark, hint);
  screen.SetVisible(platform::Control::DisturbedMark, true);
}

}  // namespace bench
