// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostic run's frame on a recording screen with fake tests: passes,
// status texts, check boxes read as the pass reaches them, "Stop it",
// the elapsed count and the timer around errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "Affinity.h"
#include "AppError.h"
#include "DiagnosticRun.h"
#include "Processors.h"
#include "RecordingScreen.h"
#include "RowThreads.h"
#include "Stress.h"

using namespace diag;
using platform::Control;

namespace {

// A screen whose pump can act like the user: it runs the action given for
// the Nth pump of the run.
class UserScreen : public testing_support::RecordingScreen {
 public:
  void Pump() override {
    RecordingScreen::Pump();
    ++pumps;
    if (const auto it = at_pump.find(pumps); it != at_pump.end()) it->second();
  }
  int pumps = 0;
  std::map<int, std::function<void()>> at_pump;
};

void CheckAll(UserScreen& screen, bool on) {
  for (const RowDescription& row : kRowTable) screen.checked[row.check_box] = on;
}

// Fake tests that log their turn as "test N" and pump once.
int HeldProcessor() {
  return platform::AllowedProcessors().front();
}

// ", processor N" of a wrong value met on the held processor, and the hint's
// count by processor.
std::string On() {
  return "processor " + std::to_string(HeldProcessor());
}
std::string Counted(std::int64_t count) {
  return std::to_string(count) + " (" + On() + ": " + std::to_string(count) + ")";
}

struct FakeRun {
  DiagnosticEnvironment env;
  std::vector<std::string> timer;

  explicit FakeRun(UserScreen& screen) {
    for (std::size_t i = 0; i < kRowCount; ++i)
      env.*kRowTable[i].test = [i, &screen](platform::Screen& s, const RunState&,
                                            const CacheParameters&) {
        screen.log.push_back("test " + std::to_string(i + 1));
        s.Pump();
        return std::int64_t{0};
      };
    env.enable_timer2 = [this](bool on) { timer.push_back(on ? "on" : "off"); };
    // The machine's own reports stay out of these texts.
    env.hardware = {};
    // A row on one thread is held on the first processor the process may
    // use: no look at the processors' load, and its findings name it.
    env.placement.row_processor = [] { return HeldProcessor(); };
  }
};

// The page's rows as the window shows them, top to bottom. Every list of
// rows (the pass, the report's pages, lines, JSON and metrics, the help, the
// window's names, the other tests) comes from the row table, so its texts
// and controls are spelled out here once.
TEST(DiagnosticRowsTest, TheTableHoldsThePagesRows) {
  struct Row {
    const char* caption;
    const char* caption_label;
    const char* key;
    Control slot;
    Control check_box;
    BlockKind block;
  };
  const Row expected[] = {
      {"Cache L1 Data write", "Label60", "cache_l1_write", Control::Panel52, Control::CheckBox2,
       BlockKind::kCacheL1},
      {"Cache L1 Data read", "Label67", "cache_l1_read", Control::Panel55, Control::CheckBox1,
       BlockKind::kCacheL1},
      {"Cache L2 write", "Label61", "cache_l2_write", Control::Panel53, Control::CheckBox3,
       BlockKind::kCacheL2},
      {"Cache L2 read", "Label68", "cache_l2_read", Control::Panel56, Control::CheckBox6,
       BlockKind::kCacheL2},
      {"RAM Controler write", "Label62", "ram_write", Control::Panel54, Control::CheckBox4,
       BlockKind::kRam},
      {"RAM Controler read", "Label69", "ram_read", Control::Panel57, Control::CheckBox7,
       BlockKind::kRam},
      {"[ALU] Ferma formula", "Label70", "alu_ferma_formula", Control::Panel58, Control::CheckBox8,
       BlockKind::kNone},
      {"[FPU] Max. burn CPU*", "Label71", "fpu_max_burn", Control::Panel59, Control::CheckBox9,
       BlockKind::kNone},
  };
  ASSERT_EQ(std::size(expected), kRowCount);
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const RowDescription& row = kRowTable[i];
    EXPECT_EQ(row.number, static_cast<int>(i) + 1);
    EXPECT_EQ(row.caption, expected[i].caption) << i;
    EXPECT_EQ(row.caption_label, expected[i].caption_label) << i;
    EXPECT_EQ(row.key, expected[i].key) << i;
    EXPECT_EQ(row.slot, expected[i].slot) << i;
    EXPECT_EQ(row.check_box, expected[i].check_box) << i;
    EXPECT_EQ(row.block, expected[i].block) << i;
    // The FPU burn alone starts workers of its own.
    EXPECT_EQ(row.own_workers, i == 7) << i;
  }
  // The help's list.
  EXPECT_EQ(RowList(),
            "1 Cache L1 Data write, 2 Cache L1 Data read, 3 Cache L2 write, 4 Cache L2 read, "
            "5 RAM Controler write, 6 RAM Controler read, 7 [ALU] Ferma formula, "
            "8 [FPU] Max. burn CPU*");
}

std::vector<std::string> OnePassLog(const char* status) {
  std::vector<std::string> log = {"Image2 hidden", std::string("Label64=") + status, "Pump",
                                  "Button5=Stop"};
  for (const RowDescription& row : kRowTable) {
    log.push_back("test " + std::to_string(row.number));
    log.push_back("Pump");
    log.push_back(std::string(platform::ControlName(row.slot)) + "=done: Ok");
  }
  return log;
}

TEST(DiagnosticRunTest, OnePassWithEveryRow) {
  UserScreen screen;
  CheckAll(screen, true);
  RunState state;
  FakeRun run(screen);
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(screen.log, OnePassLog("CPU is testing now!"));
  EXPECT_EQ(state.PassCount, 1);
  EXPECT_FALSE(state.StopFlag);
  EXPECT_EQ(run.timer, (std::vector<std::string>{"on", "off"}));
}

