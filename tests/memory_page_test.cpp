// SPDX-License-Identifier: GPL-3.0-or-later
// The "Ram Info" page: the six figures in Kbyte, the percentage, the ring of
// samples, and the picture pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppError.h"
#include "MemoryPage.h"
#include "RecordingScreen.h"

using platform::Control;
using platform::MemoryStatus;
using platform::Picture;
using sysinfo::DrawMemoryPicture;
using sysinfo::MemoryPageState;
using sysinfo::RefreshMemoryPage;

namespace {

constexpr std::uint32_t kGrid = 0x7A3901;
constexpr std::uint32_t kCursor = 0xE6FE00;
constexpr std::uint32_t kTrace = 0x5AEB00;

using History = std::array<std::int8_t, sysinfo::kHistorySize>;

// One refresh with a fake clock measurement; counts the measurements.
struct Page {
  testing_support::RecordingScreen screen;
  MemoryPageState state;
  std::string clock_text;
  int measurements = 0;

  void Refresh(const MemoryStatus& status) {
    RefreshMemoryPage(screen, state, status, clock_text, [this] {
      ++measurements;
      return sysinfo::ClockReading{"2394.567", 2394.567e6};
    });
  }
};

// Physical memory with `percent` of 100 bytes in use, nothing else.
MemoryStatus PercentInUse(int percent) {
  MemoryStatus s;
  s.total_phys = 100;
  s.avail_phys = static_cast<std::uint64_t>(100 - percent);
  return s;
}

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::AppError& e) {
    return e.what();
  }
  return "no error";
}

TEST(MemoryPageTest, WorkedExampleWritesEverySlotInOrder) {
  Page page;
  MemoryStatus s;
  s.total_phys = 1073741824;       // 1 GiB
  s.avail_phys = 268435456;        // 256 MiB
  s.total_page_file = 2147483648;  // 2 GiB
  s.avail_page_file = 2147483648 - 10240;
  s.total_virtual = 0x7FFFFFFFF000;
  s.avail_virtual = 0x7FFFFFFFF000 - 314572800;  // 300 MiB mapped
  page.Refresh(s);

  // Panel18 shows the part of the address space in use, not what is left.
  const std::vector<std::string> expected = {
      "Panel17=137438953468 Kbyte",
      "Panel18=307200 Kbyte",
      "Panel19=2097152 Kbyte",
      "Panel20=10 Kbyte",
      "Panel21=1048576 Kbyte",
      "Panel22=786432 Kbyte",
      "Label24=75%",
      "Image1 picture",
      "Panel23=2394.567 Mhz",
  };
  EXPECT_EQ(page.screen.log, expected);
  EXPECT_EQ(page.measurements, 1);
  EXPECT_EQ(page.clock_text, "2394.567");
  EXPECT_EQ(page.state.MemoryHistory[0], 25);
  EXPECT_EQ(page.state.HistoryIndex, 1);
  EXPECT_EQ(page.state.last.avail_virtual, s.avail_virtual);
  EXPECT_EQ(page.state.last.total_phys, s.total_phys);
  // The same figures as values, in bytes, for files and metrics.
  ASSERT_TRUE(page.state.figures.has_value());
  const MemoryPageState::Figures& f = *page.state.figures;
  EXPECT_EQ(f.virtual_in_use, 314572800);
  EXPECT_EQ(f.page_file_in_use, 10240);
  EXPECT_EQ(f.physical_total, 1073741824);
  EXPECT_EQ(f.physical_in_use, 805306368);
  EXPECT_EQ(f.physical_load_percent, 75);
  EXPECT_DOUBLE_EQ(page.state.clock_hz, 2394.567e6);
}

