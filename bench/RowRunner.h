// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One benchmark row: a kernel that times itself, the scale constant its
// elapsed milliseconds divide, and the slot that shows the mark. The ALU and
// FPU groups run their eight rows through the same runner.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Affinity.h"
#include "Disturbance.h"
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

using GroupRows = std::array<Row, 8>;

// A group's eight rows as the row table describes them, with the real
// kernels.
GroupRows TableRows(Group group);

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

// Runs the rows in order: kernel (through TimeRow, its loss into
// losses[i], its ms into elapsed[i]), mark into marks[i], mark into the
// slot, pump. Returns the group score, the checked sum of the marks div 8.
std::int32_t RunRows(platform::Screen& screen, const GroupRows& rows,
                     std::array<std::int32_t, 8>& marks, RowLoss* losses,
                     std::vector<std::int32_t>* elapsed,
                     const MachineSampler& sample = SampleMachine,
                     const Placement& placement = Placement{});

// The checked sum of eight values divided by 8, truncating toward zero.
std::int32_t GroupScore(const std::array<std::int32_t, 8>& marks);

}  // namespace bench
