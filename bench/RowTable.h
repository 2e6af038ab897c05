// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The benchmark's 24 timed rows, each described once: the eight ALU rows,
// the eight FPU rows and the eight multi-thread rows, in run order. The
// groups, the page's slots, the disturbance lines, the mark explanations,
// the result files, the report's pages, the window's accessible names and
// the measuring tools all take their rows from here.

#include <array>
#include <cstdint>
#include <string_view>

#include "AluKernels.h"
#include "FpuKernels.h"
#include "Screen.h"

namespace bench {

enum class Group : std::uint8_t { kAlu, kFpu, kMultiThread };

using KernelFunction = std::int32_t (*)();

struct RowDescription {
  Group group;
  std::string_view caption;  // beside the slot on the page: "Fibonachi digits"
  std::string_view key;      // in result files and metrics: "fibonachi_digits"
  KernelFunction kernel;     // does the row's work, returns its timed ms
  std::int32_t constant;     // mark = constant / ms
  platform::Control slot;    // the panel that shows the mark
  // The window's label(s) that caption the slot; two where the page draws
  // a large "e" after "Digit".
  std::string_view caption_labels;
  // A multi-thread row: the single-thread row whose kernel and constant its
  // workers run, and the worker class that runs it. -1 and "" otherwise.
  int single_row;
  std::string_view worker_class;
};

inline constexpr int kTimedRows = 24;
inline constexpr int kRowsPerGroup = 8;
inline constexpr int kMtFirstRow = 16;

using platform::Control;

inline constexpr std::array<RowDescription, kTimedRows> kRowTable = {{
    {Group::kAlu, "Fibonachi digits", "fibonachi_digits", FibonacciDigits, 19000000,
     Control::Panel25, "Label26", -1, ""},
    {Group::kAlu, "Factorial formula", "factorial_formula", FactorialFormula, 22000000,
     Control::Panel26, "Label27", -1, ""},
    {Group::kAlu, "Ferma formula", "ferma_formula", FermaFormula, 21500000, Control::Panel27,
     "Label28", -1, ""},
    {Group::kAlu, "Brute force", "brute_force", BruteForce, 24500000, Control::Panel28, "Label29",
     -1, ""},
    {Group::kAlu, "Matrix addition", "matrix_addition", MatrixAddition, 28000000, Control::Panel29,
     "Label30", -1, ""},
    {Group::kAlu, "Matrix multiply", "matrix_multiply", MatrixMultiply, 24000000, Control::Panel30,
     "Label31", -1, ""},
    {Group::kAlu, "Quick sort [256kb]", "quick_sort_256kb", BubbleSort, 23000000, Control::Panel31,
     "Label32", -1, ""},
    {Group::kAlu, "Non-attack Queens", "non_attack_queens", NonAttackQueens, 29500000,
     Control::Panel32, "Label33", -1, ""},

    {Group::kFpu, "Hyperbolic cosecant", "hyperbolic_cosecant", HyperbolicCosecant, 27500000,
     Control::Panel33, "Label34", -1, ""},
    {Group::kFpu, "Hyperbolic tangent", "hyperbolic_tangent", HyperbolicTangent, 23000000,
     Control::Panel34, "Label35", -1, ""},
    {Group::kFpu, "Digit Pi", "digit_pi", DigitPi, 28000000, Control::Panel35, "Label36", -1, ""},
    {Group::kFpu, "Mandelbrot's fractal", "mandelbrot_fractal", MandelbrotFractal, 30000000,
     Control::Panel36, "Label38", -1, ""},
    {Group::kFpu, "Pictures morphing", "pictures_morphing", PicturesMorphing, 23500000,
     Control::Panel37, "Label39", -1, ""},
    {Group::kFpu, "Factorial", "factorial", FpuFactorial, 25500000, Control::Panel38, "Label37", -1,
     ""},
    {Group::kFpu, "Prime", "prime", Prime, 21500000, Control::Panel39, "Label40", -1, ""},
    {Group::kFpu, "Digit e", "digit_e", DigitE, 21000000, Control::Panel40, "Label41 Label42", -1,
     ""},

    {Group::kMultiThread, "Fibonachi digits", "fibonachi_digits", FibonacciDigits, 19000000,
     Control::Panel42, "Label43", 0, "first"},
    {Group::kMultiThread, "Factorial formula", "factorial_formula", FactorialFormula, 22000000,
     Control::Panel43, "Label44", 1, "doublle"},
    {Group::kMultiThread, "Ferma formula", "ferma_formula", FermaFormula, 21500000,
     Control::Panel44, "Label45", 2, "trinity"},
    {Group::kMultiThread, "Quick sort [256kb]", "quick_sort_256kb", BubbleSort, 23000000,
     Control::Panel45, "Label46", 6, "four"},
    {Group::kMultiThread, "Hyperbolic cosecant", "hyperbolic_cosecant", HyperbolicCosecant,
     27500000, Control::Panel46, "Label47", 8, "fives"},
    {Group::kMultiThread, "Digit e", "digit_e", DigitE, 21000000, Control::Panel47,
     "Label48 Label73", 15, "sixs"},
    {Group::kMultiThread, "Pictures morphing", "pictures_morphing", PicturesMorphing, 23500000,
     Control::Panel48, "Label49", 12, "sevens"},
    {Group::kMultiThread, "Prime", "prime", Prime, 21500000, Control::Panel49, "Label50", 14,
     "aghts"},
}};

// Each group: its rows in order, then the next group's.
constexpr bool RowsInGroupOrder() {
  for (int i = 0; i < kTimedRows; ++i)
    if (static_cast<int>(kRowTable[static_cast<std::size_t>(i)].group) != i / kRowsPerGroup)
      return false;
  return true;
}
static_assert(RowsInGroupOrder(), "the row table lists 8 ALU, 8 FPU, then 8 multi-thread rows");

// A multi-thread row runs its single-thread row's kernel with its constant
// and caption, and only those rows have a worker class.
constexpr bool MultiThreadRowsRepeatTheirRows() {
  for (int i = 0; i < kTimedRows; ++i) {
    const RowDescription& r = kRowTable[static_cast<std::size_t>(i)];
    if ((r.group == Group::kMultiThread) != (r.single_row >= 0)) return false;
    if ((r.group == Group::kMultiThread) == r.worker_class.empty()) return false;
    if (r.single_row < 0) continue;
    if (r.single_row >= kMtFirstRow) return false;
    const RowDescription& s = kRowTable[static_cast<std::size_t>(r.single_row)];
    if (s.kernel != r.kernel || s.constant != r.constant || s.caption != r.caption ||
        s.key != r.key)
      return false;
  }
  return true;
}
static_assert(MultiThreadRowsRepeatTheirRows(),
              "a multi-thread row repeats the kernel, constant and names of its row");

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
};

inline constexpr std::array<GroupDescription, 3> kGroupTable = {{
    {Group::kAlu, "ALU Speed", "alu", "ALU", Control::GroupBox1, "ALU Score:", "alu_score",
     Control::Label56, "Label52"},
    {Group::kFpu, "FPU Speed", "fpu", "FPU", Control::GroupBox2, "FPU Score:", "fpu_score",
     Control::Label57, "Label53"},
    {Group::kMultiThread, "Multi Thread Speed", "multi_thread", "MT", Control::GroupBox3,
     "MT Score:", "mt_score", Control::Label58, "Label54"},
}};

// The total's line on the results panel.
inline constexpr std::string_view kTotalScoreCaption = "Total Score:";
inline constexpr Control kTotalScoreSlot = Control::Label59;
inline constexpr std::string_view kTotalScoreLabel = "Label55";

constexpr const RowDescription& RowAt(int row) {
  return kRowTable[static_cast<std::size_t>(row)];
}
constexpr const GroupDescription& GroupOf(int row) {
  return kGroupTable[static_cast<std::size_t>(row / kRowsPerGroup)];
}

}  // namespace bench
