// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floating-point group: eight kernels on the window thread, their marks
// and the FPU score.

#include "Results.h"
#include "RowRunner.h"

namespace bench {

// The eight rows in run order with the real kernels.
const GroupRows& FpuRows();

// Runs the rows, stores FpuMarks and FpuScore, and shows
// "FPU Speed: N Mark" in GroupBox2. No pump after the caption: the run goes
// straight on.
void RunFpuGroup(platform::Screen& screen, Results& results, const GroupRows& rows = FpuRows(),
                 const MachineSampler& sample = SampleMachine,
                 const Placement& placement = Placement{});

}  // namespace bench