TEST(DiagnosticRunTest, RepeatCheckedRunsPassesUntilStopped) {
  UserScreen screen;
  CheckAll(screen, true);
  screen.checked[Control::CheckBox5] = true;
  RunState state;
  FakeRun run(screen);
  // Each pass pumps 9 times; "Stop it" comes inside the third pass's first test.
  screen.at_pump[20] = [&] { RequestStop(screen, state); };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.PassCount, 3);
  std::vector<std::string> statuses;
  for (const auto& e : screen.log)
    if (e.rfind("Label64=", 0) == 0) statuses.push_back(e);
  // The pass's first text is overwritten before any pump when passes went before.
  EXPECT_EQ(statuses, (std::vector<std::string>{
                          "Label64=CPU is testing now!", "Label64=CPU is testing now!",
                          "Label64=1 times test passed", "Label64=CPU is testing now!",
                          "Label64=2 times test passed", "Label64=Test\"s stoped by user"}));
  // The stopped pass runs no row after the one the stop came in; those rows
  // were tested by the passes before, so their hints stay theirs.
  int turns = 0;
  for (const auto& e : screen.log) turns += e.rfind("test ", 0) == 0;
  EXPECT_EQ(turns, 17);
  EXPECT_EQ(screen.Text(Control::Panel58), "stopped: Ok");
  EXPECT_EQ(screen.hints[Control::Panel58], "");
}

TEST(DiagnosticRunTest, UncheckingRepeatEndsTheRunAfterThePass) {
  UserScreen screen;
  CheckAll(screen, true);
  screen.checked[Control::CheckBox5] = true;
  RunState state;
  FakeRun run(screen);
  screen.at_pump[12] = [&] { screen.checked[Control::CheckBox5] = false; };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.PassCount, 2);
  EXPECT_FALSE(state.StopFlag);
}

TEST(DiagnosticRunTest, BoxesAreReadWhenThePassReachesTheirRow) {
  UserScreen screen;
  CheckAll(screen, true);
  screen.checked[Control::CheckBox3] = false;  // row 3 off from the start
  RunState state;
  FakeRun run(screen);
  // During row 1's test the user unchecks row 6 and checks row 3 again: row 3
  // comes later in this pass, so it runs; row 6 is skipped.
  screen.at_pump[2] = [&] {
    screen.checked[Control::CheckBox7] = false;
    screen.checked[Control::CheckBox3] = true;
  };
  screen.texts[Control::Panel57] = "from before";
  StartDiagnostic(screen, state, {}, run.env);
  std::vector<std::string> turns;
  for (const auto& e : screen.log)
    if (e.rfind("test ", 0) == 0) turns.push_back(e);
  EXPECT_EQ(turns, (std::vector<std::string>{"test 1", "test 2", "test 3", "test 4", "test 5",
                                             "test 7", "test 8"}));
  EXPECT_EQ(screen.Text(Control::Panel57), "from before");
}

TEST(DiagnosticRunTest, NoRowCheckedRunsAnEmptyPass) {
  UserScreen screen;
  CheckAll(screen, false);
  RunState state;
  FakeRun run(screen);
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(screen.log, (std::vector<std::string>{"Image2 hidden", "Label64=CPU is testing now!",
                                                  "Pump", "Button5=Stop"}));
  EXPECT_EQ(state.PassCount, 1);

  // With "Repeat checked", empty passes follow each other until "Stop it".
  UserScreen repeat;
  CheckAll(repeat, false);
  repeat.checked[Control::CheckBox5] = true;
  RunState repeat_state;
  FakeRun repeat_run(repeat);
  repeat.at_pump[5] = [&] { RequestStop(repeat, repeat_state); };
  StartDiagnostic(repeat, repeat_state, {}, repeat_run.env);
  EXPECT_EQ(repeat_state.PassCount, 5);
}

TEST(DiagnosticRunTest, StopItOnlyActsOnALoweredFlag) {
  UserScreen screen;
  RunState state;  // raised from start-up
  RequestStop(screen, state);
  EXPECT_TRUE(screen.log.empty());

  // After a run that ended on its own the flag is lowered: "Stop it" then
  // says so although nothing runs, once.
  CheckAll(screen, false);
  FakeRun run(screen);
  StartDiagnostic(screen, state, {}, run.env);
  screen.log.clear();
  RequestStop(screen, state);
  RequestStop(screen, state);
  EXPECT_EQ(screen.log, (std::vector<std::string>{"Label64=Test\"s stoped by user", "Pump"}));
  EXPECT_TRUE(state.StopFlag);
}

TEST(DiagnosticRunTest, ElapsedSecondsRestartWithEachRun) {
  UserScreen screen;
  CheckAll(screen, true);
  RunState state;
  FakeRun run(screen);
  screen.at_pump[3] = [&] { ShowElapsedTime(screen, state); };
  screen.at_pump[5] = [&] { ShowElapsedTime(screen, state); };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.ElapsedSeconds, 2);
  EXPECT_NE(std::find(screen.log.begin(), screen.log.end(), "Label64=Time elapsed: 2 sec."),
            screen.log.end());

  screen.log.clear();
  screen.pumps = 0;
  screen.at_pump = {{3, [&] { ShowElapsedTime(screen, state); }}};
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.ElapsedSeconds, 1);
  EXPECT_NE(std::find(screen.log.begin(), screen.log.end(), "Label64=Time elapsed: 1 sec."),
            screen.log.end());
}

TEST(DiagnosticRunTest, WrongValuesAddUpPerRowOverThePassesOfOneRun) {
  UserScreen screen;
  CheckAll(screen, true);
  screen.checked[Control::CheckBox7] = false;  // row 6 does not run
  screen.checked[Control::CheckBox5] = true;
  RunState state;
  state.ErrorsFound = {9, 9, 9, 9, 9, 9, 9, 9};  // left from an earlier run
  FakeRun run(screen);
  // Row i (0-based) finds i + 1 wrong values in each pass; row 6's test would
  // find some too, but its box is off.
  for (std::size_t i = 0; i < kRowCount; ++i)
    run.env.*kRowTable[i].test = [i](platform::Screen&, const RunState&, const CacheParameters&) {
      return static_cast<std::int64_t>(i + 1);
    };
  // The fakes do not pump: pump N is pass N's own. Unchecked in pass 2.
  screen.at_pump[2] = [&] { screen.checked[Control::CheckBox5] = false; };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.PassCount, 2);
  std::array<std::int64_t, kRowCount> twice_each{};
  for (std::size_t i = 0; i < kRowCount; ++i)
    twice_each[i] = i == 5 ? 0 : 2 * static_cast<std::int64_t>(i + 1);
  EXPECT_EQ(state.ErrorsFound, twice_each);

  // The sums saturate instead of ending the run: the second pass's addition
  // would overflow, and the count stays at its maximum.
  run.env.l1_read = [](platform::Screen&, const RunState&, const CacheParameters&) {
    return std::numeric_limits<std::int64_t>::max() - 1;
  };
  screen.checked[Control::CheckBox5] = true;
  screen.pumps = 0;
  screen.at_pump[2] = [&] { screen.checked[Control::CheckBox5] = false; };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.PassCount, 2);
  EXPECT_EQ(state.ErrorsFound[1], std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(screen.Text(Control::Panel55),
            "done: " + std::to_string(std::numeric_limits<std::int64_t>::max()) + " errors");
}

