// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Full load: one row's test on several processors at once. The calling
// thread runs the test on the real screen, as a row on one thread does, and
// each further thread runs the same test on a screen of its own that shows
// nothing, with its own block, its own counts and its own copy of the run
// state. Every thread is held on a processor of its own. Each thread runs
// the whole test at least once, and the row is over when every thread has
// finished that first round. A thread done before then (a processor less
// busy with other programs, or a faster core) runs the test again, and that
// round ends at its next pump once the row is over, so every processor
// stays busy until the row ends. The calling thread's further rounds show
// nothing; their wrong values count as any others.
//
// The stop flag changes only at the calling thread's pumps; it reaches the
// other threads at their own pumps (every 50 ms at most, KeepAlive.h), so
// they see "Stop it" and end as quickly as the row on one thread does. The
// calling thread pumps after starting each thread: a stop that comes while
// the threads start ends the row with the threads started so far, and the
// calling thread then runs no test of its own. A
// wrong value one of them meets turns the row's slot red at the calling
// thread's next pump. When the calling thread's test has returned it waits
// for the others, pumping, and then adds what each found to the row's
// findings, thread by thread; the first wrong value is the calling thread's
// or, when it met none, that of the lowest thread that met one. An error in
// any thread ends the others at their next pump and is raised once all have
// ended, after their findings were added. Each wrong value counts under the
// processor of the thread that met it (Findings::errors_by_processor).

#include <cstdint>
#include <functional>
#include <vector>

#include "Findings.h"
#include "RunState.h"
#include "Screen.h"

namespace diag {

// A row's test as one thread runs it.
using ThreadTest = std::function<void(platform::Screen&, const RunState&, Findings&)>;

// Runs test on `threads` threads (1: on the calling thread only) held on the
// processors of `processors` in turn (none: not held); `show_red` is called
// on the calling thread at the first pump after another thread's first wrong
// value. The state is the calling thread's; the others copy it at their start.
void RunOnThreads(std::int32_t threads, const std::vector<int>& processors,
                  platform::Screen& screen, RunState& state, Findings& findings,
                  const ThreadTest& test, const std::function<void()>& show_red);

// The block of the RAM rows each of `threads` threads gets out of a block of
// `elements`: an equal share, a multiple of 16 elements, at least 16.
std::int64_t RamBlockPerThread(std::int64_t elements, std::int32_t threads);

}  // namespace diag
