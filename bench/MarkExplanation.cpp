// SPDX-License-Identifier: GPL-3.0-or-later
#include "MarkExplanation.h"

namespace bench {

namespace {

// "the count operation[, then N memory reads ...]".
std::string WorkText(const RowWork& work) {
  std::string text = GroupedNumber(work.count) + " " + work.operation;
  if (work.memory_reads > 0)
    text += ", then " + GroupedNumber(work.memory_reads) +
            " memory reads over tables of 128 KiB to 4 MiB";
  return text;
}

// "281 ms", "281 and 290 ms", "281, 285, 290 and 301 ms".
std::string MsList(const std::vector<std::int32_t>& ms) {
  std::string text;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (i > 0) text += i + 1 == ms.size() ? " and " : ", ";
    text += std::to_string(ms[i]);
  }
  return text + " ms";
}

}  // namespace

const std::array<RowWork, kTimedRows>& RowWorks() {
  static const std::array<RowWork, kTimedRows> works = [] {
    std::array<RowWork, kTimedRows> made;
    for (int row = 0; row < kTimedRows; ++row)
      made[static_cast<std::size_t>(row)] = RowAt(row).work();
    return made;
  }();
  return works;
}

std::string ExplainMark(int row, std::int32_t constant, const std::vector<std::int32_t>& elapsed_ms,
                        std::int32_t workers, std::int32_t mark, const std::string& worker_error) {
  const RowWork& work = RowWorks().at(static_cast<std::size_t>(row));
  const std::string c = std::to_string(constant);
  if (RowAt(row).group != Group::kMultiThread) {
    const std::int32_t ms = elapsed_ms.empty() ? 0 : elapsed_ms.front();
    return WorkText(work) + " in " + std::to_string(ms) + " ms; mark = " + c +
           " / ms = " + std::to_string(mark);
  }
  if (workers <= 0) return "No worker ran";
  std::string text = std::to_string(workers) + (workers == 1 ? " worker" : " workers at once") +
                     (workers == 1 ? ": " : ", each: ") + WorkText(work) + ", in " +
                     MsList(elapsed_ms) + "; ";
  text += workers == 1
              ? "mark = " + c + " / ms = " + std::to_string(mark)
              : "each worker's mark = " + c + " / its ms; their sum = " + std::to_string(mark);
  const auto failed =
      static_cast<std::int64_t>(workers) - static_cast<std::int64_t>(elapsed_ms.size());
  if (failed > 0)
    text += "; " + std::to_string(failed) + (failed == 1 ? " worker" : " workers") +
            " ended with an error and added nothing" +
            (worker_error.empty() ? std::string() : " (first: " + worker_error + ")");
  return text;
}

namespace {

// A run's rows of group `group`.
const GroupRows& RowsOfGroup(Group group, const GroupRows& alu, const GroupRows& fpu,
                             const MtTests& mt) {
  switch (group) {
    case Group::kAlu:
      return alu;
    case Group::kFpu:
      return fpu;
    case Group::kMultiThread:
      break;
  }
  return mt;
}

}  // namespace

std::array<std::int32_t, kTimedRows> RowConstants(const GroupRows& alu, const GroupRows& fpu,
                                                  const MtTests& mt) {
  std::array<std::int32_t, kTimedRows> constants{};
  for (int row = 0; row < kTimedRows; ++row) {
    const Group group = RowAt(row).group;
    constants[static_cast<std::size_t>(row)] =
        RowsOfGroup(group, alu, fpu, mt)[static_cast<std::size_t>(row - GroupFirstRow(group))]
            .constant;
  }
  return constants;
}

namespace {

std::array<platform::Control, kTimedRows> RowSlots(const GroupRows& alu, const GroupRows& fpu,
                                                   const MtTests& mt) {
  std::array<platform::Control, kTimedRows> slots{};
  for (int row = 0; row < kTimedRows; ++row) {
    const Group group = RowAt(row).group;
    slots[static_cast<std::size_t>(row)] =
        RowsOfGroup(group, alu, fpu, mt)[static_cast<std::size_t>(row - GroupFirstRow(group))].slot;
  }
  return slots;
}

}  // namespace

void ShowMarkHints(platform::Screen& screen, const Results& results, const GroupRows& alu,
                   const GroupRows& fpu, const MtTests& mt) {
  const auto slots = RowSlots(alu, fpu, mt);
  const auto constants = RowConstants(alu, fpu, mt);
  for (int row = 0; row < kTimedRows; ++row) {
    const auto i = static_cast<std::size_t>(row);
    screen.SetHint(slots[i], ExplainMark(row, constants[i], results.ElapsedMs[i], results.MtWorkers,
                                         results.RowMark(i), results.WorkerErrors[i]));
  }
}

void ClearMarkHints(platform::Screen& screen, const GroupRows& alu, const GroupRows& fpu,
                    const MtTests& mt) {
  for (const platform::Control slot : RowSlots(alu, fpu, mt)) screen.SetHint(slot, "");
}

}  // namespace bench
