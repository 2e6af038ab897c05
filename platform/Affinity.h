// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping a measuring thread on one processor. A thread that the scheduler
// moves between processors mid-measurement pays for cold caches and for the
// move itself, which shows up as noise in the figures.

#include <vector>

namespace platform {

// The processors this process may run on, in ascending order.
std::vector<int> AllowedProcessors();

// The processor the calling thread runs on now (-1 when unknown).
int CurrentProcessor();

// Of the processors this thread may run on, the one other programs used
// least over a short look (10 ms of /proc/stat); the current one when none
// was used less or the counts cannot be read. A measurement held on a
// processor that another program keeps busy would share it all along.
int QuietestProcessor();

// The same among `among` only (those of them this thread may run on): the
// current processor when it is one of them and none was used less; else,
// when the counts cannot be read, the first of them; -1 when the thread may
// run on none of them. A single-thread measurement chooses among the
// fastest kind of core this way, never leaving it for a quieter but slower
// one.
int QuietestProcessor(const std::vector<int>& among);

// Pins the calling thread to one processor for the lifetime of the object
// and gives it back its earlier set of processors afterwards. A processor
// that cannot be used (or -1) leaves the thread where it was.
class PinnedThread {
 public:
  explicit PinnedThread(int processor);
  // The quietest processor the thread may run on.
  PinnedThread() : PinnedThread(QuietestProcessor()) {}
  ~PinnedThread();
  PinnedThread(const PinnedThread&) = delete;
  PinnedThread& operator=(const PinnedThread&) = delete;

  // The processor the thread is held on, or -1 when it could not be pinned.
  int processor() const { return processor_; }

 private:
  int processor_ = -1;
  std::vector<int> earlier_;
};

}  // namespace platform
