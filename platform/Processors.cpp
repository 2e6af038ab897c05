// SPDX-License-Identifier: GPL-3.0-or-later
#include "Processors.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::uint8_t ProcessorCount() {
  // Size the set for large machines: sched_getaffinity fails with EINVAL when
  // the mask is smaller than the kernel's.
  for (int cpus = 1024; cpus <= 1 << 16; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return ClampProcessorCount(count);
    }
    CPU_FREE(set);
  }
  return ClampProcessorCount(sysconf(_SC_NPROCESSORS_ONLN));
}

void SetPriorityNormal() {
  // On Linux a nice value belongs to a thread; the process's own (the main
  // thread's id) and the caller's are both set.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(getpid()), 0);
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 0);
}

}  // namespace platform
