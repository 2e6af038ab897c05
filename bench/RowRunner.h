// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One benchmark row: a kernel that times itself, the scale constant its
// elapsed milliseconds divide, and the slot that shows the mark. The ALU and
// FPU groups run their rows through the same group runner.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Affinity.h"
#include "Disturbance.h"
#include "Results.h"
#include "RowTable.h"
#include "Screen.h"

namespace bench {

// A kernel does its fixed work and returns the milliseconds of its own timed
// window (second tick reading minus the first).
using Kernel = std::function<std::int32_t()>;

struct Row {
  Kernel kernel;
  std::int32_t constant;
  platform::Control slot;
};

// A group's rows in its order, as many as the row table gives the group
// (the group runners refuse any other count).
using GroupRows = std::vector<Row>;
using Marks = std::vector<std::int32_t>;

// A group's rows as the row table describes them, with the real kernels.
GroupRows TableRows(Group group);
// The same, made once.
const GroupRows& DefaultRows(Group group);
inline const GroupRows& AluRows() {
  return DefaultRows(Group::kAlu);
}
inline const GroupRows& FpuRows() {
  return DefaultRows(Group::kFpu);
}

// Where the timed work runs: the processor a single-thread row is held on
// (-1: left where it is) and the processors the multi-thread workers are
// spread over (none: left where they are). The real choice looks at each
// processor's load for a few milliseconds; fake runs choose nothing.
struct Placement {
  std::function<int()> row_processor = platform::QuietestProcessor;
  std::function<std::vector<int>()> worker_processors = platform::AllowedProcessors;
};

// constant / elapsed, truncating; 0 ms is "Division by zero".
std::int32_t Mark(std::int32_t constant, std::int32_t elapsed_ms);

// A row's kernel held on `processor` (or where it runs, for -1), with the machine sampled around
// it: the kernel's ms, and in `loss` what other programs or the host took of its time.
std::int32_t TimeRow(const Kernel& kernel, const MachineSampler& sample, RowLoss& loss,
                     int processor);

// Runs a single-thread group (ALU or FPU) on the calling thread: for each
// row in order its kernel (through TimeRow, its loss and ms kept in the
// row's place in results), its mark into the row's place in results.Marks
// and its slot,
// a pump. Then the group's score, the checked sum of the marks div their
// count, and "ALU Speed: N Mark" in the group's box, followed by a pump
// where the group table asks for one (after the ALU group; the FPU group's
// run goes straight on).
void RunGroup(platform::Screen& screen, Results& results, Group group, const GroupRows& rows,
              const MachineSampler& sample = SampleMachine,
              const Placement& placement = Placement{});

// "ALU Speed: 23937 Mark", "Multi Thread Speed: 44750": the group box after
// the group's rows.
std::string SpeedCaption(Group group, std::int32_t score);

// The checked sum of the marks divided by their count, truncating toward
// zero.
std::int32_t GroupScore(const Marks& marks);

// Refuses ("Range check error") rows that are not as many as the row table
// gives `group`: each of them has its place in the results by timed row.
void CheckGroupRows(Group group, const GroupRows& rows);

}  // namespace bench
