// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The " Diagnostic " page's rows, each described once, in the order a pass
// visits them (the page's order, top to bottom). The run, its tests, the
// report's page, lines, JSON keys and metric labels, the help of --rows, the
// window's accessible names and the tests all take their rows from here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RowTestCall.h"
#include "Screen.h"

namespace diag {

// The tests of the page's rows; the row table says which row each one runs.
// Tests and measuring programs replace them with fakes.
struct DiagnosticTests {
  RowTest l1_write, l1_read, l2_write, l2_read, ram_write, ram_read, alu_burn, fpu_burn;
};

// What a row's test works on: a block the size of a cache level or the RAM
// rows' block, or no block at all (the burns compute).
enum class BlockKind : std::uint8_t { kCacheL1, kCacheL2, kRam, kNone };

struct RowDescription {
  int number;                      // 1 for the top row; the help of --rows and the hints use it
  std::string_view caption;        // beside the slot on the page: "Cache L1 Data write"
  std::string_view caption_label;  // the window's label that shows the caption
  std::string_view key;            // in JSON and metrics: "cache_l1_write"
  platform::Control slot;          // shows the test's progress and the row's result
  platform::Control check_box;     // selects the row for a pass
  RowTest DiagnosticTests::*test;  // the test a pass calls for the row
  BlockKind block;
  // The test starts workers of its own (the FPU burn); a full load does not
  // run it on threads of its own.
  bool own_workers;
};

using platform::Control;

inline constexpr auto kRowTable = std::to_array<RowDescription>({
    {1, "Cache L1 Data write", "Label60", "cache_l1_write", Control::Panel52, Control::CheckBox2,
     &DiagnosticTests::l1_write, BlockKind::kCacheL1, false},
    {2, "Cache L1 Data read", "Label67", "cache_l1_read", Control::Panel55, Control::CheckBox1,
     &DiagnosticTests::l1_read, BlockKind::kCacheL1, false},
    {3, "Cache L2 write", "Label61", "cache_l2_write", Control::Panel53, Control::CheckBox3,
     &DiagnosticTests::l2_write, BlockKind::kCacheL2, false},
    {4, "Cache L2 read", "Label68", "cache_l2_read", Control::Panel56, Control::CheckBox6,
     &DiagnosticTests::l2_read, BlockKind::kCacheL2, false},
    {5, "RAM Controler write", "Label62", "ram_write", Control::Panel54, Control::CheckBox4,
     &DiagnosticTests::ram_write, BlockKind::kRam, false},
    {6, "RAM Controler read", "Label69", "ram_read", Control::Panel57, Control::CheckBox7,
     &DiagnosticTests::ram_read, BlockKind::kRam, false},
    {7, "[ALU] Ferma formula", "Label70", "alu_ferma_formula", Control::Panel58, Control::CheckBox8,
     &DiagnosticTests::alu_burn, BlockKind::kNone, false},
    {8, "[FPU] Max. burn CPU*", "Label71", "fpu_max_burn", Control::Panel59, Control::CheckBox9,
     &DiagnosticTests::fpu_burn, BlockKind::kNone, true},
});

inline constexpr std::size_t kRowCount = kRowTable.size();

// The rows are numbered 1, 2, ... in table order; each has a slot, a check
// box, a key and a test of its own.
constexpr bool RowsAreDistinct() {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const RowDescription& r = kRowTable[i];
    if (r.number != static_cast<int>(i) + 1 || r.test == nullptr) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const RowDescription& s = kRowTable[j];
      if (s.slot == r.slot || s.check_box == r.check_box || s.key == r.key || s.test == r.test ||
          s.caption_label == r.caption_label)
        return false;
    }
  }
  return true;
}
static_assert(RowsAreDistinct(), "each diagnostic row has its own number, controls, key and test");

// The row a test runs: its slot is where the test writes its progress.
consteval const RowDescription& RowOf(RowTest DiagnosticTests::*test) {
  for (const RowDescription& row : kRowTable)
    if (row.test == test) return row;
  throw "no row of the table runs this test";
}

// Every row selected, as "Test it" starts with all boxes checked.
inline constexpr std::array<bool, kRowCount> kEveryRow = [] {
  std::array<bool, kRowCount> rows{};
  rows.fill(true);
  return rows;
}();

// The rows as the help of --rows lists them, top to bottom:
// "1 Cache L1 Data write, 2 Cache L1 Data read, ...".
inline std::string RowList() {
  std::string list;
  for (const RowDescription& row : kRowTable)
    list +=
        (list.empty() ? "" : ", ") + std::to_string(row.number) + " " + std::string(row.caption);
  return list;
}

}  // namespace diag
