// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's pages as the report prints them: which caption stands beside
// which slot, and what each slot shows before anything is written into it.
// The engine knows its slots by name only; the captions are the window's.

#include <array>
#include <string>
#include <string_view>

#include "RowTable.h"
#include "Screen.h"

namespace report {

using platform::Control;

// A slot and its caption. The caption is the text of the caption label(s)
// beside the slot, trailing blanks trimmed; where two labels make up one
// caption ("Digit" and a raised "e"), their texts joined by a blank.
struct Slot {
  Control control;
  std::string_view caption;
  std::string_view caption_labels;  // the window's label(s) the caption comes from
  std::string_view initial;         // the slot's text when the window opens
};

// "CPU Info": the left column, then the right one.
inline constexpr std::array<Slot, 12> kCpuInfoPage = {{
    {Control::Panel4, "CPU Name", "Label1", "N/A"},
    {Control::Panel5, "Family Id", "Label2", "N/A"},
    {Control::Panel6, "Vendor", "Label3", "N/A"},
    {Control::Panel7, "Features", "Label4", "N/A"},
    {Control::Panel11, "Core Cache L1", "Label7", "N/A"},
    {Control::Panel8, "Core Cache L2", "Label5", "N/A"},
    {Control::Panel9, "Core Number", "Label8", "N/A"},
    {Control::Panel10, "Core Speed", "Label6", "N/A"},
    {Control::Panel12, "L1 Speed", "Label9", "N/A"},
    {Control::Panel13, "L2 Speed", "Label10", "N/A"},
    {Control::Panel14, "Mem read", "Label11", "N/A"},
    {Control::Panel15, "Mem write", "Label12", "N/A"},
}};

// The slots of the CPU Info page whose hints carry further facts.
inline constexpr std::array<Control, 4> kCpuInfoHints = {Control::Panel7, Control::Panel11,
                                                         Control::Panel8, Control::Panel10};

// The slots of the Ram Info page whose hints say what the system reported
// when its figures do not add up: the parts in use.
inline constexpr std::array<Control, 3> kRamInfoHints = {Control::Panel18, Control::Panel20,
                                                         Control::Panel22};

// "Ram Info": the figures, the clock, and the share under the graph (which
// has no caption label in the window).
inline constexpr std::array<Slot, 8> kRamInfoPage = {{
    {Control::Panel17, "Virtual memory", "Label17", "N/D"},
    {Control::Panel18, "Virtual mem. in use", "Label18", "N/D"},
    {Control::Panel19, "Size of pagefile", "Label19", "N/D"},
    {Control::Panel20, "Pagefile in use", "Label20", "N/D"},
    {Control::Panel21, "Physical memory", "Label21", "N/D"},
    {Control::Panel22, "Physical mem. in use", "Label22", "N/D"},
    {Control::Panel23, "Core realtime clock", "Label23", "N/D"},
    {Control::Label24, "Physical memory load", "", "N/D"},
}};

// "CPU Benchmark": a group box and its rows, in run order.
struct Group {
  std::string_view name;  // the group box's own caption
  Control group_box;
  std::array<Slot, 8> rows;
};
constexpr std::array<Group, 3> BenchmarkGroups() {
  std::array<Group, 3> groups{};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const bench::GroupDescription& d = bench::kGroupTable[g];
    groups[g].name = d.name;
    groups[g].group_box = d.group_box;
    for (std::size_t i = 0; i < groups[g].rows.size(); ++i) {
      const bench::RowDescription& row = bench::RowAt(static_cast<int>(g * 8 + i));
      groups[g].rows[i] = {row.slot, row.caption, row.caption_labels, "0"};
    }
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
    slots[g] = {d.score_slot, d.score_caption, d.score_label, "0"};
  }
  slots[3] = {bench::kTotalScoreSlot, bench::kTotalScoreCaption, bench::kTotalScoreLabel, "0"};
  return slots;
}
inline constexpr std::array<Slot, 4> kSystemResults = SystemResults();

// " Diagnostic ": the rows in the order a pass visits them (row 1 on top).
inline constexpr std::array<Slot, 8> kDiagnosticRows = {{
    {Control::Panel52, "Cache L1 Data write", "Label60", ""},
    {Control::Panel55, "Cache L1 Data read", "Label67", ""},
    {Control::Panel53, "Cache L2 write", "Label61", ""},
    {Control::Panel56, "Cache L2 read", "Label68", ""},
    {Control::Panel54, "RAM Controler write", "Label62", ""},
    {Control::Panel57, "RAM Controler read", "Label69", ""},
    {Control::Panel58, "[ALU] Ferma formula", "Label70", ""},
    {Control::Panel59, "[FPU] Max. burn CPU*", "Label71", ""},
}};

// What the window shows in a control before the engine writes to it.
std::string InitialText(Control c);

// The caption of a slot of any page, or "" for a control that has none.
std::string_view CaptionOf(Control c);

}  // namespace report
