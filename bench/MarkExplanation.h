// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a benchmark row's mark stands for, in plain words and real figures:
// the work its kernel did, counted from the kernel's own sizes, the time it
// took and the constant the time divides. After a complete RUN each row's
// slot carries the line as its hint; velistra-report --explain prints it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Disturbance.h"
#include "MultiThreadGroup.h"
#include "Results.h"
#include "RowRunner.h"
#include "RowWorks.h"
#include "Screen.h"

namespace bench {

// The work of each timed row, rows in run order, as the row table names it:
// the ALU rows, the FPU rows, the multi-thread rows (each worker's share,
// its single-thread row's work).
const std::array<RowWork, kTimedRows>& RowWorks();

// The hint of row `row` (run order): its work, the elapsed ms and how the
// mark came from them. For a single-thread row elapsed_ms holds the kernel's
// ms and mark is the row's mark:
//   "558 000 031 multiplications of 64-bit integers (...) in 281 ms;
//    mark = 22000000 / ms = 78291"
// For a multi-thread row elapsed_ms holds each finished worker's ms, workers
// says how many were started, and mark is the test's sum of marks.
// A worker that failed is counted, with the first failure's cause
// (`worker_error`) when there is one. A single-thread row held on a
// processor (`place`) says which, and its kind of core when known:
//   "...; mark = 22000000 / ms = 78291; held on processor 7 (performance core)"
std::string ExplainMark(int row, std::int32_t constant, const std::vector<std::int32_t>& elapsed_ms,
                        std::int32_t workers, std::int32_t mark,
                        const std::string& worker_error = {}, const RowPlace& place = {});

// "held on processor 7 (performance core)", "held on processor 3" when its
// kind of core is unknown; "" when the row was held on none.
std::string HeldOnText(const RowPlace& place);

// The constants of the timed rows in run order, from a run's tables.
std::array<std::int32_t, kTimedRows> RowConstants(const GroupRows& alu, const GroupRows& fpu,
                                                  const MtTests& mt);

// Every row's hint from a complete run's results (slots from the tables).
void ShowMarkHints(platform::Screen& screen, const Results& results, const GroupRows& alu,
                   const GroupRows& fpu, const MtTests& mt);
// Empties the timed rows' hints: a new run's slots explain nothing yet.
void ClearMarkHints(platform::Screen& screen, const GroupRows& alu, const GroupRows& fpu,
                    const MtTests& mt);

}  // namespace bench
