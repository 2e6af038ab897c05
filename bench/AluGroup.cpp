#include "AluGroup.h"

#include <string>

#include "AluKernels.h"

namespace bench {

using platform::Control;

const GroupRows& AluRows() {
  static const GroupRows rows{{
      {FibonacciDigits, 19000000, Control::Panel25},
      {FactorialFormula, 22000000, Control::Panel26},
      {FermaFormula, 21500000, Control::Panel27},
      {BruteForce, 24500000, Control::Panel28},
      {MatrixAddition, 28000000, Control::Panel29},
      {MatrixMultiply, 24000000, Control::Panel30},
      {BubbleSort, 23000000, Control::Panel31},
      {NonAttackQueens, 29500000, Control::Panel32},
  }};
  return rows;
}

void RunAluGroup(platform::Screen& screen, Results& results, const GroupRows& rows,
                 const MachineSampler& sample) {
  results.AluScore =
      RunRows(screen, rows, results.AluMarks, &results.Losses[0], &results.ElapsedMs[0], sample);
  screen.SetText(Control::GroupBox1, "ALU Speed: " + std::to_string(results.AluScore) + " Mark");
  screen.Pump();
}

}  // namespace bench