TEST(MemoryPageTest, KbyteRoundsHalfToEven) {
  struct Case {
    std::uint64_t total, avail;
    const char* total_text;
    const char* in_use_text;
  };
  const Case cases[] = {
      {1536, 0, "2 Kbyte", "2 Kbyte"},  // 1.5 -> 2
      {2560, 0, "2 Kbyte", "2 Kbyte"},  // 2.5 -> 2
      {3584, 1024, "4 Kbyte", "2 Kbyte"},
      {512, 0, "0 Kbyte", "0 Kbyte"},  // 0.5 -> 0
      {513, 1, "1 Kbyte", "0 Kbyte"},
      {1535, 0, "1 Kbyte", "1 Kbyte"},
      {0, 1536, "0 Kbyte", "0 Kbyte"},  // more free than the total: none in use
      {2048, 2560, "2 Kbyte", "0 Kbyte"},
      {0x7FFFFFFFFFFFFFFF, 0, "9007199254740992 Kbyte", "9007199254740992 Kbyte"},
  };
  for (const Case& c : cases) {
    Page page;
    MemoryStatus s = PercentInUse(50);
    s.total_page_file = c.total;
    s.avail_page_file = c.avail;
    page.Refresh(s);
    EXPECT_EQ(page.screen.Text(Control::Panel19), c.total_text) << c.total << " " << c.avail;
    EXPECT_EQ(page.screen.Text(Control::Panel20), c.in_use_text) << c.total << " " << c.avail;
  }
}

TEST(MemoryPageTest, PercentageDividesFirstAndRoundsHalfToEven) {
  struct Case {
    std::uint64_t total, avail;
    const char* label;
    std::int8_t sample;
  };
  const Case cases[] = {
      {8, 7, "12%", 88},  // 1/8 * 100 = 12.5
      {8, 5, "38%", 62},  // 37.5
      {8, 3, "62%", 38},  // 62.5
      {3, 1, "67%", 33},
      {200, 141, "29%", 71},  // 59/200 is just below 0.295: 29.4999..., not 5900/200 = 29.5
      {1000, 1000, "0%", 100},
      {1000, 0, "100%", 0},
      {100, 127, "0%", 100},  // more free than the total: none in use
  };
  for (const Case& c : cases) {
    Page page;
    MemoryStatus s;
    s.total_phys = c.total;
    s.avail_phys = c.avail;
    page.Refresh(s);
    EXPECT_EQ(page.screen.Text(Control::Label24), c.label) << c.total << " " << c.avail;
    EXPECT_EQ(page.state.MemoryHistory[0], c.sample) << c.total << " " << c.avail;
  }
}

TEST(MemoryPageTest, SamplesSweepTheRingAndWrapAfterPosition145) {
  Page page;
  for (int n = 1; n <= 146; ++n) page.Refresh(PercentInUse(n % 100));
  EXPECT_EQ(page.state.HistoryIndex, 146);
  for (int i = 0; i < 146; ++i)
    ASSERT_EQ(page.state.MemoryHistory[i], 100 - (i + 1) % 100) << "position " << i;

  const History before = page.state.MemoryHistory;
  page.Refresh(PercentInUse(47));
  EXPECT_EQ(page.state.HistoryIndex, 1);
  EXPECT_EQ(page.state.MemoryHistory[0], 53);
  for (int i = 1; i < 146; ++i) ASSERT_EQ(page.state.MemoryHistory[i], before[i]) << i;
  // The picture shows the ring after the new sample, cursor at its start.
  EXPECT_EQ(page.screen.pictures.at(Control::Image1),
            DrawMemoryPicture(page.state.MemoryHistory, 1));
}

