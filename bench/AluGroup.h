// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The integer group: eight kernels on the window thread, their marks and the
// ALU score.

#include "Results.h"
#include "RowRunner.h"

namespace bench {

// The eight rows in run order with the real kernels.
const GroupRows& AluRows();

// Runs the rows, stores AluMarks and AluScore, and shows
// "ALU Speed: N Mark" in GroupBox1, followed by a pump.
void RunAluGroup(platform::Screen& screen, Results& results, const GroupRows& rows = AluRows(),
                 const MachineSampler& sample = SampleMachine,
                 const Placement& placement = Placement{});

}  // namespace bench
