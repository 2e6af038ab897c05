// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmark's timed rows, each described once: the ALU rows, the FPU
// rows and the multi-thread rows, in run order. The groups,
// the page's slots, the disturbance lines, the mark explanations, the
// multi-thread workers, the result files, the report's pages, the window's
// accessible names and the measuring tools all take their rows from here.

#include <array>
#include <cstdint>
#include <string_view>

#include "AluKernels.h"
#include "FpuKernels.h"
#include "MtWorkers.h"
#include "RowWorks.h"
#include "Screen.h"

namespace bench {

enum class Group : std::uint8_t { kAlu, kFpu, kMultiThread };

using KernelFunction = std::int32_t (*)();

struct RowDescription {
  Group group;
  std::string_view caption;  // beside the slot on the page: "Fibonachi digits"
  std::string_view key;      // in result files and metrics: "fibonachi_digits"
  KernelFunction kernel;     // does the row's work, returns its timed ms
  WorkFunction work;         // what the kernel does, counted: the mark's explanation
  std::int32_t constant;     // mark = constant / ms
  platform::Control slot;    // the panel that shows the mark
  // The window's label(s) that caption the slot; two where the page draws
  // a large "e" after "Digit".
  std::string_view caption_labels;
  // A multi-thread row: the single-thread row whose kernel and constant its
  // workers run, and the worker class that runs it. -1 and none otherwise.
  int single_row;
  WorkerClass worker;
  // The kernel keeps its state at module level: it must never run on two
  // threads at once, so it has no worker class and no multi-thread row.
  bool has_global_state = false;
};

using platform::Control;

// A single-thread row's worker class: none.
inline constexpr WorkerClass kNoWorker{};

inline constexpr auto kRowTable = std::to_array<RowDescription>({
    {Group::kAlu, "Fibonachi digits", "fibonachi_digits", FibonacciDigits, WorkOfFibonacciDigits,
     19000000, Control::Panel25, "Label26", -1, kNoWorker},
    {Group::kAlu, "Factorial formula", "factorial_formula", FactorialFormula,
     WorkOfFactorialFormula, 22000000, Control::Panel26, "Label27", -1, kNoWorker},
    {Group::kAlu, "Ferma formula", "ferma_formula", FermaFormula, WorkOfFermaFormula, 21500000,
     Control::Panel27, "Label28", -1, kNoWorker},
    {Group::kAlu, "Brute force", "brute_force", BruteForce, WorkOfBruteForce, 24500000,
     Control::Panel28, "Label29", -1, kNoWorker},
    {Group::kAlu, "Matrix addition", "matrix_addition", MatrixAddition, WorkOfMatrixAddition,
     28000000, Control::Panel29, "Label30", -1, kNoWorker},
    {Group::kAlu, "Matrix multiply", "matrix_multiply", MatrixMultiply, WorkOfMatrixMultiply,
     24000000, Control::Panel30, "Label31", -1, kNoWorker},
    {Group::kAlu, "Quick sort [256kb]", "quick_sort_256kb", BubbleSort, WorkOfBubbleSort, 23000000,
     Control::Panel31, "Label32", -1, kNoWorker},
    {Group::kAlu, "Non-attack Queens", "non_attack_queens", NonAttackQueens, WorkOfNonAttackQueens,
     29500000, Control::Panel32, "Label33", -1, kNoWorker, /*has_global_state=*/true},

    {Group::kFpu, "Hyperbolic cosecant", "hyperbolic_cosecant", HyperbolicCosecant,
     WorkOfHyperbolicCosecant, 27500000, Control::Panel33, "Label34", -1, kNoWorker},
    {Group::kFpu, "Hyperbolic tangent", "hyperbolic_tangent", HyperbolicTangent,
     WorkOfHyperbolicTangent, 23000000, Control::Panel34, "Label35", -1, kNoWorker},
    {Group::kFpu, "Digit Pi", "digit_pi", DigitPi, WorkOfDigitPi, 28000000, Control::Panel35,
     "Label36", -1, kNoWorker},
    {Group::kFpu, "Mandelbrot's fractal", "mandelbrot_fractal", MandelbrotFractal,
     WorkOfMandelbrotFractal, 30000000, Control::Panel36, "Label38", -1, kNoWorker},
    {Group::kFpu, "Pictures morphing", "pictures_morphing", PicturesMorphing,
     WorkOfPicturesMorphing, 23500000, Control::Panel37, "Label39", -1, kNoWorker},
    {Group::kFpu, "Factorial", "factorial", FpuFactorial, WorkOfFpuFactorial, 25500000,
     Control::Panel38, "Label37", -1, kNoWorker},
    {Group::kFpu, "Prime", "prime", Prime, WorkOfPrime, 21500000, Control::Panel39, "Label40", -1,
     kNoWorker},
    {Group::kFpu, "Digit e", "digit_e", DigitE, WorkOfDigitE, 21000000, Control::Panel40,
     "Label41 Label42", -1, kNoWorker},

    {Group::kMultiThread, "Fibonachi digits", "fibonachi_digits", FibonacciDigits,
     WorkOfFibonacciDigits, 19000000, Control::Panel42, "Label43", 0, WorkerClassOf<first>()},
    {Group::kMultiThread, "Factorial formula", "factorial_formula", FactorialFormula,
     WorkOfFactorialFormula, 22000000, Control::Panel43, "Label44", 1, WorkerClassOf<doublle>()},
    {Group::kMultiThread, "Ferma formula", "ferma_formula", FermaFormula, WorkOfFermaFormula,
     21500000, Control::Panel44, "Label45", 2, WorkerClassOf<trinity>()},
    {Group::kMultiThread, "Quick sort [256kb]", "quick_sort_256kb", BubbleSort, WorkOfBubbleSort,
     23000000, Control::Panel45, "Label46", 6, WorkerClassOf<four>()},
    {Group::kMultiThread, "Hyperbolic cosecant", "hyperbolic_cosecant", HyperbolicCosecant,
     WorkOfHyperbolicCosecant, 27500000, Control::Panel46, "Label47", 8, WorkerClassOf<fives>()},
    {Group::kMultiThread, "Digit e", "digit_e", DigitE, WorkOfDigitE, 21000000, Control::Panel47,
     "Label48 Label73", 15, WorkerClassOf<sixs>()},
    {Group::kMultiThread, "Pictures morphing", "pictures_morphing", PicturesMorphing,
     WorkOfPicturesMorphing, 23500000, Control::Panel48, "Label49", 12, WorkerClassOf<sevens>()},
    {Group::kMultiThread, "Prime", "prime", Prime, WorkOfPrime, 21500000, Control::Panel49,
     "Label50", 14, WorkerClassOf<aghts>()},
});

inline constexpr int kTimedRows = static_cast<int>(kRowTable.size());

constexpr const RowDescription& RowAt(int row) {
  return kRowTable[static_cast<std::size_t>(row)];
}

// A group's first row in run order and its count of rows, from the table.
constexpr int GroupFirstRow(Group group) {
  for (int i = 0; i < kTimedRows; ++i)
    if (RowAt(i).group == group) return i;
  return kTimedRows;
}
constexpr int GroupRowCount(Group group) {
  int n = 0;
  for (const RowDescription& r : kRowTable) n += r.group == group ? 1 : 0;
  return n;
}

inline constexpr int kMtFirstRow = GroupFirstRow(Group::kMultiThread);

// The timed row of the row of `group` with `key` ("prime"); -1 when the
// group has none. Run order shifts when a row is added; the keys stay.
constexpr int RowOfKey(Group group, std::string_view key) {
  for (int i = 0; i < kTimedRows; ++i)
    if (RowAt(i).group == group && RowAt(i).key == key) return i;
  return -1;
}

// Each group's rows follow one another, the groups in the order of Group,
// and every group has a row: a group's rows are GroupRowCount rows from
// GroupFirstRow on. The groups need not be of one size; everything that
// holds rows holds them by timed row or asks the table for a group's count.
constexpr bool RowsInGroupOrder() {
  for (int i = 1; i < kTimedRows; ++i)
    if (RowAt(i).group < RowAt(i - 1).group) return false;
  for (const Group g : {Group::kAlu, Group::kFpu, Group::kMultiThread})
    if (GroupRowCount(g) < 1) return false;
  return true;
}
static_assert(RowsInGroupOrder(),
              "the row table lists the ALU, the FPU, then the multi-thread rows, each group one "
              "row or more");

// Every row says what its work is. A multi-thread row runs its single-thread
// row's kernel with its constant, caption and work, and only those rows have
// a worker class, each its own.
constexpr bool MultiThreadRowsRepeatTheirRows() {
  for (int i = 0; i < kTimedRows; ++i) {
    const RowDescription& r = RowAt(i);
    if (r.work == nullptr) return false;
    if ((r.group == Group::kMultiThread) != (r.single_row >= 0)) return false;
    if ((r.group == Group::kMultiThread) != (r.worker.start != nullptr)) return false;
    for (int j = 0; j < i; ++j)
      if (r.worker.start != nullptr && RowAt(j).worker.name == r.worker.name) return false;
    if (r.single_row < 0) continue;
    if (r.single_row >= kTimedRows) return false;
    const RowDescription& s = RowAt(r.single_row);
    if (s.group == Group::kMultiThread) return false;
    if (s.kernel != r.kernel || s.work != r.work || s.constant != r.constant ||
        s.caption != r.caption || s.key != r.key || s.has_global_state != r.has_global_state)
      return false;
  }
  return true;
}
// GCC's null-pointer checks (-fsanitize=null, part of the
// UndefinedBehaviorSanitizer build) make a comparison of function addresses
// no constant expression; the other builds check the table.
#ifndef VELISTRA_SANITIZE_UNDEFINED
static_assert(MultiThreadRowsRepeatTheirRows(),
              "a multi-thread row repeats the kernel, work, constant and names of its row");
#endif

// A kernel with module-level state (NonAttackQueens) would have its workers
// overwrite one another's state: it gets no worker class and no
// multi-thread row, and every row that runs it says so.
constexpr bool GlobalStateStaysOnOneThread() {
  for (const RowDescription& r : kRowTable) {
    if (r.has_global_state && (r.worker.start != nullptr || r.group == Group::kMultiThread))
      return false;
    for (const RowDescription& s : kRowTable)
      if (s.kernel == r.kernel && s.has_global_state != r.has_global_state) return false;
  }
  return true;
}
#ifndef VELISTRA_SANITIZE_UNDEFINED
static_assert(GlobalStateStaysOnOneThread(),
              "a kernel with module-level state runs on one thread only: no worker class for it");
#endif

struct GroupDescription {
  Group group;
  std::string_view name;           // the group box's own caption: "ALU Speed"
  std::string_view key;            // "alu"
  std::string_view prefix;         // before a row's caption in lines: "ALU"
  Control group_box;               // shows "ALU Speed: N Mark" after the run
  std::string_view score_caption;  // "ALU Score:"
  std::string_view score_key;      // "alu_score"
  Control score_slot;              // the results panel's score
  std::string_view score_label;    // the window's label beside it
  // After the run's rows the group box reads "<name>: <score><speed_suffix>"
  // ("ALU Speed: 23937 Mark"), followed by a pump where pump_after_speed.
  std::string_view speed_suffix;
  bool pump_after_speed;
};

inline constexpr std::array<GroupDescription, 3> kGroupTable = {{
    {Group::kAlu, "ALU Speed", "alu", "ALU", Control::GroupBox1, "ALU Score:", "alu_score",
     Control::Label56, "Label52", " Mark", true},
    {Group::kFpu, "FPU Speed", "fpu", "FPU", Control::GroupBox2, "FPU Score:", "fpu_score",
     Control::Label57, "Label53", " Mark", false},
    {Group::kMultiThread, "Multi Thread Speed", "multi_thread", "MT", Control::GroupBox3,
     "MT Score:", "mt_score", Control::Label58, "Label54", "", false},
}};

// The total's line on the results panel.
inline constexpr std::string_view kTotalScoreCaption = "Total Score:";
inline constexpr Control kTotalScoreSlot = Control::Label59;
inline constexpr std::string_view kTotalScoreLabel = "Label55";

static_assert(kGroupTable[0].group == Group::kAlu && kGroupTable[1].group == Group::kFpu &&
              kGroupTable[2].group == Group::kMultiThread);
constexpr const GroupDescription& GroupAt(Group group) {
  return kGroupTable[static_cast<std::size_t>(group)];
}
// The group of row `row` (run order).
constexpr const GroupDescription& GroupOf(int row) {
  return GroupAt(RowAt(row).group);
}

// The timed row (run order) of row `i` of the group kGroupTable[group].
constexpr int GroupRow(std::size_t group, std::size_t i) {
  return GroupFirstRow(kGroupTable[group].group) + static_cast<int>(i);
}

}  // namespace bench
