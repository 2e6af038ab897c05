// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where each logical processor sits: its package, die, core and thread, the
// kind of core on a processor with two kinds, and what Linux tells of it
// besides (its capacity, microcode, highest clock). Findings name the
// processor they were met on with these.
//
// Every path is looked up under a root directory, as the hardware's reports
// are (see HardwareRoot()): "/" for the machine, a folder of made-up files
// for tests. A figure the machine does not give, or gives garbled, is
// unknown, never guessed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class CoreType { kUnknown, kPerformance, kEfficiency };

struct LogicalProcessor {
  int number = 0;
  std::optional<int> package, die, core;
  // This processor's place among its core's siblings, from 0, by ascending
  // number.
  std::optional<int> thread;
  // The processors of its core (thread_siblings_list), itself included, in
  // ascending order; empty when unknown.
  std::vector<int> siblings;
  CoreType core_type = CoreType::kUnknown;
  // cpu_capacity: 1024 for the fastest kind of core, less for slower ones.
  std::optional<int> capacity;
  // "0xa0011d1".
  std::optional<std::string> microcode;
  // cpufreq's cpuinfo_max_freq.
  std::optional<std::int64_t> max_khz;
  bool operator==(const LogicalProcessor&) const = default;
};

struct Topology {
  // By ascending number.
  std::vector<LogicalProcessor> processors;
  // The processor with that number, or nullptr.
  const LogicalProcessor* Find(int number) const;
};

// Processor numbers from this up are taken from no file.
inline constexpr int kProcessorNumberLimit = 65536;

// The processors of `allowed` (each once, negative numbers left out), read
// under `root`: sys/devices/system/cpu/cpuN/topology (physical_package_id,
// die_id, core_id, thread_siblings_list or else core_cpus_list),
// cpuN/cpu_capacity, cpuN/microcode/version (or else the "microcode" line
// of processor N in proc/cpuinfo) and cpuN/cpufreq/cpuinfo_max_freq. The
// core type comes from sys/devices/cpu_core/cpus and cpu_atom/cpus when
// either can be read. Without them, on the machine itself (root "/") and
// only when the processor says it has two kinds of core, each processor
// answers CPUID leaf 0x1A for itself: the calling thread is held on each in
// turn to ask it.
Topology ReadTopology(const std::string& root, const std::vector<int>& allowed);

// A kernel processor list ("0-3,8,10-11", a line break after it allowed),
// in ascending order, each number once; "" and "\n" are the empty list.
// Nothing for anything else, or a number of kProcessorNumberLimit or more.
std::optional<std::vector<int>> ParseCpuList(std::string_view text);

// Of `allowed` (in its order), the processors of the fastest kind: the
// performance cores when any of them is known to be one; else, when the
// known capacities among them differ, those with the highest; else all of
// them. A single-thread measurement held there is not slowed by a smaller
// core.
std::vector<int> FastestProcessors(const Topology& topology, const std::vector<int>& allowed);

// "performance", "efficiency"; none for an unknown type. The identifier
// files and metrics use.
const char* CoreTypeKey(CoreType type);
// The type a key names; none for any other text.
std::optional<CoreType> CoreTypeOfKey(std::string_view key);

// "processor 7 (package 0, core 3, thread 1, performance core)", leaving
// out what is unknown; "processor 7" when nothing is known.
std::string ProcessorPlaceText(const LogicalProcessor& processor);

}  // namespace platform
