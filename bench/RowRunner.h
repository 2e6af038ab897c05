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
#include "Topology.h"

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

// Where the timed work runs. A single-thread row is held on one processor
// of the fastest kind of core the run may use (a performance core, never an
// efficiency core while one may be used), the quietest of them; the
// multi-thread workers are spread over all the processors. The real choice
// reads the topology once per run and looks at each processor's load for a
// few milliseconds per row; fake runs choose nothing.
struct Placement {
  // The processors the run may use.
  std::function<std::vector<int>()> allowed = platform::AllowedProcessors;
  // What the machine says of them: the kind of each one's core.
  std::function<platform::Topology(const std::vector<int>& allowed)> topology = MachineTopology;
  // Of the processors given (the fastest kind's), the one a single-thread row
  // is held on; -1 leaves it where it is.
  std::function<int(const std::vector<int>& among)> row_processor =
      [](const std::vector<int>& among) { return platform::QuietestProcessor(among); };
  // Runs `work` with the calling thread held on `processor`, telling it the
  // processor the thread is held on (-1: none, it could not be used); the
  // thread goes back where it was allowed to run after.
  std::function<void(int processor, const std::function<void(int held)>& work)> hold = HoldThread;
  // The processors the multi-thread workers are spread over (none: left
  // where they are).
  std::function<std::vector<int>()> worker_processors = platform::AllowedProcessors;

  // The topology of the machine this runs on (HardwareRoot()).
  static platform::Topology MachineTopology(const std::vector<int>& allowed);
  // Holds the thread with platform::PinnedThread.
  static void HoldThread(int processor, const std::function<void(int held)>& work);
};

// The processors a run holds its single-thread rows on, read once per run:
// the fastest kind's among those the run may use, and the topology that
// names the kind of each.
struct RowProcessors {
  std::vector<int> fastest;
  platform::Topology topology;
};
RowProcessors ChooseRowProcessors(const Placement& placement);

// constant / elapsed, truncating; 0 ms is "Division by zero".
std::int32_t Mark(std::int32_t constant, std::int32_t elapsed_ms);

// A row's kernel with the machine sampled around it on `processor` (the
// one the thread is held on, -1 for none): the kernel's ms, and in `loss`
// what other programs or the host took of its time.
std::int32_t TimeRow(const Kernel& kernel, const MachineSampler& sample, RowLoss& loss,
                     int processor);

// Runs a single-thread group (ALU or FPU) on the calling thread: for each
// row in order its kernel, held on the quietest of `processors.fastest`
// (through TimeRow, its loss and ms kept in the row's place in results, and
// where it ran in results.Places), its mark into the row's place in
// results.Marks and its slot, a pump. Then the group's score, the checked
// sum of the marks div their count, and "ALU Speed: N Mark" in the group's
// box, followed by a pump where the group table asks for one (after the ALU
// group; the FPU group's run goes straight on).
void RunGroup(platform::Screen& screen, Results& results, Group group, const GroupRows& rows,
              const MachineSampler& sample, const Placement& placement,
              const RowProcessors& processors);
// The same with the row processors chosen first through `placement`.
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
