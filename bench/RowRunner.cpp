// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowRunner.h"

#include <string>

#include "Affinity.h"
#include "Checked.h"
#include "HardwareReports.h"

namespace bench {

// Turns row table entries into runnable rows and runs a single-thread group on the calling thread.
// Each row goes from processor choice through a hold and a sampled kernel call to a mark stored in
// the results, and the group's score is then averaged from those stored marks. Position ties it
// together: row i of a group lands at timed row first + i, which is why the row count is checked
// before anything is written.
GroupRows TableRows(Group group) {
  GroupRows rows;
  const int first = GroupFirstRow(group);
  for (int i = 0; i < GroupRowCount(group); ++i) {
    const RowDescription& d = RowAt(first + i);
    rows.push_back({d.kernel, d.constant, d.slot});
  }
  return rows;
}

const GroupRows& DefaultRows(Group group) {
  // Built on the first call and shared afterwards. The tables are made in kGroupTable order but
  // looked up by the enum's value, so both orders must agree.
  static const std::array<GroupRows, kGroupTable.size()> rows = [] {
    std::array<GroupRows, kGroupTable.size()> made;
    for (std::size_t g = 0; g < made.size(); ++g) made[g] = TableRows(kGroupTable[g].group);
    return made;
  }();
  return rows[static_cast<std::size_t>(group)];
}

std::int32_t Mark(std::int32_t constant, std::int32_t elapsed_ms) {
  return platform::CheckedDiv(constant, elapsed_ms);
}

std::int32_t GroupScore(const Marks& marks) {
  std::int32_t sum = 0;
  for (const std::int32_t m : marks) sum = platform::CheckedAdd(sum, m);
  // Needs at least one mark, as the count is the divisor. The cast keeps the division signed;
  // marks 5, 6 and 6 give 17 / 3 = 5.
  return sum / static_cast<std::int32_t>(marks.size());
}

void CheckGroupRows(Group group, const GroupRows& rows) {
  if (rows.size() != static_cast<std::size_t>(GroupRowCount(group)))
    platform::ThrowRangeCheckError();
}

std::string SpeedCaption(Group group, std::int32_t score) {
  const GroupDescription& d = GroupAt(group);
  return std::string(d.name) + ": " + std::to_string(score) + std::string(d.speed_suffix);
}

platform::Topology Placement::MachineTopology(const std::vector<int>& allowed) {
  return platform::ReadTopology(platform::HardwareRoot(), allowed);
}

void Placement::HoldThread(int processor, const std::function<void(int held)>& work) {
  // Held on one processor: a move mid-kernel costs cold caches and shows up
  // as noise in the mark.
  const platform::PinnedThread pinned(processor);
  // Passes on the processor actually held, which can be -1 even when another was requested. The
  // hold lasts until work returns.
  work(pinned.processor());
}

RowProcessors ChooseRowProcessors(const Placement& placement) {
  const std::vector<int> allowed = placement.allowed();
  RowProcessors chosen;
  chosen.topology = placement.topology(allowed);
  chosen.fastest = platform::FastestProcessors(chosen.topology, allowed);
  return chosen;
}

std::int32_t TimeRow(const Kernel& kernel, const MachineSampler& sample, RowLoss& loss,
                     int processor) {
  const MachineSample before = sample(processor);
  const std::int32_t elapsed = kernel();
  // Reached only when the kernel returns; if it throws, loss keeps its earlier value.
  loss = LossBetween(before, sample(processor));
  return elapsed;
}

void RunGroup(platform::Screen& screen, Results& results, Group group, const GroupRows& rows,
              const MachineSampler& sample, const Placement& placement,
              const RowProcessors& processors) {
  CheckGroupRows(group, rows);
  const auto first = static_cast<std::size_t>(GroupFirstRow(group));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t timed = first + i;
    std::int32_t ms = 0;
    RowPlace& place = results.Places[timed];
    // Cleared first, so a row that ends up held nowhere doesn't keep the previous run's place.
    place = {};
    placement.hold(placement.row_processor(processors.fastest), [&](int held) {
      if (held >= 0) {
        const platform::LogicalProcessor* p = processors.topology.Find(held);
        place = {held, p != nullptr ? p->core_type : platform::CoreType::kUnknown};
      }
      // The hold must call this before it returns: ms would otherwise stay 0 and Mark would fail
      // on the division.
      ms = TimeRow(rows[i].kernel, sample, results.Losses[timed], held);
    });
    // Replaces the previous run's entry, and comes before Mark so the time is kept even if the
    // division throws.
    results.ElapsedMs[timed] = {ms};
    std::int32_t& mark = results.Marks[timed];
    mark = Mark(rows[i].constant, ms);
    screen.SetText(rows[i].slot, std::to_string(mark));
    screen.Pump();
  }
  std::int32_t& score = results.Score(group);
  score = GroupScore(results.GroupMarks(group));
  screen.SetText(GroupAt(group).group_box, SpeedCaption(group, score));
  if (GroupAt(group).pump_after_speed) screen.Pump();
}

void RunGroup(platform::Screen& screen, Results& results, Group group, const GroupRows& rows,
              const MachineSampler& sample, const Placement& placement) {
  RunGroup(screen, results, group, rows, sample, placement, ChooseRowProcessors(placement));
}

}  // namespace bench
