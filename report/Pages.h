// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's pages as the report prints them: which caption stands beside
// which slot, and what each slot shows before anything is written into it.
// The engine knows its slots by name only; the captions are the window's.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "DiagnosticRows.h"
#include "InfoPages.h"
#include "RowTable.h"
#include "Screen.h"

namespace report {

using platform::Control;

// A slot and its caption. The caption is the text of the caption label(s)
// beside the slot, trailing blanks trimmed; where two labels make up one
// caption ("Digit" and a raised "e"), their texts joined by a blank.
using Slot = sysinfo::PageSlot;

using sysinfo::kCpuInfoPage;
using sysinfo::kRamInfoPage;

// The slots of the CPU Info page whose hints carry further facts.
inline constexpr std::array<Control, 6> kCpuInfoHints = {Control::Panel7,  Control::Panel11,
                                                         Control::Panel8,  Control::Panel9,
                                                         Control::Panel10, Control::Panel14};

// The slots of the Ram Info page whose hints say what the system reported
// when its figures do not add up: the parts in use.
inline constexpr std::array<Control, 3> kRamInfoHints = {Control::Panel18, Control::Panel20,
                                                         Control::Panel22};

// "CPU Benchmark": every timed row's slot, in run order.
constexpr std::array<Slot, bench::kTimedRows> BenchmarkRows() {
  std::array<Slot, bench::kTimedRows> slots{};
  for (int i = 0; i < bench::kTimedRows; ++i) {
    const bench::RowDescription& row = bench::RowAt(i);
    slots[static_cast<std::size_t>(i)] = {row.slot, row.caption, row.caption_labels, row.key, "0"};
  }
  return slots;
}
inline constexpr std::array<Slot, bench::kTimedRows> kBenchmarkRows = BenchmarkRows();

// A group box and its rows (those of kBenchmarkRows the row table gives it).
struct Group {
  std::string_view name;  // the group box's own caption
  Control group_box;
  std::span<const Slot> rows;
};
constexpr std::array<Group, 3> BenchmarkGroups() {
  std::array<Group, 3> groups{};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const bench::GroupDescription& d = bench::kGroupTable[g];
    groups[g].name = d.name;
    groups[g].group_box = d.group_box;
    groups[g].rows = std::span(kBenchmarkRows)
                         .subspan(static_cast<std::size_t>(bench::GroupFirstRow(d.group)),
                                  static_cast<std::size_t>(bench::GroupRowCount(d.group)));
  }
  return groups;
}
inline constexpr std::array<Group, 3> kBenchmarkGroups = BenchmarkGroups();

// "System results": the score lines. Label54, the caption beside the
// multi-thread score, is itself a slot the run rewrites ("MT Score 2T:").
constexpr std::array<Slot, 4> SystemResults() {
  std::array<Slot, 4> slots{};
  for (std::size_t g = 0; g < 3; ++g) {
    const bench::GroupDescription& d = bench::kGroupTable[g];
    slots[g] = {d.score_slot, d.score_caption, d.score_label, d.score_key, "0"};
  }
  slots[3] = {bench::kTotalScoreSlot, bench::kTotalScoreCaption, bench::kTotalScoreLabel,
              "total_score", "0"};
  return slots;
}
inline constexpr std::array<Slot, 4> kSystemResults = SystemResults();

// " Diagnostic ": the rows in the order a pass visits them (row 1 on top).
constexpr std::array<Slot, diag::kRowCount> DiagnosticRows() {
  std::array<Slot, diag::kRowCount> slots{};
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const diag::RowDescription& row = diag::kRowTable[i];
    slots[i] = {row.slot, row.caption, row.caption_label, row.key, ""};
  }
  return slots;
}
inline constexpr std::array<Slot, diag::kRowCount> kDiagnosticRows = DiagnosticRows();

// What the window shows in a control before the engine writes to it.
std::string InitialText(Control c);

// The caption of a slot of any page, or "" for a control that has none.
std::string_view CaptionOf(Control c);

}  // namespace report