TEST(DiagnosticRunTest, ARowsRateAddsUpOverThePassesOfOneRun) {
  // Row 8's test counts 100 operations in 10 ns per pass; two passes, then
  // a second run of one pass starts again from nothing. The other rows
  // have no rate.
  UserScreen screen;
  CheckAll(screen, true);
  screen.checked[Control::CheckBox5] = true;
  FakeRun run(screen);
  run.env.fpu_burn = [](platform::Screen&, const RunState&, const CacheParameters&,
                        Findings& found) { found.Rate("AVX2 FMA", 100, 10); };
  RunState state;
  // The fakes pump once per row but row 8's: 7 pumps a pass and the pass's own.
  screen.at_pump[9] = [&] { screen.checked[Control::CheckBox5] = false; };
  StartDiagnostic(screen, state, {}, run.env);
  ASSERT_EQ(state.PassCount, 2);
  EXPECT_EQ(state.OperationRates[7], (OperationRate{"AVX2 FMA", 200, 20}));
  EXPECT_DOUBLE_EQ(state.OperationRates[7]->PerSecond(), 1e10);
  for (std::size_t row = 0; row < 7; ++row) EXPECT_FALSE(state.OperationRates[row]) << row;

  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.PassCount, 1);
  EXPECT_EQ(state.OperationRates[7], (OperationRate{"AVX2 FMA", 100, 10}));
}

TEST(DiagnosticRunTest, AnErrorEndsTheRunAndTheElapsedCount) {
  UserScreen screen;
  CheckAll(screen, true);
  RunState state;
  FakeRun run(screen);
  run.env.l2_read = [](platform::Screen&, const RunState&, const CacheParameters&) -> std::int64_t {
    throw platform::AppError("Range check error");
  };
  EXPECT_THROW(StartDiagnostic(screen, state, {}, run.env), platform::AppError);
  EXPECT_EQ(run.timer, (std::vector<std::string>{"on", "off"}));
  EXPECT_EQ(screen.Text(Control::Panel53), "done: Ok");
  EXPECT_EQ(screen.texts.count(Control::Panel56), 0u);  // the failing row gets no "done: Ok"
  EXPECT_EQ(state.PassCount, 0);
}

TEST(DiagnosticRunTest, RowsThatMetWrongValuesSayHowManyInRedWithTheFirstOnTheHint) {
  UserScreen screen;
  CheckAll(screen, true);
  screen.checked[Control::CheckBox5] = true;
  RunState state;
  FakeRun run(screen);
  // Row 2 meets two wrong values in pass 1 and one in pass 2; row 7 one in
  // pass 2 only; the others none.
  run.env.l1_read = [](platform::Screen&, const RunState& r, const CacheParameters&,
                       Findings& found) {
    if (r.PassCount == 0) {
      found.Wrong("reading", Place::kByteOffset, 0x28, Bits64(1), Bits64(0x0000040000000001));
      found.Wrong("reading", Place::kByteOffset, 0x30, Bits64(1), Bits64(0));
    } else {
      found.Wrong("reading", Place::kByteOffset, 0x8, Bits64(1), Bits64(3));
    }
  };
  run.env.alu_burn = [](platform::Screen&, const RunState& r, const CacheParameters&,
                        Findings& found) {
    if (r.PassCount == 1)
      found.Wrong("known answers", Place::kIteration, 17, Bits32(2), Bits32(10));
  };
  // Unchecked in pass 2 (a pass pumps once, and once in each of the six
  // fakes that still pump).
  screen.at_pump[8] = [&] { screen.checked[Control::CheckBox5] = false; };
  // A colour and a hint left from an earlier run on a row that will be clean.
  screen.colors[Control::Panel52] = platform::TextColor::kRed;
  screen.hints[Control::Panel52] = "from before";
  StartDiagnostic(screen, state, {}, run.env);

  EXPECT_EQ(state.PassCount, 2);
  std::array<std::int64_t, kRowCount> counts{};
  counts[1] = 3;
  counts[6] = 1;
  EXPECT_EQ(state.ErrorsFound, counts);
  // The processor the check ran on, and the one bit that differs.
  const std::string first_in_row_2 =
      "row 2, pass 1, " + On() +
      ", reading: byte offset 0x28, expected 0x0000000000000001, found "
      "0x0000040000000001 (1 bit differs: bit 42)";
  ASSERT_TRUE(state.FirstWrongValue[1].has_value());
  EXPECT_EQ(WrongValueText(*state.FirstWrongValue[1]), first_in_row_2);
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const Control slot = kRowTable[i].slot;
    if (i == 1) {
      EXPECT_EQ(screen.Text(slot), "done: 3 errors");
      EXPECT_EQ(screen.Color(slot), platform::TextColor::kRed);
      EXPECT_EQ(screen.hints[slot],
                "Wrong values found: " + Counted(3) + ". First: " + first_in_row_2 + ".");
    } else if (i == 6) {
      EXPECT_EQ(screen.Text(slot), "done: 1 error");
      EXPECT_EQ(screen.Color(slot), platform::TextColor::kRed);
      EXPECT_EQ(screen.hints[slot], "Wrong values found: " + Counted(1) +
                                        ". First: row 7, pass 2, " + On() +
                                        ", known answers: iteration 17, expected 0x00000002, "
                                        "found 0x0000000A (1 bit differs: bit 3).");
    } else {
      EXPECT_EQ(screen.Text(slot), "done: Ok") << i;
      EXPECT_EQ(screen.Color(slot), platform::TextColor::kNormal) << i;
      EXPECT_EQ(screen.hints[slot], "") << i;
    }
  }
  // The status line ends with the run's total over all rows and passes.
  EXPECT_EQ(screen.Text(Control::Label64), "Errors found: 4");

  // A new run starts from nothing: row 2 is clean now and says so.
  run.env.l1_read = [](platform::Screen&, const RunState&, const CacheParameters&) {
    return std::int64_t{0};
  };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.ErrorsFound, (std::array<std::int64_t, kRowCount>{}));
  EXPECT_FALSE(state.FirstWrongValue[1].has_value());
  EXPECT_EQ(screen.Text(Control::Panel55), "done: Ok");
  EXPECT_EQ(screen.Color(Control::Panel55), platform::TextColor::kNormal);
  EXPECT_EQ(screen.hints[Control::Panel55], "");
}

