#pragma once
// The "Ram Info" page: the memory figures, the share of physical memory in
// use and its sweeping trace, refreshed by Timer1 while the page is shown.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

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
};

// One refresh: reads `status`, writes Panel17..Panel22 (Kbyte, rounded to
// nearest, ties to even), Label24 (percentage), stores the sample, draws the
// picture into Image1, then calls measure_clock(clock_text) and sets Panel23
// to the text followed by " Mhz".
void Timer1Timer(platform::Screen& screen, MemoryPageState& state,
                 const platform::MemoryStatus& status, std::string& clock_text,
                 const std::function<void(std::string&)>& measure_clock);

// The page's picture, 121 x 100, for a history and the index h (1 .. 146)
// after the newest sample: background, grid, moving vertical grid and
// cursor, and the trace from the pen at (0, 0), everything outside the
// picture clipped.
platform::Picture DrawMemoryPicture(const std::array<std::int8_t, kHistorySize>& history,
                                    std::int32_t h);

}  // namespace sysinfo