TEST(MemoryPageTest, ErrorsEndTheRefreshAndLeaveWhatWasWritten) {
  struct Case {
    std::uint64_t total_phys, avail_phys;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, "Invalid floating point operation"},     // 0 / 0
      {0, 1024, "Invalid floating point operation"},  // none in use, of 0
      {0x8000000000000000, 0, "Range check error"},   // beyond 64-bit signed
      {0xFFFFFFFFFFFFFFFF, 0x8000000000000000, "Range check error"},
  };
  for (const Case& c : cases) {
    Page page;
    MemoryStatus s;
    s.total_phys = c.total_phys;
    s.avail_phys = c.avail_phys;
    EXPECT_EQ(Message([&] { page.Refresh(s); }), c.message) << c.total_phys << " " << c.avail_phys;
    EXPECT_EQ(page.screen.texts.count(Control::Label24), 0u) << c.message;
    if (c.total_phys <= 0x7FFFFFFFFFFFFFFF) {
      EXPECT_EQ(page.screen.texts.count(Control::Panel22), 1u) << c.message;
    }
    EXPECT_EQ(page.state.HistoryIndex, 0) << c.message;
    EXPECT_EQ(page.state.MemoryHistory[0], 0) << c.message;
    EXPECT_EQ(page.screen.pictures.count(Control::Image1), 0u) << c.message;
    EXPECT_EQ(page.measurements, 0) << c.message;
  }
}

TEST(MemoryPageTest, MoreAvailableThanTheTotalShowsNoneInUseAndSaysSo) {
  struct Case {
    MemoryStatus status;
    const char* physical_in_use;
    const char* load;
    const char* page_file_in_use;
    std::string physical_hint, page_file_hint;
  };
  const auto reading = [](std::uint64_t total_phys, std::uint64_t avail_phys,
                          std::uint64_t total_swap, std::uint64_t avail_swap) {
    MemoryStatus s;
    s.total_phys = total_phys;
    s.avail_phys = avail_phys;
    s.total_page_file = total_swap;
    s.avail_page_file = avail_swap;
    s.source = "/proc/meminfo";
    return s;
  };
  const std::string clamped_physical =
      "The system reported inconsistent figures (/proc/meminfo: MemAvailable above MemTotal). "
      "The part in use is shown as 0.";
  const Case cases[] = {
      {reading(100, 128, 0, 0), "0 Kbyte", "0%", "0 Kbyte", clamped_physical, ""},
      {reading(1, 0x10000000000, 0, 0), "0 Kbyte", "0%", "0 Kbyte", clamped_physical, ""},
      {reading(1, 0x7FFFFFFFFFFFFFFF, 0, 0), "0 Kbyte", "0%", "0 Kbyte", clamped_physical, ""},
      {reading(4096, 1024, 2048, 1048576), "3 Kbyte", "75%", "0 Kbyte", "",
       "The system reported inconsistent figures (/proc/meminfo: SwapFree above SwapTotal). "
       "The part in use is shown as 0."},
  };
  for (const Case& c : cases) {
    Page page;
    page.Refresh(c.status);
    const auto& t = page.screen.texts;
    EXPECT_EQ(t.at(Control::Panel22), c.physical_in_use) << c.status.avail_phys;
    EXPECT_EQ(t.at(Control::Label24), c.load) << c.status.avail_phys;
    EXPECT_EQ(t.at(Control::Panel20), c.page_file_in_use) << c.status.avail_phys;
    for (const Control slot : {Control::Panel21, Control::Panel22, Control::Label24})
      EXPECT_EQ(page.screen.hints[slot], c.physical_hint) << c.status.avail_phys;
    for (const Control slot : {Control::Panel19, Control::Panel20})
      EXPECT_EQ(page.screen.hints[slot], c.page_file_hint) << c.status.avail_phys;
    EXPECT_EQ(page.screen.hints[Control::Panel18], "");
    EXPECT_GE(page.state.MemoryHistory[0], 0);
    EXPECT_EQ(page.measurements, 1);

    // Figures that add up again take the hints away.
    page.Refresh(reading(4096, 1024, 2048, 1024));
    for (const Control slot : {Control::Panel20, Control::Panel22, Control::Label24})
      EXPECT_EQ(page.screen.hints[slot], "") << c.status.avail_phys;
  }
}