// A user screen that also logs colours and hints, so that the order of
// texts, colours and pumps can be checked.
class ColorScreen : public UserScreen {
 public:
  void SetTextColor(Control c, platform::TextColor color) override {
    UserScreen::SetTextColor(c, color);
    log.push_back(std::string(platform::ControlName(c)) +
                  (color == platform::TextColor::kRed ? " red" : " normal"));
  }
  void SetHint(Control c, std::string text) override {
    log.push_back(std::string(platform::ControlName(c)) + " hint=" + text);
    UserScreen::SetHint(c, std::move(text));
  }
};

TEST(DiagnosticRunTest, ARowTurnsRedAtItsFirstWrongValueAndKeepsItsProgressText) {
  // Row 2 alone, two passes: its first wrong value comes between two of its
  // pumps in pass 1, so the pump after it shows the slot red beside the
  // progress text; pass 2 starts red, as the row's count is the run's.
  ColorScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox1] = true;
  screen.checked[Control::CheckBox5] = true;
  RunState state;
  FakeRun run(screen);
  run.env.l1_read = [&screen](platform::Screen& s, const RunState& r, const CacheParameters&,
                              Findings& found) {
    s.SetText(Control::Panel55, "reading: 1%");
    s.Pump();
    if (r.PassCount == 0)
      found.Wrong("reading", Place::kByteOffset, 0x28, Bits64(1), Bits64(0x0000040000000001));
    s.Pump();
    if (r.PassCount == 0) found.Wrong("reading", Place::kByteOffset, 0x30, Bits64(1), Bits64(0));
    if (r.PassCount == 1) screen.checked[Control::CheckBox5] = false;
  };
  StartDiagnostic(screen, state, {}, run.env);
  const std::string hint =
      "Panel55 hint=Wrong values found: " + Counted(2) + ". First: row 2, pass 1, " + On() +
      ", reading: byte offset 0x28, expected 0x0000000000000001, found 0x0000040000000001 (1 bit "
      "differs: bit 42).";
  EXPECT_EQ(screen.log,
            (std::vector<std::string>{
                "Image2 hidden", "Label64=CPU is testing now!", "Pump", "Button5=Stop",
                "Panel55 normal", "Panel55=reading: 1%", "Pump", "Panel55 red", "Pump",
                "Panel55 red", "Panel55=done: 2 errors", hint,
                // Pass 2 meets nothing new.
                "Image2 hidden", "Label64=CPU is testing now!", "Label64=1 times test passed",
                "Pump", "Button5=Stop", "Panel55 red", "Panel55=reading: 1%", "Pump", "Pump",
                "Panel55 red", "Panel55=done: 2 errors", hint, "Label64=Errors found: 2"}));
}

TEST(DiagnosticRunTest, RowsCutShortByStopItSaySo) {
  // Rows 2, 4 and 7; "Stop it" at row 4's pump, after it met one wrong
  // value. Row 2 ran to its end; row 4 was cut short; row 7 is not run, and
  // its hint says it was not tested. The status line ends with the run's
  // count.
  ColorScreen screen;
  CheckAll(screen, false);
  for (const Control box : {Control::CheckBox1, Control::CheckBox6, Control::CheckBox8})
    screen.checked[box] = true;
  RunState state;
  FakeRun run(screen);
  run.env.l2_read = [](platform::Screen& s, const RunState&, const CacheParameters&,
                       Findings& found) {
    found.Wrong("reading", Place::kByteOffset, 0x10, Bits64(0), Bits64(4));
    s.Pump();
  };
  screen.at_pump[3] = [&] { RequestStop(screen, state); };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_TRUE(state.StopFlag);
  EXPECT_EQ(screen.Text(Control::Panel55), "done: Ok");
  EXPECT_EQ(screen.Text(Control::Panel56), "stopped: 1 error");
  EXPECT_EQ(screen.Color(Control::Panel56), platform::TextColor::kRed);
  EXPECT_EQ(screen.Text(Control::Panel58), "stopped: Ok");
  EXPECT_EQ(screen.Color(Control::Panel58), platform::TextColor::kNormal);
  const auto stop =
      std::find(screen.log.begin(), screen.log.end(), "Label64=Test\"s stoped by user");
  ASSERT_NE(stop, screen.log.end());
  EXPECT_EQ(
      std::vector<std::string>(stop, screen.log.end()),
      (std::vector<std::string>{
          "Label64=Test\"s stoped by user", "Pump", "Panel56 red", "Panel56=stopped: 1 error",
          "Panel56 hint=Wrong values found: " + Counted(1) + ". First: row 4, pass 1, " + On() +
              ", reading: byte offset 0x10, expected 0x0000000000000000, found "
              "0x0000000000000004 (1 bit differs: bit 2).",
          "Panel58 normal", "Panel58=stopped: Ok",
          "Panel58 hint=Not tested in this run: it was stopped before this row's turn.",
          "Label64=Errors found: 1"}));
}

