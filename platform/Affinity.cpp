// SPDX-License-Identifier: GPL-3.0-or-later
#include "Affinity.h"

#include <sched.h>

#include <algorithm>

#include "Clock.h"
#include "ProcessorTime.h"

namespace platform {

namespace {

// Reads and sets the calling thread's affinity mask, and picks the processor whose busy count grew
// least during a short sleep. Choosing and pinning both rest on the two mask helpers, which report
// a failed call as an empty list or false.
constexpr int kMaxProcessors = 4096;

std::vector<int> ThreadProcessors() {
  std::vector<int> cpus;
  // A plain cpu_set_t stops at 1024 processors, and sched_getaffinity fails if the buffer is
  // smaller than the kernel's mask.
  cpu_set_t* set = CPU_ALLOC(kMaxProcessors);
  if (set == nullptr) return cpus;
  const std::size_t size = CPU_ALLOC_SIZE(kMaxProcessors);
  CPU_ZERO_S(size, set);
  if (sched_getaffinity(0, size, set) == 0)
    for (int c = 0; c < kMaxProcessors; ++c)
      if (CPU_ISSET_S(c, size, set)) cpus.push_back(c);
  CPU_FREE(set);
  return cpus;
}

bool SetThreadProcessors(const std::vector<int>& cpus) {
  if (cpus.empty()) return false;
  cpu_set_t* set = CPU_ALLOC(kMaxProcessors);
  if (set == nullptr) return false;
  const std::size_t size = CPU_ALLOC_SIZE(kMaxProcessors);
  CPU_ZERO_S(size, set);
  // Numbers outside the set are dropped; if none remain, the empty mask makes sched_setaffinity
  // fail.
  for (const int c : cpus)
    if (c >= 0 && c < kMaxProcessors) CPU_SET_S(c, size, set);
  const bool ok = sched_setaffinity(0, size, set) == 0;
  CPU_FREE(set);
  return ok;
}

}  // namespace

std::vector<int> AllowedProcessors() {
  return ThreadProcessors();
}

int CurrentProcessor() {
  return sched_getcpu();
}

int QuietestProcessor() {
  const std::vector<int> allowed = ThreadProcessors();
  if (allowed.size() < 2) return CurrentProcessor();
  return QuietestProcessor(allowed);
}

int QuietestProcessor(const std::vector<int>& among) {
  const int current = CurrentProcessor();
  const std::vector<int> allowed = ThreadProcessors();
  std::vector<int> usable;
  // ThreadProcessors lists processors in ascending order, as the binary search needs. Duplicates
  // are dropped and the caller's order is kept.
  for (const int cpu : among)
    if (std::binary_search(allowed.begin(), allowed.end(), cpu) &&
        std::find(usable.begin(), usable.end(), cpu) == usable.end())
      usable.push_back(cpu);
  if (usable.empty()) return -1;
  const bool here = std::find(usable.begin(), usable.end(), current) != usable.end();
  if (usable.size() == 1) return usable.front();
  const auto before = ReadProcStat();
  SleepMs(10);
  const auto after = ReadProcStat();
  int quietest = here ? current : usable.front();
  std::uint64_t least = UINT64_MAX;
  for (const int cpu : usable) {
    const auto b = before.find(cpu);
    const auto a = after.find(cpu);
    // A count that went down would wrap in the unsigned subtraction, so that processor is skipped.
    if (b == before.end() || a == after.end() || a->second.busy < b->second.busy) continue;
    // If processors 2 and 5 both gain 3 and the thread is on 5, then 5 wins.
    const std::uint64_t used = a->second.busy - b->second.busy;
    // Ties go to the processor the thread is on: no move without a reason.
    if (used < least || (used == least && cpu == current)) {
      least = used;
      quietest = cpu;
    }
  }
  return quietest;
}

PinnedThread::PinnedThread(int processor) {
  if (processor < 0) return;
  earlier_ = ThreadProcessors();
  if (SetThreadProcessors({processor})) processor_ = processor;
}

// The mask calls act on the calling thread, so the object must be destroyed on the thread that
// created it.
PinnedThread::~PinnedThread() {
  if (processor_ >= 0) SetThreadProcessors(earlier_);
}

}  // namespace platform