TEST(MemoryPageTest, TheSameErrorIsRaisedOnceUntilTheFiguresChange) {
  Page page;
  MemoryStatus none;  // no physical memory at all: 0 / 0
  none.source = "/proc/meminfo";
  const std::string error = "Invalid floating point operation";
  EXPECT_EQ(Message([&] { page.Refresh(none); }), error);
  EXPECT_EQ(page.screen.hints[Control::Label24],
            "The system reported inconsistent figures (/proc/meminfo: MemTotal is 0 kB).");
  // The next ticks end as quietly as the first one ended with its error:
  // the slots are written again, nothing further happens.
  for (int tick = 0; tick < 3; ++tick) {
    page.screen.texts.erase(Control::Panel21);
    EXPECT_EQ(Message([&] { page.Refresh(none); }), "no error") << tick;
    EXPECT_EQ(page.screen.Text(Control::Panel21), "0 Kbyte") << tick;
    EXPECT_EQ(page.screen.texts.count(Control::Label24), 0u) << tick;
  }
  // Free memory appearing is a change in what is wrong: the error comes
  // again; free memory moving about afterwards is not.
  MemoryStatus moving = none;
  moving.avail_phys = 1024;
  EXPECT_EQ(Message([&] { page.Refresh(moving); }), error);
  moving.avail_phys = 4096;
  EXPECT_EQ(Message([&] { page.Refresh(moving); }), "no error");
  // A different fault is a new error as well.
  MemoryStatus unreadable = none;
  unreadable.unusable_keys = {"MemTotal"};
  EXPECT_EQ(Message([&] { page.Refresh(unreadable); }), error);
  EXPECT_EQ(page.screen.hints[Control::Label24],
            "The system reported inconsistent figures (/proc/meminfo: no usable MemTotal).");
  // After a refresh that went through, the old error counts as new again.
  page.Refresh(PercentInUse(40));
  EXPECT_EQ(page.screen.Text(Control::Label24), "40%");
  EXPECT_EQ(page.screen.hints[Control::Label24], "");
  EXPECT_EQ(Message([&] { page.Refresh(none); }), error);
  EXPECT_EQ(page.measurements, 1);
}

TEST(MemoryPageTest, ZeroTotalLeavesTheNextRefreshUnharmed) {
  Page page;
  EXPECT_EQ(Message([&] { page.Refresh(MemoryStatus{}); }), "Invalid floating point operation");
  EXPECT_EQ(page.screen.Text(Control::Panel21), "0 Kbyte");
  page.Refresh(PercentInUse(75));
  EXPECT_EQ(page.screen.Text(Control::Label24), "75%");
  EXPECT_EQ(page.state.MemoryHistory[0], 25);
}

// ---- The picture -------------------------------------------------------

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

struct Layout {
  int h;
  std::vector<int> cursor;  // visible cursor columns
  std::vector<int> grid;    // visible vertical grid columns
};

bool Contains(const std::vector<int>& v, int x) {
  for (int e : v)
    if (e == x) return true;
  return false;
}

// The expected colour: trace over cursor over grid over background.
std::uint32_t ExpectedColour(const Layout& layout, const Pixels& trace, int x, int y) {
  if (trace.count({x, y})) return kTrace;
  if (Contains(layout.cursor, x)) return kCursor;
  if (Contains(layout.grid, x) || y % 10 == 0) return kGrid;
  return y > 20 ? static_cast<std::uint32_t>(y - 20) << 16 : 0;
}

void ExpectPicture(const Picture& actual, const Layout& layout, const Pixels& trace) {
  ASSERT_EQ(actual.width, 121);
  ASSERT_EQ(actual.height, 100);
  ASSERT_EQ(actual.pixels.size(), 121u * 100u);
  int wrong = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 121; ++x) {
      const std::uint32_t want = ExpectedColour(layout, trace, x, y);
      if (actual.At(x, y) != want && ++wrong <= 10)
        ADD_FAILURE() << "h " << layout.h << " pixel (" << x << ", " << y << "): " << std::hex
                      << actual.At(x, y) << " instead of " << want;
    }
  EXPECT_EQ(wrong, 0) << "h " << layout.h;
}