TEST(DiagnosticRunTest, TheStatusLineEndsWithTheRunsTotalAndRedRowsNotRunAgainAreCleared) {
  // Run 1: row 2 meets 101 wrong values, row 6 one, after which its test
  // shows its own count; row 3 none. The status line ends with all 102.
  UserScreen screen;
  CheckAll(screen, false);
  for (const Control box : {Control::CheckBox1, Control::CheckBox3, Control::CheckBox7})
    screen.checked[box] = true;
  RunState state;
  FakeRun run(screen);
  run.env.l1_read = [](platform::Screen&, const RunState&, const CacheParameters&) {
    return std::int64_t{101};
  };
  run.env.ram_read = [](platform::Screen& s, const RunState&, const CacheParameters&,
                        Findings& found) {
    found.Wrong("walking ones", Place::kByteOffset, 0x1000, Bits64(1), Bits64(0));
    s.SetText(Control::Label64, "Errors found: 1");
  };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(screen.Text(Control::Panel55), "done: 101 errors");
  EXPECT_EQ(screen.Text(Control::Panel57), "done: 1 error");
  EXPECT_EQ(screen.Text(Control::Label64), "Errors found: 102");

  // Run 2: row 2 alone, sound. Row 6's red count belongs to no count of
  // this run and goes; row 3's "done: Ok" stays; nothing was wrong, so the
  // status line keeps the run's own text.
  screen.checked[Control::CheckBox3] = false;
  screen.checked[Control::CheckBox7] = false;
  run.env.l1_read = [](platform::Screen&, const RunState&, const CacheParameters&) {
    return std::int64_t{0};
  };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(screen.Text(Control::Panel55), "done: Ok");
  EXPECT_EQ(screen.Color(Control::Panel55), platform::TextColor::kNormal);
  EXPECT_EQ(screen.Text(Control::Panel57), "");
  EXPECT_EQ(screen.Color(Control::Panel57), platform::TextColor::kNormal);
  EXPECT_EQ(screen.hints[Control::Panel57], "");
  EXPECT_EQ(screen.Text(Control::Panel53), "done: Ok");
  EXPECT_EQ(screen.Text(Control::Label64), "CPU is testing now!");
}

TEST(DiagnosticRunTest, CountsAbove32BitsAreShownExactly) {
  UserScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox7] = true;
  RunState state;
  FakeRun run(screen);
  constexpr std::int64_t kCount = (std::int64_t{1} << 32) + 7;
  run.env.ram_read = [](platform::Screen&, const RunState&, const CacheParameters&,
                        Findings& found) {
    found.Wrong("walking ones", Place::kByteOffset, 0x1000, Bits64(1), Bits64(0));
    found.Add(kCount - 1);
  };
  StartDiagnostic(screen, state, {}, run.env);
  EXPECT_EQ(state.ErrorsFound[5], kCount);
  EXPECT_EQ(screen.Text(Control::Panel57), "done: 4294967303 errors");
  const std::string start = "Wrong values found: " + Counted(kCount) + ". First:";
  EXPECT_EQ(screen.hints[Control::Panel57].substr(0, start.size()), start);
}

TEST(DiagnosticRunTest, AnErrorKeepsWhatTheRowFoundBeforeIt) {
  UserScreen screen;
  CheckAll(screen, true);
  RunState state;
  FakeRun run(screen);
  run.env.l2_read = [](platform::Screen&, const RunState&, const CacheParameters&,
                       Findings& found) {
    found.Wrong("reading", Place::kByteOffset, 0x10, Bits64(0), Bits64(4));
    found.Wrong("reading", Place::kByteOffset, 0x18, Bits64(0), Bits64(4));
    throw platform::AppError("Range check error");
  };
  EXPECT_THROW(StartDiagnostic(screen, state, {}, run.env), platform::AppError);
  EXPECT_EQ(state.ErrorsFound[3], 2);
  ASSERT_TRUE(state.FirstWrongValue[3].has_value());
  EXPECT_EQ(state.FirstWrongValue[3]->where, 0x10);
  // The row's slot keeps its last text; its hint says what it had found.
  EXPECT_EQ(screen.texts.count(Control::Panel56), 0u);
  EXPECT_EQ(screen.hints[Control::Panel56],
            "Wrong values found: " + Counted(2) + ". First: row 4, pass 1, " + On() +
                ", reading: byte offset 0x10, expected 0x0000000000000000, found "
                "0x0000000000000004 (1 bit differs: bit 2).");
}

// A row on one thread is held on the processor the placement chooses for as
// long as it runs and given back its processors afterwards; its load names
// the processor, and its wrong values, met one by one or counted in bulk,
// count under it. The FPU burn holds its own workers, on the placement's
// processors; the next run starts its counts afresh.
TEST(DiagnosticRunTest, ARowOnOneThreadIsHeldOnOneProcessorWhereItsWrongValuesCount) {
  UserScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox8] = true;
  screen.checked[Control::CheckBox9] = true;
  RunState state;
  FakeRun run(screen);
  const std::vector<int> before = platform::AllowedProcessors();
  const int chosen = before.back();
  run.env.placement = {[chosen] { return chosen; }, [before] { return before; }};
  bool faulty = true;
  std::vector<int> ran_on;
  std::vector<int> allowed_in_row;
  run.env.alu_burn = [&](platform::Screen&, const RunState&, const CacheParameters&,
                         Findings& found) {
    ran_on.push_back(platform::CurrentProcessor());
    allowed_in_row = platform::AllowedProcessors();
    if (!faulty) return;
    found.Wrong("known answers", Place::kIteration, 1, Bits32(2), Bits32(10));
    found.Wrong("known answers", Place::kIteration, 9, Bits32(2), Bits32(10));
    found.Add(3);
  };
  std::vector<int> fpu_workers_on;
  std::vector<int> allowed_in_fpu_row;
  run.env.fpu_burn = [&](platform::Screen&, const RunState&, const CacheParameters& c, Findings&) {
    fpu_workers_on = c.WorkerProcessors;
    allowed_in_fpu_row = platform::AllowedProcessors();
  };
  StartDiagnostic(screen, state, CacheParameters{}, run.env);
  EXPECT_EQ(allowed_in_row, std::vector<int>{chosen});
  EXPECT_EQ(ran_on, std::vector<int>{chosen});
  ASSERT_TRUE(state.Loads[6].has_value());
  EXPECT_EQ(state.Loads[6]->processor, chosen);
  EXPECT_EQ(state.ErrorsFound[6], 5);
  EXPECT_EQ(state.ErrorsByProcessor[6], (ProcessorCounts{{chosen, 5}}));
  ASSERT_TRUE(state.FirstWrongValue[6].has_value());
  EXPECT_EQ(state.FirstWrongValue[6]->processor, chosen);
  EXPECT_EQ(fpu_workers_on, before);
  EXPECT_EQ(allowed_in_fpu_row, before);
  ASSERT_TRUE(state.Loads[7].has_value());
  EXPECT_FALSE(state.Loads[7]->processor.has_value());
  // The processors each load names: the held one; the workers' in turn.
  EXPECT_EQ(state.Loads[6]->processors, std::vector<int>{chosen});
  std::vector<int> workers_on(
      before.begin(),
      before.begin() + std::min<std::ptrdiff_t>(std::ssize(before),
                                                std::min<int>(platform::ProcessorCount(), 4)));
  std::sort(workers_on.begin(), workers_on.end());
  EXPECT_EQ(state.Loads[7]->processors, workers_on);
  EXPECT_EQ(platform::AllowedProcessors(), before);

  faulty = false;
  StartDiagnostic(screen, state, CacheParameters{}, run.env);
  EXPECT_EQ(state.ErrorsFound[6], 0);
  EXPECT_TRUE(state.ErrorsByProcessor[6].empty());
  EXPECT_EQ(state.Loads[6]->processor, chosen);
}

