// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CPU Info and Ram Info pages, slot by slot: which control shows the
// figure, the caption beside it (and the window's label(s) that carry the
// caption), the identifier of the figure in result files, JSON and metrics,
// and what the slot shows before anything is written into it. Both front
// ends and the result files take the pages from here.

#include <array>
#include <string_view>

#include "Screen.h"

namespace sysinfo {

struct PageSlot {
  platform::Control control;
  std::string_view caption;
  std::string_view caption_labels;  // the window's label(s) the caption comes from
  std::string_view key;             // the figure's identifier; "" for none
  std::string_view initial;         // the slot's text when the window opens
};

using platform::Control;

// "CPU Info": the left column, then the right one.
inline constexpr std::array<PageSlot, 12> kCpuInfoPage = {{
    {Control::Panel4, "CPU Name", "Label1", "name", "N/A"},
    {Control::Panel5, "Family Id", "Label2", "family_id", "N/A"},
    {Control::Panel6, "Vendor", "Label3", "vendor", "N/A"},
    {Control::Panel7, "Features", "Label4", "features", "N/A"},
    {Control::Panel11, "Core Cache L1", "Label7", "l1_bytes", "N/A"},
    {Control::Panel8, "Core Cache L2", "Label5", "l2_bytes", "N/A"},
    {Control::Panel9, "Core Number", "Label8", "logical_processors", "N/A"},
    {Control::Panel10, "Core Speed", "Label6", "clock_hz", "N/A"},
    {Control::Panel12, "L1 Speed", "Label9", "l1_read_bytes_per_second", "N/A"},
    {Control::Panel13, "L2 Speed", "Label10", "l2_read_bytes_per_second", "N/A"},
    {Control::Panel14, "Mem read", "Label11", "memory_read_bytes_per_second", "N/A"},
    {Control::Panel15, "Mem write", "Label12", "memory_write_bytes_per_second", "N/A"},
}};

// "Ram Info": the figures, the clock, and the share under the graph (which
// has no caption label in the window).
inline constexpr std::array<PageSlot, 8> kRamInfoPage = {{
    {Control::Panel17, "Virtual memory", "Label17", "virtual_total_bytes", "N/D"},
    {Control::Panel18, "Virtual mem. in use", "Label18", "virtual_in_use_bytes", "N/D"},
    {Control::Panel19, "Size of pagefile", "Label19", "page_file_total_bytes", "N/D"},
    {Control::Panel20, "Pagefile in use", "Label20", "page_file_in_use_bytes", "N/D"},
    {Control::Panel21, "Physical memory", "Label21", "physical_total_bytes", "N/D"},
    {Control::Panel22, "Physical mem. in use", "Label22", "physical_in_use_bytes", "N/D"},
    {Control::Panel23, "Core realtime clock", "Label23", "clock_hz", "N/D"},
    {Control::Label24, "Physical memory load", "", "physical_load_percent", "N/D"},
}};

}  // namespace sysinfo