Pixels Column(int x, int from_y, int to_y) {
  Pixels p;
  for (int y = from_y; y <= to_y; ++y) p.insert({x, y});
  return p;
}

TEST(MemoryPictureTest, BackgroundGridAndCursorFollowTheIndex) {
  // Every sample 100 (nothing in use): the trace runs along row 100, which
  // the bitmap does not hold, after its stroke down column 0.
  History history;
  history.fill(100);
  const Pixels stroke = Column(0, 0, 99);
  const Layout layouts[] = {
      {1, {0, 1}, {11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111}},
      {60, {59, 60}, {0, 10, 20, 30, 40, 50, 70, 80, 90, 100, 110, 120}},
      {121, {120}, {1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111}},    // half the cursor
      {130, {}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}},  // cursor off-picture
      {146, {}, {6, 16, 26, 36, 46, 56, 66, 76, 86, 96, 106, 116}},  // the leftmost line, h - 140
  };
  for (const Layout& layout : layouts)
    ExpectPicture(DrawMemoryPicture(history, layout.h), layout, stroke);
}

TEST(MemoryPictureTest, TraceSetsTheStartOfEachLineAndNotItsEnd) {
  History history{};  // positions not written hold 0: the trace runs in row 0
  const int samples[] = {4, 1, 5, 5, 6, 5, 9, 3};
  for (int i = 0; i < 8; ++i) history[i] = static_cast<std::int8_t>(samples[i]);
  history[121] = 10;  // a steep line leaving the picture at the right edge

  Pixels trace = {
      {0, 0}, {0, 1}, {0, 2}, {0, 3},  // stroke from the pen at (0, 0) down to (0, 4)
      {0, 4}, {1, 2},                  // (0,4)->(1,1): up 3, columns 0, 0, 1
      {1, 1}, {1, 2}, {1, 3}, {2, 4},  // (1,1)->(2,5): down 4; row 3 is halfway: left
      {2, 5},                          // (2,5)->(3,5): level
      {3, 5},                          // (3,5)->(4,6): diagonal down
      {4, 6},                          // (4,6)->(5,5): diagonal up
      {5, 5}, {5, 6}, {5, 7}, {6, 8},  // (5,5)->(6,9): down 4, row 7 halfway: left
      {6, 9}, {6, 8}, {6, 7}, {6, 6}, {7, 5}, {7, 4},  // (6,9)->(7,3): up 6, row 6 halfway: left
      {7, 3}, {7, 2}, {8, 1},                          // (7,3)->(8,0): up 3
  };
  for (int x = 8; x <= 120; ++x) trace.insert({x, 0});  // the unwritten positions
  // (120,0)->(121,10): rows 0 to 5 in column 120 (row 5 is halfway: left).
  for (const auto& p : Column(120, 1, 5)) trace.insert(p);

  ExpectPicture(DrawMemoryPicture(history, 9),
                {9, {8, 9}, {19, 29, 39, 49, 59, 69, 79, 89, 99, 109, 119}}, trace);
}

TEST(MemoryPictureTest, LinesBeyondTheTopAndBottomAreClipped) {
  // Samples alternating -128 and 127: each line crosses the picture from
  // top to bottom, half in its start column (off the picture) and half in
  // the next, so odd columns are filled and even ones untouched, row 0 of
  // column 0 aside (the stroke from the pen upwards).
  History history;
  for (int i = 0; i < sysinfo::kHistorySize; ++i) history[i] = i % 2 == 0 ? -128 : 127;
  Pixels trace = {{0, 0}};
  for (int x = 1; x < 121; x += 2)
    for (const auto& p : Column(x, 0, 99)) trace.insert(p);
  ExpectPicture(DrawMemoryPicture(history, 60),
                {60, {59, 60}, {0, 10, 20, 30, 40, 50, 70, 80, 90, 100, 110, 120}}, trace);
}

}  // namespace
