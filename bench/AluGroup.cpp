// SPDX-License-Identifier: GPL-3.0-or-later
#include "AluGroup.h"

#include <string>

namespace bench {

using platform::Control;

// Times the integer rows through RunRows and shows the score it returns; the default row table is
// built once, on first use.
const GroupRows& AluRows() {
  static const GroupRows rows = TableRows(Group::kAlu);
  return rows;
}

void RunAluGroup(platform::Screen& screen, Results& results, const GroupRows& rows,
                 const MachineSampler& sample, const Placement& placement) {
  // ALU rows come first in run order, so their losses and times start at index 0.
  results.AluScore = RunRows(screen, rows, results.AluMarks, &results.Losses[0],
                             &results.ElapsedMs[0], sample, placement);
  screen.SetText(Control::GroupBox1, "ALU Speed: " + std::to_string(results.AluScore) + " Mark");
  screen.Pump();
}

}  // namespace bench
