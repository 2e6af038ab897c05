// SPDX-License-Identifier: GPL-3.0-or-later
#include "FpuGroup.h"

#include <string>

namespace bench {

using platform::Control;

const GroupRows& FpuRows() {
  // Built on the first call and then shared, so the reference stays valid for the default
  // argument.
  static const GroupRows rows = TableRows(Group::kFpu);
  return rows;
}

void RunFpuGroup(platform::Screen& screen, Results& results, const GroupRows& rows,
                 const MachineSampler& sample, const Placement& placement) {
  // Element 8 starts this group's part of the run-order arrays; the mark hints read ElapsedMs by
  // the same row index.
  results.FpuScore = RunRows(screen, rows, results.FpuMarks, &results.Losses[8],
                             &results.ElapsedMs[8], sample, placement);
  screen.SetText(Control::GroupBox2, "FPU Speed: " + std::to_string(results.FpuScore) + " Mark");
}

}  // namespace bench
