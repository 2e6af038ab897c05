// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pages.h"

#include "BenchmarkRun.h"

namespace report {

namespace {

// Looks up a control's starting text and its caption in the slot tables. InitialText and CaptionOf
// both search through ForEachSlot, which visits every slot and can't stop early, so if a control
// were in two slots the later one would win.
template <typename Visit>
void ForEachSlot(Visit visit) {
  for (const Slot& s : kCpuInfoPage) visit(s);
  for (const Slot& s : kRamInfoPage) visit(s);
  for (const Group& g : kBenchmarkGroups)
    for (const Slot& s : g.rows) visit(s);
  for (const Slot& s : kSystemResults) visit(s);
  for (const Slot& s : kDiagnosticRows) visit(s);
}

}  // namespace

// Texts fixed in the switch take precedence over the tables; a control found in neither gives an
// empty string.
std::string InitialText(Control c) {
  switch (c) {
    case Control::GroupBox1:
      return std::string(kBenchmarkGroups[0].name);
    case Control::GroupBox2:
      return std::string(kBenchmarkGroups[1].name);
    case Control::GroupBox3:
      return std::string(kBenchmarkGroups[2].name);
    case Control::Label54:
      return "MT Score:";
    case Control::StatusBar1:
      return bench::kIdleStatusText;
    case Control::Label64:
      return "...";
    case Control::Button5:
      return "Stop it";
    case Control::Form2Label3:
      return "[";
    default:
      break;
  }
  std::string text;
  ForEachSlot([&](const Slot& s) {
    if (s.control == c) text = s.initial;
  });
  return text;
}

// Empty for a control without a slot, including those InitialText answers from its switch alone.
std::string_view CaptionOf(Control c) {
  std::string_view caption;
  ForEachSlot([&](const Slot& s) {
    if (s.control == c) caption = s.caption;
  });
  return caption;
}

}  // namespace report
