#include "Affinity.h"

#include <sched.h>

namespace platform {

namespace {

constexpr int kMaxProcessors = 4096;

std::vector<int> ThreadProcessors() {
  std::vector<int> cpus;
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
  for (const int c : cpus)
    if (c >= 0 && c < kMaxProcessors) CPU_SET_S(c, size, set);
  const bool ok = sched_setaffinity(0, size, set) == 0;
  CPU_FREE(set);
  return ok;
}

}  // namespace

std::vector<int> AllowedProcessors() { return ThreadProcessors(); }

int CurrentProcessor() { return sched_getcpu(); }

PinnedThread::PinnedThread(int processor) {
  if (processor < 0) return;
  earlier_ = ThreadProcessors();
  if (SetThreadProcessors({processor})) processor_ = processor;
}

PinnedThread::~PinnedThread() {
  if (processor_ >= 0) SetThreadProcessors(earlier_);
}

}  // namespace platform