// After a pass in which a row met wrong values, the row runs again alone on
// each processor that met them, as often as asked: on one thread held there,
// its counts its own (the row keeps the pass's), reproduced or not per
// retest. A pass without wrong values retests nothing; a stop ends the
// retests, and the one it cut short does not count.
TEST(DiagnosticRunTest, ARowThatMetWrongValuesIsRetestedAloneOnEachProcessorThatMetThem) {
  UserScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox8] = true;  // the ALU burn
  RunState state;
  FakeRun run(screen);
  const std::vector<int> allowed = platform::AllowedProcessors();
  const int chosen = allowed.back();
  run.env.placement = {[chosen] { return chosen; }, [allowed] { return allowed; }};
  run.env.retests = 3;
  struct Call {
    int processor;
    std::vector<int> allowed;
    std::int32_t threads;
  };
  std::vector<Call> calls;
  std::set<std::size_t> faulty_calls;  // 0: the pass's
  std::optional<std::size_t> stop_at;
  run.env.alu_burn = [&](platform::Screen&, const RunState&, const CacheParameters& c,
                         Findings& found) {
    calls.push_back({platform::CurrentProcessor(), platform::AllowedProcessors(), c.Threads});
    if (faulty_calls.contains(calls.size() - 1))
      found.Wrong("known answers", Place::kIteration, 1, Bits32(2), Bits32(10));
    if (stop_at == calls.size() - 1) state.StopFlag = true;
  };

  faulty_calls = {0, 1, 3};  // the pass; retests 1 and 3 of 3
  StartDiagnostic(screen, state, CacheParameters{}, run.env);
  ASSERT_EQ(calls.size(), 4u);
  for (const Call& call : calls) {
    EXPECT_EQ(call.processor, chosen);
    EXPECT_EQ(call.allowed, std::vector<int>{chosen});
    EXPECT_EQ(call.threads, 1);
  }
  EXPECT_EQ(state.Retests[6], (std::map<int, Retest>{{chosen, {3, 2}}}));
  EXPECT_EQ(state.ErrorsFound[6], 1);
  EXPECT_EQ(state.ErrorsByProcessor[6], (ProcessorCounts{{chosen, 1}}));
  EXPECT_EQ(state.CompletePasses, 1);
  EXPECT_EQ(screen.Text(Control::Panel58), "done: 1 error");

  calls.clear();
  faulty_calls = {};
  StartDiagnostic(screen, state, CacheParameters{}, run.env);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(state.Retests[6].empty());

  calls.clear();
  faulty_calls = {0};
  stop_at = 2;  // in the second retest
  StartDiagnostic(screen, state, CacheParameters{}, run.env);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(state.Retests[6], (std::map<int, Retest>{{chosen, {1, 0}}}));
  // The pass ran the row to its end: the stop of its retests is not its.
  EXPECT_EQ(screen.Text(Control::Panel58), "done: 1 error");

  // Under full load each processor that met wrong values is retested (the
  // pass's threads may run the test more than once each: only its retests
  // run on one thread).
  CacheParameters full;
  full.Threads = 2;
  run.env.retests = 1;
  const std::vector<int> two = {allowed.front(), allowed.back()};
  run.env.placement.thread_processors = [two] { return two; };
  std::mutex calls_lock;
  std::vector<int> retested_on;
  run.env.alu_burn = [&](platform::Screen&, const RunState&, const CacheParameters& c,
                         Findings& found) {
    const std::lock_guard lock(calls_lock);
    if (c.Threads == 1)
      retested_on.push_back(platform::CurrentProcessor());
    else
      found.Wrong("known answers", Place::kIteration, 1, Bits32(2), Bits32(10));
  };
  StartDiagnostic(screen, state, full, run.env);
  std::map<int, Retest> each;
  for (const int p : two) each[p] = {1, 0};
  std::vector<int> each_once(two);
  each_once.erase(std::unique(each_once.begin(), each_once.end()), each_once.end());
  EXPECT_EQ(retested_on, each_once);
  EXPECT_EQ(state.Retests[6], each);
}

// ---- full load: each row on several threads at once ---------------------------------

// Whether a test runs on the thread that shows its texts: the other
// threads' screens show nothing.
bool ShowsItsTexts(platform::Screen& s, Control slot) {
  s.SetText(slot, "running");
  return s.Text(slot) == "running";
}

