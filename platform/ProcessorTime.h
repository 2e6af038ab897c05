// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Processor time: the calling thread's own, and what the system counts per
// processor in /proc/stat (how much time the hypervisor stole from each).
// The benchmark uses both to tell a clean measurement from one that other
// programs or the host interrupted.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// Nanoseconds of processor time the calling thread has used.
std::int64_t ThreadProcessorNs();

// Nanoseconds of processor time the whole program has used, all its
// threads together.
std::int64_t ProcessProcessorNs();

// One processor's line of /proc/stat, in clock ticks (USER_HZ).
struct ProcessorTicks {
  std::uint64_t busy = 0;   // user, nice, system, irq and softirq
  std::uint64_t steal = 0;  // taken by the hypervisor while this processor wanted to run
};

// The "cpuN" lines of a /proc/stat text, by processor number. Lines that do
// not parse are left out; a missing steal column counts as 0.
std::map<int, ProcessorTicks> ParseProcStat(std::string_view text);

// The same, read from the file (empty when it cannot be read).
std::map<int, ProcessorTicks> ReadProcStat(const std::string& path = "/proc/stat");

// Clock ticks per second of /proc/stat.
long TicksPerSecond();

}  // namespace platform
