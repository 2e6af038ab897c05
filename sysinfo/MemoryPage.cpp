// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryPage.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>

#include "AppError.h"
#include "Checked.h"
#include "FloatingPoint.h"
#include "Sink.h"
#include "X87.h"

namespace sysinfo {

using platform::Control;

namespace {

constexpr std::uint32_t kGridColour = 0x7A3901;    // (122, 57, 1)
constexpr std::uint32_t kCursorColour = 0xE6FE00;  // (230, 254, 0)
constexpr std::uint32_t kTraceColour = 0x5AEB00;   // (90, 235, 0)

// The drawing is laid out on columns 0..144 (145 for the trace) and rows
// 0..100; the bitmap keeps only what falls inside 121 x 100.
constexpr int kLayoutWidth = 145;
constexpr int kLayoutBottomRow = 100;

// Sets one pixel, dropping anything outside the bitmap.
void Plot(platform::Picture& picture, std::int64_t x, std::int64_t y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
  picture.At(static_cast<int>(x), static_cast<int>(y)) = colour;
}

void VerticalLine(platform::Picture& picture, std::int64_t x, std::uint32_t colour) {
  for (std::int64_t y = 0; y <= kLayoutBottomRow; ++y) Plot(picture, x, y, colour);
}

// floor(num / den) for den > 0.
std::int64_t FloorDiv(std::int64_t num, std::int64_t den) {
  const std::int64_t q = num / den;
  return (num % den != 0 && num < 0) ? q - 1 : q;
}

// The integer nearest to num / den (den > 0); an exact half goes to the
// smaller neighbour.
std::int64_t RoundHalfDown(std::int64_t num, std::int64_t den) {
  return FloorDiv(2 * num + den - 1, 2 * den);
}

// A one-pixel line from (x0, y0) to (x1, y1) without its end point, on the
// grid-intersection ("diamond") rule that the platform's line drawing uses:
// - the start pixel is set and the end pixel is not, so consecutive lines of
//   a polyline set their shared point exactly once;
// - a line that runs more across than down (|dx| > |dy|) sets one pixel in
//   each column from x0 towards x1, x1 excluded, at the row nearest to the
//   ideal line; when the line passes exactly halfway between two rows, the
//   upper pixel (smaller y) is set;
// - a steeper line (|dy| > |dx|) sets one pixel in each row from y0 towards
//   y1, y1 excluded, at the column nearest to the ideal line; exactly halfway
//   between two columns, the left pixel (smaller x) is set, whichever way the
//   line runs;
// - a diagonal (|dx| = |dy|) passes through pixel centres: one pixel per
//   step, no halfway cases. Horizontal and vertical lines are the cases
//   dy = 0 and dx = 0 of the above.
// A line from a point to itself sets nothing.
void LineWithoutEndPoint(platform::Picture& picture, std::int64_t x0, std::int64_t y0,
                         std::int64_t x1, std::int64_t y1, std::uint32_t colour) {
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  if (adx >= ady) {
    const std::int64_t step = dx < 0 ? -1 : 1;
    for (std::int64_t k = 0; k < adx; ++k)
      Plot(picture, x0 + step * k, y0 + RoundHalfDown(dy * k, adx), colour);
  } else {
    const std::int64_t step = dy < 0 ? -1 : 1;
    for (std::int64_t k = 0; k < ady; ++k)
      Plot(picture, x0 + RoundHalfDown(dx * k, ady), y0 + step * k, colour);
  }
}

// amount / 1024 in extended precision (exact for every 64-bit amount),
// rounded to nearest with ties to even, followed by " Kbyte".
std::string KbyteText(std::int64_t amount) {
  const std::int64_t kbytes = platform::X87RoundInt64(static_cast<long double>(amount) / 1024.0L);
  return std::to_string(kbytes) + " Kbyte";
}

// in_use / total * 100 in extended precision, rounded to nearest (ties to
// even) into 32 bits. A total of 0 makes the division invalid (0 / 0, the
// amount in use being 0 then too), raised as the program's floating-point
// error instead of showing a meaningless figure.
std::int32_t Percentage(std::int64_t in_use, std::int64_t total) {
  platform::ClearFpuExceptions();
  // The operands pass through the sink after the flags were cleared, so the
  // division cannot be moved ahead of the clear, nor the check ahead of it.
  platform::DoNotOptimize(in_use);
  platform::DoNotOptimize(total);
  const long double share =
      static_cast<long double>(in_use) / static_cast<long double>(total) * 100.0L;
  platform::KeepX87(share);
  platform::RaiseFpuErrors();
  const std::int64_t rounded = platform::X87RoundInt64(share);
  platform::RaiseFpuErrors();  // beyond 64 bits: the rounding is invalid
  return platform::CheckedNarrow<std::int32_t>(rounded);
}

}  // namespace

platform::Picture DrawMemoryPicture(const std::array<std::int8_t, kHistorySize>& history,
                                    std::int32_t h) {
  platform::Picture picture(kMemoryPictureWidth, kMemoryPictureHeight);

  // Background: black down to row 20, then a red one step deeper per row.
  for (int y = 0; y <= kLayoutBottomRow; ++y) {
    const std::uint32_t red = y > 20 ? static_cast<std::uint32_t>(y - 20) : 0;
    for (int x = 0; x < kLayoutWidth; ++x) Plot(picture, x, y, red << 16);
  }

  // Horizontal grid every 10 rows.
  for (int y = 0; y <= kLayoutBottomRow; y += 10)
    for (int x = 0; x < kLayoutWidth; ++x) Plot(picture, x, y, kGridColour);

  // Vertical grid every 10 columns either side of the newest sample, then
  // the two-pixel cursor at the newest sample and just right of it.
  const std::int64_t hh = h;
  for (std::int64_t k = 10; k <= 140; k += 10) {
    VerticalLine(picture, hh - k, kGridColour);
    VerticalLine(picture, hh + k, kGridColour);
  }
  VerticalLine(picture, hh - 1, kCursorColour);
  VerticalLine(picture, hh, kCursorColour);

  // The trace: a polyline from the pen's resting place (0, 0) through
  // (i, history[i]) for every position, each line without its end point.
  std::int64_t pen_x = 0;
  std::int64_t pen_y = 0;
  for (int i = 0; i < kHistorySize; ++i) {
    const std::int64_t y = history[static_cast<std::size_t>(i)];
    LineWithoutEndPoint(picture, pen_x, pen_y, i, y, kTraceColour);
    pen_x = i;
    pen_y = y;
  }
  return picture;
}

namespace {

// The part of `total` in use when `avail` of it is available. A system that
// reports more available than there is gets 0 in use, never a negative
// amount.
std::int64_t InUse(std::int64_t total, std::int64_t avail) {
  return avail > total ? 0 : total - avail;
}

// The slots that show one pair of figures and so carry its hint.
struct FigurePair {
  std::array<Control, 3> slots;
  std::size_t count;
};
constexpr std::array<FigurePair, 3> kPairs = {{
    {{Control::Panel21, Control::Panel22, Control::Label24}, 3},  // physical memory
    {{Control::Panel19, Control::Panel20}, 2},                    // page file
    {{Control::Panel17, Control::Panel18}, 2},                    // virtual memory
}};

void ShowNotes(platform::Screen& screen, MemoryPageState& state,
               const std::array<std::string, 3>& notes) {
  for (std::size_t pair = 0; pair < kPairs.size(); ++pair) {
    if (notes[pair] == state.notes[pair]) continue;
    for (std::size_t i = 0; i < kPairs[pair].count; ++i)
      screen.SetHint(kPairs[pair].slots[i], notes[pair]);
    state.notes[pair] = notes[pair];
  }
}

bool PhysicalInUseUnknown(const platform::MemoryStatus& status) {
  const auto unusable = [&status](const char* key) {
    return std::find(status.unusable_keys.begin(), status.unusable_keys.end(), key) !=
           status.unusable_keys.end();
  };
  return unusable("MemAvailable") && !unusable("MemTotal");
}

void ShowClock(platform::Screen& screen, MemoryPageState& state, std::string& clock_text,
               const std::function<ClockReading()>& measure_clock) {
  const ClockReading clock = measure_clock();
  clock_text = clock.text;
  state.clock_hz = clock.hz;
  screen.SetText(Control::Panel23, clock_text + " Mhz");
}

void Refresh(platform::Screen& screen, MemoryPageState& state, const platform::MemoryStatus& status,
             std::string& clock_text, const std::function<ClockReading()>& measure_clock) {
  // The figures as signed 64-bit amounts; one beyond that range is a range
  // error rather than a negative size.
  const auto total_phys = platform::CheckedNarrow<std::int64_t>(status.total_phys);
  const auto avail_phys = platform::CheckedNarrow<std::int64_t>(status.avail_phys);
  const auto total_page_file = platform::CheckedNarrow<std::int64_t>(status.total_page_file);
  const auto avail_page_file = platform::CheckedNarrow<std::int64_t>(status.avail_page_file);
  const auto total_virtual = platform::CheckedNarrow<std::int64_t>(status.total_virtual);
  const auto avail_virtual = platform::CheckedNarrow<std::int64_t>(status.avail_virtual);
  state.last = status;

  const std::int64_t phys_in_use = InUse(total_phys, avail_phys);
  const std::int64_t page_file_in_use = InUse(total_page_file, avail_page_file);
  // The part of the address space that is mapped: what "in use" means here.
  const std::int64_t virtual_in_use = InUse(total_virtual, avail_virtual);

  screen.SetText(Control::Panel17, KbyteText(total_virtual));
  screen.SetText(Control::Panel18, KbyteText(virtual_in_use));
  screen.SetText(Control::Panel19, KbyteText(total_page_file));
  screen.SetText(Control::Panel20, KbyteText(page_file_in_use));
  screen.SetText(Control::Panel21, KbyteText(total_phys));
  const bool in_use_unknown = PhysicalInUseUnknown(status);
  screen.SetText(Control::Panel22, in_use_unknown ? "N/A" : KbyteText(phys_in_use));
  ShowNotes(
      screen, state,
      {InconsistentFiguresHint(platform::PhysicalMemoryFault(status), avail_phys > total_phys),
       InconsistentFiguresHint(platform::PageFileFault(status), avail_page_file > total_page_file),
       InconsistentFiguresHint(
           avail_virtual > total_virtual ? "free address space above its size" : "",
           avail_virtual > total_virtual)});

  // With MemTotal but neither MemAvailable nor MemFree, what is in use
  // cannot be known: its slot and the load say so instead of showing all
  // of the memory in use, the graph takes no sample, and the typed figures
  // stay unset rather than hold a guess. Without MemTotal either, the
  // reading has nothing to go by and ends as below.
  if (in_use_unknown) {
    screen.SetText(Control::Label24, "N/A");
    screen.SetPicture(Control::Image1, DrawMemoryPicture(state.MemoryHistory, state.HistoryIndex));
    state.figures.reset();
    ShowClock(screen, state, clock_text, measure_clock);
    return;
  }

  // In use is at most the total: 0 to 100, or the invalid 0 / 0 when the
  // system reports no physical memory at all.
  const std::int32_t percentage = Percentage(phys_in_use, total_phys);
  screen.SetText(Control::Label24, std::to_string(percentage) + "%");

  // The sample is the row the trace passes at: 0 at the top.
  if (state.HistoryIndex > kHistorySize - 1) state.HistoryIndex = 0;
  if (state.HistoryIndex < 0) platform::ThrowRangeCheckError();
  const auto sample =
      platform::CheckedNarrow<std::int8_t>(platform::CheckedSub<std::int32_t>(100, percentage));
  state.MemoryHistory[static_cast<std::size_t>(state.HistoryIndex)] = sample;
  state.HistoryIndex = platform::CheckedAdd<std::int32_t>(state.HistoryIndex, 1);

  screen.SetPicture(Control::Image1, DrawMemoryPicture(state.MemoryHistory, state.HistoryIndex));

  state.figures = {total_virtual, virtual_in_use, total_page_file, page_file_in_use,
                   total_phys,    phys_in_use,    percentage};
  ShowClock(screen, state, clock_text, measure_clock);
}

}  // namespace

std::string InconsistentFiguresHint(const std::string& fault, bool clamped) {
  if (fault.empty()) return {};
  std::string hint = "The system reported inconsistent figures (" + fault + ").";
  if (clamped) hint += " The part in use is shown as 0.";
  return hint;
}

void RefreshMemoryPage(platform::Screen& screen, MemoryPageState& state,
                       const platform::MemoryStatus& status, std::string& clock_text,
                       const std::function<ClockReading()>& measure_clock) {
  // The window thread computes in the program's floating-point mode too:
  // extended precision, round to nearest, exceptions masked and read back.
  platform::SetKernelFpuMode();
  try {
    Refresh(screen, state, status, clock_text, measure_clock);
  } catch (const std::exception& e) {
    // What the slots show was written before the error; only the error
    // itself is not raised again while nothing about it has changed.
    std::string error = std::string(e.what()) + '\n' + platform::PhysicalMemoryFault(status) +
                        '\n' + platform::PageFileFault(status);
    if (error == state.last_error) return;
    state.last_error = std::move(error);
    throw;
  }
  state.last_error.clear();
}

}  // namespace sysinfo