// Waits, pumping, until the run's stop flag reaches this thread; false
// after ten seconds without it.
bool PumpUntilStopped(platform::Screen& s, const RunState& r) {
  for (int i = 0; i < 10000 && !r.StopFlag; ++i) {
    s.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return r.StopFlag;
}

TEST(FullLoadTest, EachRowRunsOnEveryThreadWithItsOwnShareAndTheCountsAddUp) {
  UserScreen screen;
  CheckAll(screen, true);
  RunState state;
  FakeRun run(screen);
  std::mutex mutex;
  std::map<int, std::set<std::thread::id>> threads_of_row;
  std::set<std::int64_t> ram_blocks;
  std::vector<std::int32_t> fpu_threads;
  // Every row but the FPU burn, which starts its own workers.
  for (int i = 0; i < 7; ++i)
    run.env.*kRowTable[static_cast<std::size_t>(i)].test =
        [&, i](platform::Screen& s, const RunState&, const CacheParameters& c, Findings& found) {
          const bool shows = ShowsItsTexts(s, kRowTable[static_cast<std::size_t>(i)].slot);
          bool first_round = false;
          {
            std::lock_guard lock(mutex);
            first_round = threads_of_row[i].insert(std::this_thread::get_id()).second;
            ram_blocks.insert(c.RamBlockElements);
          }
          // Row 5: every thread meets one wrong value in its first round. Row 6:
          // only the threads that show nothing do.
          if (first_round && (i == 4 || (i == 5 && !shows)))
            found.Wrong("address in address", Place::kByteOffset, 0x28, Bits64(0x28), Bits64(0));
          // The thread that shows its texts ends the row once every thread has
          // had its turn; meanwhile the others start their test again.
          while (shows) {
            s.Pump();
            std::lock_guard lock(mutex);
            if (threads_of_row[i].size() == 3) break;
          }
          s.Pump();
        };
  run.env.fpu_burn = [&](platform::Screen& s, const RunState&, const CacheParameters& c,
                         Findings&) {
    std::lock_guard lock(mutex);
    fpu_threads.push_back(c.Threads);
    s.Pump();
  };
  CacheParameters caches;
  caches.RamBlockElements = 3000;
  caches.Threads = 3;
  StartDiagnostic(screen, state, caches, run.env);

  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(threads_of_row[i].size(), 3u) << "row " << i + 1;
    ASSERT_TRUE(state.Loads[static_cast<std::size_t>(i)].has_value());
    EXPECT_EQ(state.Loads[static_cast<std::size_t>(i)]->threads, 3);
    EXPECT_GT(state.Loads[static_cast<std::size_t>(i)]->nanoseconds, 0);
  }
  // An equal share of the block, in whole groups of 16 elements.
  EXPECT_EQ(ram_blocks, (std::set<std::int64_t>{992}));
  // The FPU burn starts its own workers, one per thread of the load.
  EXPECT_EQ(fpu_threads, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(state.Loads[7]->threads, 3);

  EXPECT_EQ(state.ErrorsFound[4], 3);
  EXPECT_EQ(screen.Text(Control::Panel54), "done: 3 errors");
  EXPECT_EQ(state.FirstWrongValue[4]->thread, 1);
  EXPECT_EQ(state.ErrorsFound[5], 2);
  EXPECT_EQ(screen.Text(Control::Panel57), "done: 2 errors");
  // The lowest thread that met one, on the processor it was held on; the
  // counts by processor in between.
  const std::string hint = screen.hints[Control::Panel57];
  EXPECT_TRUE(hint.starts_with("Wrong values found: 2 (processor ")) << hint;
  EXPECT_NE(hint.find(". First: row 6, pass 1, thread 2, processor "), std::string::npos) << hint;
  EXPECT_TRUE(
      hint.ends_with(", address in address: byte offset 0x28, expected "
                     "0x0000000000000028, found 0x0000000000000000 (2 bits differ: bits "
                     "3, 5)."))
      << hint;
  EXPECT_EQ(screen.Text(Control::Label64), "Errors found: 5");
}

// Row 5 on two threads held on the placement's processors in turn (here in
// descending order): the thread that shows its texts is held on the first
// and meets one wrong value, the other on the second and meets two, one of
// them counted in bulk. The row's counts by processor add up to its count.
TEST(FullLoadTest, EachThreadIsHeldOnItsProcessorWhereItsWrongValuesCount) {
  UserScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox4] = true;
  RunState state;
  FakeRun run(screen);
  const std::vector<int> allowed = platform::AllowedProcessors();
  const std::vector<int> processors = {allowed.back(), allowed.front()};
  run.env.placement.thread_processors = [processors] { return processors; };
  std::mutex mutex;
  std::map<std::thread::id, std::vector<int>> held_on;
  std::optional<std::thread::id> shows_texts;
  run.env.ram_write = [&](platform::Screen& s, const RunState&, const CacheParameters&,
                          Findings& found) {
    const bool shows = ShowsItsTexts(s, Control::Panel54);
    {
      std::lock_guard lock(mutex);
      if (shows) shows_texts = std::this_thread::get_id();
      // Further rounds of a thread done first find nothing.
      if (held_on.count(std::this_thread::get_id()) > 0) return;
      held_on[std::this_thread::get_id()] = platform::AllowedProcessors();
    }
    found.Wrong("address in address", Place::kByteOffset, 8, Bits64(8), Bits64(0));
    if (!shows) found.Add(1);
  };
  CacheParameters caches;
  caches.Threads = 2;
  StartDiagnostic(screen, state, caches, run.env);
  ASSERT_TRUE(shows_texts.has_value());
  ASSERT_EQ(held_on.size(), 2u);
  for (const auto& [thread, held] : held_on)
    EXPECT_EQ(held, std::vector<int>{processors[thread == *shows_texts ? 0 : 1]});
  EXPECT_EQ(state.ErrorsFound[4], 3);
  ProcessorCounts expected;
  expected[processors[0]] += 1;
  expected[processors[1]] += 2;
  EXPECT_EQ(state.ErrorsByProcessor[4], expected);
  ASSERT_TRUE(state.FirstWrongValue[4].has_value());
  EXPECT_EQ(state.FirstWrongValue[4]->thread, 1);
  EXPECT_EQ(state.FirstWrongValue[4]->processor, processors[0]);
  // A row on several threads names no one processor.
  EXPECT_FALSE(state.Loads[4]->processor.has_value());
  EXPECT_EQ(platform::AllowedProcessors(), allowed);
}

// The row lasts until every thread has run the test once; a thread done
// before that, the one that shows the texts included, runs it again
// meanwhile, and those rounds show nothing.
TEST(FullLoadTest, ThreadsDoneFirstRunFurtherRoundsUntilEveryThreadHasRunOnce) {
  UserScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox2] = true;
  RunState state;
  FakeRun run(screen);
  std::mutex mutex;
  std::map<std::thread::id, int> rounds;
  std::optional<std::thread::id> shows_texts;
  run.env.l1_write = [&](platform::Screen& s, const RunState&, const CacheParameters&, Findings&) {
    const bool shows = ShowsItsTexts(s, Control::Panel52);
    std::unique_lock lock(mutex);
    const int round = ++rounds[std::this_thread::get_id()];
    if (shows) shows_texts = std::this_thread::get_id();
    if (shows || round > 1) return;
    // The other thread's first round lasts until the thread that shows the
    // texts has run two more.
    const auto shown_rounds = [&] { return shows_texts && rounds[*shows_texts] >= 3; };
    for (int i = 0; i < 10000 && !shown_rounds(); ++i) {
      lock.unlock();
      s.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
  };
  CacheParameters caches;
  caches.Threads = 2;
  StartDiagnostic(screen, state, caches, run.env);
  ASSERT_TRUE(shows_texts.has_value());
  EXPECT_EQ(rounds.size(), 2u);
  EXPECT_GE(rounds[*shows_texts], 3);
  EXPECT_EQ(std::count(screen.log.begin(), screen.log.end(), "Panel52=running"), 1);
  EXPECT_EQ(screen.Text(Control::Panel52), "done: Ok");
}

