// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The multi-thread group: some of the single-thread kernels again (the row
// table's multi-thread rows), each on as many workers at once as the
// machine has processors. The marks of a test's workers add up in its row's
// MtSum; the mean of the group's sums is MtScore.

#include <array>
#include <cstdint>

#include "Results.h"
#include "RowRunner.h"

namespace bench {

// A test: the kernel every worker runs, its scale constant and its slot.
using MtTests = GroupRows;

// The group's tests in run order with the real kernels.
inline const MtTests& DefaultMtTests() {
  return DefaultRows(Group::kMultiThread);
}

// Runs the group with `processors` workers per test (any count from 1),
// each of the worker class the row table names for the test's row.
// Shows the workers' count as they start, the sums as workers finish (posted
// to the window thread), and "Multi Thread Speed: N" in GroupBox3. An
// overflow of a sum is an error of the run; any other error inside a worker
// ends that worker quietly.
// Each worker runs on a processor of its own (while there are enough), and
// its test's loss in results.Losses is its worst worker's.
void RunMultiThreadGroup(platform::Screen& screen, Results& results, std::uint8_t processors,
                         const MtTests& tests = DefaultMtTests(),
                         const MachineSampler& sample = SampleMachine,
                         const Placement& placement = Placement{});

}  // namespace bench
