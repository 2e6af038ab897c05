// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Ram Info" page: the memory figures, the share of physical memory in
// use and its sweeping trace, refreshed by Timer1 while the page is shown.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ClockMeasurement.h"
#include "MemoryStatus.h"
#include "Screen.h"

namespace sysinfo {

inline constexpr int kHistorySize = 146;
inline constexpr int kMemoryPictureWidth = 121;
inline constexpr int kMemoryPictureHeight = 100;

struct MemoryPageState {
  platform::MemoryStatus last;  // the figures of the last reading
  std::array<std::int8_t, kHistorySize> MemoryHistory{};
  std::int32_t HistoryIndex = 0;
  // The hints the in-use slots carry now, one per pair of figures
  // (physical, page file, virtual); "" for none.
  std::array<std::string, 3> notes;
  // The last refresh's figures, in bytes, as its slots show them.
  struct Figures {
    std::int64_t virtual_total = 0;
    std::int64_t virtual_in_use = 0;
    std::int64_t page_file_total = 0;
    std::int64_t page_file_in_use = 0;
    std::int64_t physical_total = 0;
    std::int64_t physical_in_use = 0;
    std::int32_t physical_load_percent = 0;
  };
  std::optional<Figures> figures;  // none before the first complete refresh
  double clock_hz = 0;             // the last clock measurement's rate
  // The error the last refresh ended with and what was wrong with its
  // figures; "" after a refresh that went through.
  std::string last_error;
};

// One refresh: reads `status`, writes Panel17..Panel22 (Kbyte, rounded to
// nearest, ties to even), Label24 (percentage), stores the sample, draws the
// picture into Image1, then calls measure_clock(), keeps its text in
// clock_text and sets Panel23 to the text followed by " Mhz". The figures
// and the clock stay in `state` as values.
//
// Figures that contradict each other (more available than the total) show
// 0 in use rather than a negative amount, and the slots of that pair carry
// a hint saying what the system reported; a total of 0 physical memory
// still ends the refresh with the error of its 0 / 0. An error is raised
// once: a refresh that ends with the same error as the one before, for the
// same faults in the figures, ends quietly, so that the error box does not
// return at every tick while the system keeps reporting the same figures.
void RefreshMemoryPage(platform::Screen& screen, MemoryPageState& state,
                       const platform::MemoryStatus& status, std::string& clock_text,
                       const std::function<ClockReading()>& measure_clock);

// The page's picture, 121 x 100, for a history and the index h (1 .. 146)
// after the newest sample: background, grid, moving vertical grid and
// cursor, and the trace from the pen at (0, 0), everything outside the
// picture clipped.
// The hint of a pair of figures that do not add up, "" when they do:
// "The system reported inconsistent figures (<what>)." and, when the part
// in use came out below 0, how it is shown.
std::string InconsistentFiguresHint(const std::string& fault, bool clamped);

platform::Picture DrawMemoryPicture(const std::array<std::int8_t, kHistorySize>& history,
                                    std::int32_t h);

}  // namespace sysinfo
