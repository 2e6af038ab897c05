// SPDX-License-Identifier: GPL-3.0-or-later
#include "MarkExplanation.h"

namespace bench {

namespace {

// "the count operation[, then N memory reads ...]".
std::string WorkText(const RowWork& work) {
  std::string text = GroupedNumber(work.count) + " " + work.operation;
  // A row whose work has no memory reads shows only its count and operation.
  if (work.memory_reads > 0)
    text += ", then " + GroupedNumber(work.memory_reads) +
            " memory reads over tables of 128 KiB to 4 MiB";
  return text;
}

// "281 ms", "281 and 290 ms", "281, 285, 290 and 301 ms".
std::string MsList(const std::vector<std::int32_t>& ms) {
  std::string text;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    // The last value is joined with "and", earlier ones with commas; a single value gets neither,
    // since the separator goes in front of every value but the first.
    if (i > 0) text += i + 1 == ms.size() ? " and " : ", ";
    text += std::to_string(ms[i]);
  }
  return text + " ms";
}

}  // namespace

const std::array<RowWork, kTimedRows>& RowWorks() {
  // Filled once, on first use, by asking each row of the row table for its work; later calls
  // return the same array.
  static const std::array<RowWork, kTimedRows> works = [] {
    std::array<RowWork, kTimedRows> made;
    for (int row = 0; row < kTimedRows; ++row)
      made[static_cast<std::size_t>(row)] = RowAt(row).work();
    return made;
  }();
  return works;
}

std::string HeldOnText(const RowPlace& place) {
  // A negative processor means the row was held on none; ExplainMark takes the empty text as the
  // sign to leave out the "; " as well.
  if (place.processor < 0) return {};
  const std::string text = "held on processor " + std::to_string(place.processor);
  switch (place.core_type) {
    case platform::CoreType::kPerformance:
      return text + " (performance core)";
    case platform::CoreType::kEfficiency:
      return text + " (efficiency core)";
    case platform::CoreType::kUnknown:
      break;
  }
  return text;
}

std::string ExplainMark(int row, std::int32_t constant, const std::vector<std::int32_t>& elapsed_ms,
                        std::int32_t workers, std::int32_t mark, const std::string& worker_error,
                        const RowPlace& place) {
  // at() throws for a row outside the timed rows, before any text is built.
  const RowWork& work = RowWorks().at(static_cast<std::size_t>(row));
  const std::string c = std::to_string(constant);
  if (RowAt(row).group != Group::kMultiThread) {
    // With no time recorded the text says 0 ms; the mark is printed as passed in, so nothing is
    // divided here.
    const std::int32_t ms = elapsed_ms.empty() ? 0 : elapsed_ms.front();
    const std::string held = HeldOnText(place);
    return WorkText(work) + " in " + std::to_string(ms) + " ms; mark = " + c +
           " / ms = " + std::to_string(mark) + (held.empty() ? "" : "; " + held);
  }
  if (workers <= 0) return "No worker ran";
  std::string text = std::to_string(workers) + (workers == 1 ? " worker" : " workers at once") +
                     (workers == 1 ? ": " : ", each: ") + WorkText(work) + ", in " +
                     MsList(elapsed_ms) + "; ";
  // A sum over several workers can't be written as one division. With constant 22000000 and times
  // of 281 and 290 ms, the marks 78291 and 75862 add up to 154153.
  text += workers == 1
              ? "mark = " + c + " / ms = " + std::to_string(mark)
              : "each worker's mark = " + c + " / its ms; their sum = " + std::to_string(mark);
  // elapsed_ms holds finished workers only, so 4 started with 3 times means 1 failed. Both sides
  // are widened to signed 64 bits to keep the unsigned size from wrapping the difference.
  const auto failed =
      static_cast<std::int64_t>(workers) - static_cast<std::int64_t>(elapsed_ms.size());
  if (failed > 0)
    text += "; " + std::to_string(failed) + (failed == 1 ? " worker" : " workers") +
            " ended with an error and added nothing" +
            (worker_error.empty() ? std::string() : " (first: " + worker_error + ")");
  return text;
}

namespace {

// Timed row `row` (run order) as a run's tables have it.
const Row& RunRow(int row, const GroupRows& alu, const GroupRows& fpu, const MtTests& mt) {
  const Group group = RowAt(row).group;
  const GroupRows& rows = group == Group::kAlu ? alu : group == Group::kFpu ? fpu : mt;
  // The table is checked against its group before it is indexed.
  CheckGroupRows(group, rows);
  // Run order counts across all groups, so the group's first row is subtracted: in a group
  // starting at row 8, row 10 is entry 2.
  return rows[static_cast<std::size_t>(row - GroupFirstRow(group))];
}

}  // namespace

std::array<std::int32_t, kTimedRows> RowConstants(const GroupRows& alu, const GroupRows& fpu,
                                                  const MtTests& mt) {
  std::array<std::int32_t, kTimedRows> constants{};
  for (int row = 0; row < kTimedRows; ++row)
    constants[static_cast<std::size_t>(row)] = RunRow(row, alu, fpu, mt).constant;
  return constants;
}

void ShowMarkHints(platform::Screen& screen, const Results& results, const GroupRows& alu,
                   const GroupRows& fpu, const MtTests& mt) {
  for (int row = 0; row < kTimedRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    // Slot and constant come from the run's own tables, while ExplainMark takes the work from the
    // shared row table; both must keep the same run order.
    const Row& r = RunRow(row, alu, fpu, mt);
    screen.SetHint(r.slot,
                   ExplainMark(row, r.constant, results.ElapsedMs[i], results.MtWorkers,
                               results.RowMark(i), results.WorkerErrors[i], results.Places[i]));
  }
}

void ClearMarkHints(platform::Screen& screen, const GroupRows& alu, const GroupRows& fpu,
                    const MtTests& mt) {
  // Pass the tables given to ShowMarkHints, or other slots are emptied.
  for (int row = 0; row < kTimedRows; ++row) screen.SetHint(RunRow(row, alu, fpu, mt).slot, "");
}

}  // namespace bench