// A screen that runs one action at every pump.
class EveryPumpScreen : public ColorScreen {
 public:
  void Pump() override {
    ColorScreen::Pump();
    if (at_every_pump) at_every_pump();
  }
  std::function<void()> at_every_pump;
};

TEST(FullLoadTest, AnotherThreadsWrongValueTurnsTheRowRedAndStopItReachesEveryThread) {
  // Row 2 on two threads: the thread that shows nothing meets a wrong value
  // and waits for the stop; the user clicks "Stop it" once the slot is red
  // and the thread that shows the texts runs its test (a stop while the
  // threads start would end the row before that thread's test).
  EveryPumpScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox1] = true;
  RunState state;
  FakeRun run(screen);
  std::atomic<int> stopped{0};
  bool shown_texts = false;
  run.env.l1_read = [&](platform::Screen& s, const RunState& r, const CacheParameters&,
                        Findings& found) {
    if (ShowsItsTexts(s, Control::Panel55))
      shown_texts = true;
    else
      found.Wrong("reading", Place::kByteOffset, 0x10, Bits64(1), Bits64(0));
    if (PumpUntilStopped(s, r)) ++stopped;
  };
  screen.at_every_pump = [&] {
    if (shown_texts && screen.Color(Control::Panel55) == platform::TextColor::kRed)
      RequestStop(screen, state);
  };
  CacheParameters caches;
  caches.Threads = 2;
  StartDiagnostic(screen, state, caches, run.env);
  EXPECT_EQ(stopped, 2);
  EXPECT_EQ(screen.Text(Control::Panel55), "stopped: 1 error");
  EXPECT_EQ(screen.Color(Control::Panel55), platform::TextColor::kRed);
  EXPECT_EQ(state.FirstWrongValue[1]->thread, 2);
  // Red came while the row still ran: before "Stop it" took effect.
  const auto red = std::find(screen.log.begin(), screen.log.end(), "Panel55 red");
  const auto stop =
      std::find(screen.log.begin(), screen.log.end(), "Label64=Test\"s stoped by user");
  EXPECT_LT(red, stop);
}

// A stop that comes while a row's threads are being started: the threads
// started so far see it and end, no further thread is started, and the
// calling thread runs no test of its own. The calling thread pumps after
// each start; there the screen lets the thread just started reach its test
// (ten seconds at most), and the pump after the second start brings the
// stop, as a "Stop it" handled in that pump would.
TEST(FullLoadTest, AStopWhileTheThreadsStartEndsTheRowWithThoseStartedSoFar) {
  constexpr int kThreads = 6;
  constexpr int kStartedBeforeTheStop = 2;
  EveryPumpScreen screen;
  RunState state;
  state.StopFlag = false;
  Findings findings;
  struct Entry {
    std::thread::id thread;
    bool shows_texts;
    bool stopped_at_entry;
  };
  std::mutex mutex;
  std::vector<Entry> entries;
  std::atomic<int> saw_the_stop{0};
  const auto entered = [&] {
    std::lock_guard lock(mutex);
    return static_cast<int>(entries.size());
  };
  const ThreadTest test = [&](platform::Screen& s, const RunState& r, Findings&) {
    const bool shows = ShowsItsTexts(s, Control::Panel52);
    {
      std::lock_guard lock(mutex);
      entries.push_back({std::this_thread::get_id(), shows, r.StopFlag});
    }
    if (PumpUntilStopped(s, r)) ++saw_the_stop;
  };
  int starts = 0;
  bool stopped = false;
  screen.at_every_pump = [&] {
    if (stopped) return;
    ++starts;
    for (int i = 0; i < 10000 && entered() < starts; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (starts == kStartedBeforeTheStop) {
      stopped = true;
      RequestStop(screen, state);
    }
  };
  RunOnThreads(kThreads, {}, screen, state, findings, test, {});
  EXPECT_EQ(starts, kStartedBeforeTheStop);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kStartedBeforeTheStop));
  std::set<std::thread::id> threads;
  for (const Entry& e : entries) {
    threads.insert(e.thread);
    EXPECT_FALSE(e.shows_texts) << "the calling thread ran its test after the stop";
    EXPECT_FALSE(e.stopped_at_entry) << "a thread started after the stop ran the test";
  }
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(kStartedBeforeTheStop));
  EXPECT_EQ(saw_the_stop, kStartedBeforeTheStop);
  EXPECT_TRUE(state.StopFlag);
}

TEST(FullLoadTest, AnErrorInOneThreadEndsTheOthersAndIsRaisedWithWhatTheyFound) {
  // Row 7 on three threads: the two that show nothing each meet a wrong
  // value and then fail; the one that shows its texts would run until a
  // stop and is ended by their error instead.
  UserScreen screen;
  CheckAll(screen, false);
  screen.checked[Control::CheckBox8] = true;
  RunState state;
  FakeRun run(screen);
  run.env.alu_burn = [&](platform::Screen& s, const RunState& r, const CacheParameters&,
                         Findings& found) {
    if (ShowsItsTexts(s, Control::Panel58)) {
      PumpUntilStopped(s, r);
      ADD_FAILURE() << "the thread that shows its texts ran on";
      return;
    }
    found.Wrong("known answers", Place::kIteration, 1, Bits32(2), Bits32(10));
    throw platform::AppError("Range check error");
  };
  CacheParameters caches;
  caches.Threads = 3;
  EXPECT_THROW(StartDiagnostic(screen, state, caches, run.env), platform::AppError);
  EXPECT_EQ(state.ErrorsFound[6], 2);
  EXPECT_FALSE(state.StopFlag);
  const std::string hint = screen.hints[Control::Panel58];
  EXPECT_TRUE(hint.starts_with("Wrong values found: 2 (processor ")) << hint;
  EXPECT_NE(hint.find(". First: row 7, pass 1, thread "), std::string::npos) << hint;
}

}  // namespace
